/*
 * Supplies do-nothing bodies for the audience notifications, so a subclass overrides just the ones
 * it needs.
 */
#include "core/control/AudienceController.hpp"

namespace kelvane {

// The co_return makes this a coroutine, so a caller can await it like an override; the values are
// dropped.
AudienceController::Task<void> AudienceController::clientConnected(std::string, bool) { co_return; }
AudienceController::Task<void> AudienceController::clientDisconnected(std::string, bool) { co_return; }
AudienceController::Task<void> AudienceController::audioHeartbeat(std::string, std::string) { co_return; }
AudienceController::Task<void> AudienceController::adminAudioHeartbeat(std::string, std::string) { co_return; }
AudienceController::Task<void> AudienceController::adminAudioSignOff(std::string, std::string) { co_return; }
AudienceController::Task<void> AudienceController::setOutputMetering(bool) { co_return; }
AudienceController::Task<void> AudienceController::setAdminInputMeter(std::string, bool) { co_return; }

} // namespace kelvane
