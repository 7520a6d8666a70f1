#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "platform/hls/HLSWriter.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

fs::path benchFolder(const std::string& name)
{
    return fs::temp_directory_path() / ("kelvane-hls-bench-" + std::to_string(::getpid())) / name;
}

AudioChunk speechLike(double seconds)
{
    AudioChunk chunk{{}, 48000, 0};
    const auto n = static_cast<std::size_t>(seconds * 48000);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000;
        chunk.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 180 * t) *
                                                              (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t)) +
                                                          2000 * std::sin(2 * std::numbers::pi * 2300 * t)));
    }
    return chunk;
}

// One language's stream written as fast as one core allows: the "x real time" counter is
// seconds of audio per second of CPU. A lane writes 20 ms blocks.
void BM_HLSOneLanguage(benchmark::State& state)
{
    const AudioChunk block = speechLike(0.02);
    const fs::path dir = benchFolder("one");
    double audio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HLSWriter writer(dir, 48000, 2.0, 48000, 12, -6.0);
        state.ResumeTiming();
        for (int i = 0; i < 1500; ++i) writer.write(block); // 30 s
        writer.finish();
        audio += writer.secondsWritten();
    }
    state.counters["x_real_time"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
    kelvane::bench::removeFolder(dir.parent_path());
}
BENCHMARK(BM_HLSOneLanguage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Eleven languages in turn, as the lanes of a service write them: "core_share" is the share
// of one core that real-time operation would take.
void BM_HLSElevenLanguages(benchmark::State& state)
{
    const AudioChunk block = speechLike(0.02);
    double audio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<HLSWriter>> writers;
        for (int l = 0; l < 11; ++l)
            writers.push_back(
                std::make_unique<HLSWriter>(benchFolder("l" + std::to_string(l)), 48000, 2.0, 48000, 12, -6.0));
        state.ResumeTiming();
        for (int i = 0; i < 500; ++i)
            for (auto& w : writers) w->write(block);
        for (auto& w : writers) w->finish();
        audio += writers[0]->secondsWritten();
    }
    state.counters["core_share"] = benchmark::Counter(audio, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    kelvane::bench::removeFolder(benchFolder("x").parent_path());
}
BENCHMARK(BM_HLSElevenLanguages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// How much later audio must be appended before a segment's file exists (the encoder's
// look-ahead): in real time this is the delay from a segment's last sample to its file.
void BM_HLSSegmentDelay(benchmark::State& state)
{
    const AudioChunk block = speechLike(0.01);
    const fs::path dir = benchFolder("delay");
    double worst = 0;
    for (auto _ : state) {
        HLSWriter writer(dir, 48000, 2.0, 48000, 12, std::nullopt);
        std::int64_t seen = 0;
        for (int i = 0; i < 3000; ++i) {
            writer.write(block);
            if (writer.segmentCount() > seen) {
                seen = writer.segmentCount();
                const double boundary = 2.0 * static_cast<double>(seen);
                worst = std::max(worst, writer.secondsWritten() - boundary);
            }
        }
        writer.finish();
    }
    state.counters["audio_after_boundary_ms"] = worst * 1000;
    kelvane::bench::removeFolder(dir.parent_path());
}
BENCHMARK(BM_HLSSegmentDelay)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace kelvane
