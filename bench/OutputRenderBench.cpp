#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.hpp"
#include "core/voice/InterfaceRing.hpp"

namespace kelvane {
namespace {

// One device callback of 512 frames on an 8-channel interface: ring render under its lock,
// then the copy to two target channels and zeros elsewhere.
void BM_InterfaceRender512(benchmark::State& state)
{
    InterfaceRing ring(2);
    std::vector<float> block(480);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0.3f * std::sin(static_cast<float>(i) * 0.06f);
    std::vector<float> scratch(8192);
    std::vector<float> device(512 * 8);
    double position = 0;
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // About as much as the pump pushes per callback (512 frames at 48 kHz).
        ring.push(block, position);
        ring.push(std::span(block).first(32), position + 480.0 / 48000);
        position += 512.0 / 48000;
        before = bench::threadAllocations();
        state.ResumeTiming();
        ring.render(scratch.data(), 512, 1.0f);
        for (std::size_t f = 0; f < 512; ++f)
            for (std::size_t c = 0; c < 8; ++c) device[f * 8 + c] = (c == 2 || c == 3) ? scratch[f] : 0.0f;
        benchmark::DoNotOptimize(device.data());
        state.PauseTiming();
        state.counters["allocations"] += static_cast<double>(bench::threadAllocations() - before);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InterfaceRender512)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvane
