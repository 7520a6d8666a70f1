#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include <benchmark/benchmark.h>

#include "engine/voice/VoicePolish.hpp"

namespace {

using namespace kelvane;

// Ten seconds of speech-like sound at 24 kHz: voiced syllables with noisy breaths between.
AudioChunk speech(double seconds)
{
    const double rate = 24000;
    AudioChunk c{{}, rate, 0};
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> noise(-1, 1);
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double syllable = std::fmod(t, 0.5);
        const double v = syllable < 0.35 ? 12000 * std::sin(2 * std::numbers::pi * 140 * t) *
                                               std::sin(std::numbers::pi * syllable / 0.35)
                                         : 400 * noise(gen);
        c.samples.push_back(static_cast<std::int16_t>(v));
    }
    return c;
}

// The on-device finish at a residual rate that stretches (breath softener, Rubber Band,
// loudness). Target: ≤ 0.05 s of CPU per second of speech.
void BM_PolishChainPerSecondOfSpeech(benchmark::State& state)
{
    const double seconds = 10;
    const AudioChunk input = speech(seconds);
    const double residual = static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto out = VoicePolish::onDeviceFinish(input, residual);
        benchmark::DoNotOptimize(out.samples.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                               seconds);
    }
    state.SetLabel("seconds per second of speech, residual rate " + std::to_string(residual));
}
BENCHMARK(BM_PolishChainPerSecondOfSpeech)
    ->Arg(105)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
