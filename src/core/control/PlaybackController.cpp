/*
 * Accepts a playback status and finishes without using it.
 */
#include "core/control/PlaybackController.hpp"

namespace kelvane {

PlaybackController::Task<void> PlaybackController::playbackChanged(PlaybackStatus) { co_return; }

} // namespace kelvane
