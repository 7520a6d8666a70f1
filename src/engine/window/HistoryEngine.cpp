/*
 * Refuses both steps with a hint and no area, and hands out a watch stream that is already
 * finished, so a reader's loop ends instead of waiting.
 */
#include "engine/window/HistoryEngine.hpp"

namespace kelvane {

HistoryEngine::Task<AsyncStream<AppHistoryState>> HistoryEngine::historyWatch()
{
    auto [stream, continuation] = AsyncStream<AppHistoryState>::makeStream();
    continuation.finish();
    co_return std::move(stream);
}

HistoryEngine::Task<AppHistoryResult> HistoryEngine::undo()
{
    co_return AppHistoryResult{false, "Nichts zum Rückgängigmachen", std::nullopt};
}

HistoryEngine::Task<AppHistoryResult> HistoryEngine::repeat()
{
    co_return AppHistoryResult{false, "Nichts zum Wiederholen", std::nullopt};
}

} // namespace kelvane
