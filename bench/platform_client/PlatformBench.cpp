// The online platform client's hot paths: cutting heard audio into the sender link's blocks
// (16 kHz as it comes, 48 kHz resampled), reading the platform's status messages, and expanding
// μ-law frames of the visitor link. Counters: "xEchtzeit" is audio seconds per wall second on
// one core, "allocProSample" heap allocations per input sample.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../AllocationCounter.hpp"
#include "core/platform_client/PlatformAudio.hpp"
#include "core/platform_client/PlatformAudioBlocker.hpp"
#include "core/platform_client/PlatformMessage.hpp"

namespace {

std::vector<std::int16_t> platformBenchAudio(std::size_t n, double rate)
{
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 220 * static_cast<double>(i) / rate));
    return v;
}

// 100 ms chunks, as the engine delivers them.
void platformBlocker(benchmark::State& state, double rate)
{
    const auto chunk = platformBenchAudio(static_cast<std::size_t>(rate / 10), rate);
    kelvane::PlatformAudioBlocker blocker;
    std::size_t blocks = 0;
    const long before = kelvane::bench::threadAllocations();
    for (auto _ : state) {
        auto out = blocker.push(chunk, rate);
        blocks += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(chunk.size());
    state.counters["xEchtzeit"] =
        benchmark::Counter(0.1 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocProSample"] = static_cast<double>(kelvane::bench::threadAllocations() - before) / samples;
    state.counters["bloecke"] = static_cast<double>(blocks);
}

void BM_PlatformAudioBlocker16k(benchmark::State& state) { platformBlocker(state, 16000); }
void BM_PlatformAudioBlocker48k(benchmark::State& state) { platformBlocker(state, 48000); }
BENCHMARK(BM_PlatformAudioBlocker16k);
BENCHMARK(BM_PlatformAudioBlocker48k);

// A status message as the platform sends it every few seconds during a service.
void BM_PlatformMessageReadStatus(benchmark::State& state)
{
    const std::string message =
        R"({"type":"status","zustand":"laeuft","sprachen":[{"code":"en","name":"English","stimme":"Rachel","tonHoerer":14},)"
        R"({"code":"fr","name":"Français","tonHoerer":3},{"code":"uk","name":"Українська","stimme":"Olena","tonHoerer":6},)"
        R"({"code":"fa","name":"فارسی","tonHoerer":0}],"hoererGesamt":41,"sprecher":{"id":"sp_anna","moeglich":true},)"
        R"("hinweise":[{"text":"Ton leise"}],"pegel":0.4213,"zeitplan":{"name":"Gottesdienst","ende":"2026-12-20T11:30:00Z"},)"
        R"("plaetze":{"max":3,"fest":["en"],"flex":2,"belegt":[{"code":"en","fest":true,"hoerer":14},{"code":"uk","hoerer":6}],)"
        R"("nurText":3},"tempo":{"modus":"auto","grund":"normal","beschleunigen":true}})";
    for (auto _ : state) {
        auto n = kelvane::PlatformMessage::read(message);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlatformMessageReadStatus);

// One second of 16 kHz μ-law, decoded into a buffer the listener keeps.
void BM_PlatformUlawFrame(benchmark::State& state)
{
    std::string frame = {1, 2, 0, 0, static_cast<char>(0x80), 0x3e, 0, 0};
    for (int i = 0; i < 16000; ++i) frame += static_cast<char>(i * 7);
    std::vector<float> samples;
    samples.reserve(16000);
    double rate = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvane::PlatformAudio::decodeFrame(frame, rate, samples));
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(frame.size() - 8));
}
BENCHMARK(BM_PlatformUlawFrame);

} // namespace
