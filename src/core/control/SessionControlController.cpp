#include "core/control/SessionControlController.hpp"

namespace kelvane {

SessionControlController::Task<void> SessionControlController::setSourceAuto(bool) { co_return; }

} // namespace kelvane
