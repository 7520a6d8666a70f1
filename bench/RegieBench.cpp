// The director feed's status pusher on a tick with nothing changed: one lock and one
// integer comparison, whatever the number of connected clients.

#include <benchmark/benchmark.h>

#include "server/api/Regie.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

void RegieStatusTickUnchanged(benchmark::State& state)
{
    AssistantMonitor monitor;
    for (int i = 0; i < state.range(0); ++i) monitor.verbinden({"sse", Role::read, true, static_cast<double>(i)});
    Regie::Pusher pusher{monitor.stand(), 1};
    std::int64_t sent = 0;
    for (auto _ : state) {
        // Ticks that are multiples of 15 send the refresh; skip them so every tick measured
        // is the unchanged case.
        if ((pusher.ticks + 1) % Regie::refreshTicks == 0) ++pusher.ticks;
        sent += pusher.tick(monitor) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sent);
    if (sent != 0) state.SkipWithError("ein unveränderter Stand wurde gesendet");
}
BENCHMARK(RegieStatusTickUnchanged)->Arg(0)->Arg(100);

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
