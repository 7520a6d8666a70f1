// The sound classifier's cost per 1.5 s window on one core (target below 5 ms), fed as the
// session feeds it: 20 ms chunks of 16 kHz audio.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/sound/SpectralSoundClassifier.hpp"

namespace {

// A voiced, level-modulated tone in noise: every stage of the analysis has work to do.
std::vector<float> soundBenchSignal(std::size_t count)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.02f);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000;
        const double f0 = 140 + 20 * std::sin(2 * std::numbers::pi * 0.7 * t);
        double v = 0;
        for (int h = 1; h <= 8; ++h) v += std::sin(2 * std::numbers::pi * f0 * h * t) / h;
        out[i] = static_cast<float>(0.2 * v * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t))) + noise(random);
    }
    return out;
}

void BM_SpectralClassifierWindow(benchmark::State& state)
{
    const auto signal = soundBenchSignal(24000 * 8);
    int windows = 0;
    kelvane::SpectralSoundClassifier classifier([&](const kelvane::SoundGateWindow&) { ++windows; });
    classifier.reset(0);
    for (auto _ : state) {
        // One window's worth in 20 ms chunks.
        const std::size_t offset = static_cast<std::size_t>(windows % 7) * 24000;
        for (std::size_t at = 0; at < 24000; at += 320)
            classifier.feed(std::span<const float>(signal).subspan(offset + at, 320));
    }
    state.counters["windows"] = windows;
}
BENCHMARK(BM_SpectralClassifierWindow)->Unit(benchmark::kMillisecond);

void BM_SpectralClassifierChunk(benchmark::State& state)
{
    const auto signal = soundBenchSignal(24000 * 8);
    kelvane::SpectralSoundClassifier classifier([](const kelvane::SoundGateWindow&) {});
    classifier.reset(0);
    std::size_t at = 0;
    for (auto _ : state) {
        classifier.feed(std::span<const float>(signal).subspan(at, 320));
        at = (at + 320) % (signal.size() - 320);
    }
}
BENCHMARK(BM_SpectralClassifierChunk)->Unit(benchmark::kMicrosecond);

} // namespace
