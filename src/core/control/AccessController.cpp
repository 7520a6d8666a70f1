/*
 * Answers passwordStamp with none for any role unless a subclass overrides it.
 */
#include "core/control/AccessController.hpp"

namespace kelvane {

AccessController::Task<std::optional<std::string>> AccessController::passwordStamp(Role) { co_return std::nullopt; }

} // namespace kelvane
