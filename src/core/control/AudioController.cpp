/*
 * Supplies the answers of a session without audio: list queries yield an empty JSON array,
 * optional results yield none, and recording and listening in throw ControllerError::unavailable.
 */
#include "core/control/AudioController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

using Bytes = AudioController::Bytes;
using Path = AudioController::Path;
template <class T> using Task = AudioController::Task<T>;

Task<Bytes> AudioController::audioDevicesJSON() { co_return "[]"; }
Task<Bytes> AudioController::elevenLabsVoicesJSON() { co_return "[]"; }
Task<Bytes> AudioController::appleVoicesJSON() { co_return "[]"; }
Task<std::optional<PCMSubscription>> AudioController::pcmSubscribe(std::string) { co_return std::nullopt; }
Task<void> AudioController::pcmUnsubscribe(std::string, std::string) { co_return; }
Task<Bytes> AudioController::ndiSourcesJSON(double) { co_return "[]"; }

Task<Path> AudioController::audioTestRecord(double)
{
    throw ControllerError::unavailable("Testaufnahme nicht verfügbar");
    // Never reached, but a co_return is what makes this function a coroutine: the throw above then
    // reaches the caller at the await and not at the call.
    co_return Path{};
}

Task<std::optional<Path>> AudioController::audioTestRecordingURL() { co_return std::nullopt; }

Task<Bytes> AudioController::listenJSON(Bytes)
{
    throw ControllerError::unavailable("Reinhören nicht verfügbar");
    co_return Bytes{};
}

} // namespace kelvane
