/*
 * Answers both cost queries with an empty JSON object, so callers can still parse it.
 */
#include "core/control/CostsController.hpp"

namespace kelvane {

CostsController::Task<CostsController::Bytes> CostsController::costsJSON() { co_return "{}"; }
CostsController::Task<CostsController::Bytes> CostsController::elevenLabsAccountJSON() { co_return "{}"; }

} // namespace kelvane
