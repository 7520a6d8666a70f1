/*
 * Turns a playback state into rows for the cue coordinator and hands them over only when they
 * changed, so a repeated state causes neither an update nor a log line.
 */
#include "engine/playback/SessionPlayback.hpp"

#include <string>
#include <utility>

#include "core/cues/CueCoordinator.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

SessionPlayback::SessionPlayback(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

SessionPlayback::Task<void> SessionPlayback::playbackChanged(PlaybackStatus state)
{
    KELVANE_ENTER_STRAND(executor_, playbackChanged(std::move(state)));
    auto lines = state.contextRows(15, false);
    auto* cues = host_.cueCoordinator();
    if (!cues || lines == cues->liedablauf()) co_return;
    // Counted before the rows are moved away. The first row is no song: 4 rows give 3, and none
    // gives 0 instead of wrapping round.
    const std::size_t songs = lines.empty() ? 0 : lines.size() - 1;
    cues->setLiedablauf(std::move(lines));
    host_.note(LogLevel::info, "Playback: Liedablauf an den Regie-Denker (" + std::to_string(songs) + " Lieder)");
}

} // namespace kelvane
