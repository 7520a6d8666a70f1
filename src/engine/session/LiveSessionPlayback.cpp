// The playback app's state as the coupling hub hands it over: its song order becomes the lines
// the AI director's prompt lists, taken anew only when they differ from the ones in force.
#include "core/cues/CueCoordinator.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

LiveSession::Task<void> LiveSession::playbackChanged(PlaybackStatus stand)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::playbackChanged, std::move(stand));
    auto lines = stand.contextRows(15, false);
    auto cues = cueCoordinator();
    if (!cues || lines == cues->liedablauf()) co_return;
    const std::size_t songs = lines.empty() ? 0 : lines.size() - 1;
    playback_.liedablauf = lines;
    cues->setLiedablauf(std::move(lines));
    note(LogLevel::info, "Playback: Liedablauf an den Regie-Denker (" + std::to_string(songs) + " Lieder)");
}

} // namespace kelvane
