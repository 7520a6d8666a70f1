#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.hpp"
#include "platform/audio/ListenOutput.hpp"
#include "platform/audio/PulseInterfaceSink.hpp"

namespace kelvane {
namespace {

// The interface sink's real stream callback for 512 frames of an 8-channel device, with
// the pump's pushes in between (which take the same ring lock).
void BM_InterfaceSinkCallback512(benchmark::State& state)
{
    auto render = PulseInterfaceSink::makeRenderState(8, {2, 3}, nullptr);
    std::vector<float> block(512);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.06f);
    std::vector<float> device(512 * 8);
    double position = 0;
    long allocations = 0;
    for (auto _ : state) {
        PulseInterfaceSink::pushInto(*render, block, position);
        position += 512.0 / 48000;
        const long before = bench::threadAllocations();
        PulseInterfaceSink::render(render.get(), device.data(), 512, 0.02);
        allocations += bench::threadAllocations() - before;
        benchmark::DoNotOptimize(device.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_InterfaceSinkCallback512)->Unit(benchmark::kMicrosecond);

void BM_ListenOutputCallback512(benchmark::State& state)
{
    ListenOutput listen([]() -> PulseContextPtr { throw PulseError("kein Server"); });
    const AudioChunk chunk{std::vector<std::int16_t>(512, 1200), 16000, 0};
    std::vector<float> out(512);
    long allocations = 0;
    for (auto _ : state) {
        listen.push(chunk);
        const long before = bench::threadAllocations();
        listen.render(out.data(), 512);
        allocations += bench::threadAllocations() - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ListenOutputCallback512)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvane
