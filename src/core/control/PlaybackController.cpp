#include "core/control/PlaybackController.hpp"

namespace kelvane {

PlaybackController::Task<void> PlaybackController::playbackChanged(PlaybackStand) { co_return; }

} // namespace kelvane
