/*
 * Supplies a history that is empty: a finished stream and two refused steps.
 */
#include "engine/window/VerlaufEngine.hpp"

namespace kelvane {

VerlaufEngine::Task<AsyncStream<AppVerlaufStand>> VerlaufEngine::verlaufBeobachten()
{
    auto [stream, continuation] = AsyncStream<AppVerlaufStand>::makeStream();
    // Finished before it is handed out, so a reader meets the end instead of waiting forever.
    continuation.finish();
    // A structured binding is not moved implicitly, hence the explicit move.
    co_return std::move(stream);
}

VerlaufEngine::Task<AppVerlaufErgebnis> VerlaufEngine::rueckgaengig()
{
    co_return AppVerlaufErgebnis{false, "Nichts zum Rückgängigmachen", std::nullopt};
}

VerlaufEngine::Task<AppVerlaufErgebnis> VerlaufEngine::wiederholen()
{
    co_return AppVerlaufErgebnis{false, "Nichts zum Wiederholen", std::nullopt};
}

} // namespace kelvane
