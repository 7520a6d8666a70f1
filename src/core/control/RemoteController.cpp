/*
 * Token requests succeed with an empty string, while an action is refused by exception.
 */
#include "core/control/RemoteController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

RemoteController::Task<std::string> RemoteController::remoteToken() { co_return std::string{}; }
// Creates no token, so callers must expect an empty result here too.
RemoteController::Task<std::string> RemoteController::regenerateRemoteToken() { co_return std::string{}; }

RemoteController::Task<RemoteController::Bytes> RemoteController::remote(std::string, std::optional<std::string>)
{
    throw ControllerError::unavailable("Vuvezivir-Steuerung nicht verfügbar");
    // Unreachable, but makes the throw above arrive on co_await.
    co_return Bytes{};
}

} // namespace kelvane
