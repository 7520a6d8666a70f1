// The director feed's status pusher on a tick with nothing changed: one lock and one
// integer comparison, whatever the number of connected clients.

#include <benchmark/benchmark.h>

#include "server/api/ControlRoom.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

void CueDirectorStatusTickUnchanged(benchmark::State& state)
{
    AssistantMonitor monitor;
    for (int i = 0; i < state.range(0); ++i) monitor.connect({"sse", Role::read, true, static_cast<double>(i)});
    ControlRoom::Pusher pusher{monitor.currentVersion(), 1};
    std::int64_t sent = 0;
    for (auto _ : state) {
        // Ticks that are multiples of 15 send the refresh; skip them so every tick measured
        // is the unchanged case.
        if ((pusher.ticks + 1) % ControlRoom::refreshTicks == 0) ++pusher.ticks;
        sent += pusher.tick(monitor) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sent);
    if (sent != 0) state.SkipWithError("ein unveränderter Stand wurde gesendet");
}
BENCHMARK(CueDirectorStatusTickUnchanged)->Arg(0)->Arg(100);

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
