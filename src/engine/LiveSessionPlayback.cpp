// The playback app's state as the coupling hub hands it over: its song order becomes the lines
// the AI director's prompt lists, taken anew only when they differ from the ones in force.
#include "engine/LiveSession.hpp"

namespace kelvane {

LiveSession::Task<void> LiveSession::playbackGeaendert(PlaybackStand stand)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::playbackGeaendert, std::move(stand));
    auto lines = stand.kontextZeilen(15, false);
    if (lines == playback_.liedablauf) co_return;
    playback_.liedablauf = std::move(lines);
    const auto songs = stand.ablauf().size();
    note(LogLevel::info, "Liedablauf für die Regie: " + std::to_string(std::min<std::size_t>(songs, 15)) + " Lieder");
}

} // namespace kelvane
