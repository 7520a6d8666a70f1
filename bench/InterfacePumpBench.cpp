#include <atomic>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/records/Clock.hpp"
#include "engine/interface_outputs/InterfaceOutputController.hpp"

namespace kelvane {
namespace {

// A line that only counts what it is given.
class CountingSink final : public InterfaceSink {
public:
    void start(const std::string&, const InterfaceChannels&) override { running_ = true; }
    void stop() override { running_ = false; }
    void push(std::span<const float> samples, double) override { pushed += static_cast<std::int64_t>(samples.size()); }
    double gain() const override { return 1; }
    void setGain(double) override {}
    bool isRunning() const override { return running_; }
    LevelStats::Level takeLevel() override { return {}; }
    std::vector<Onset> takeOnsets() override { return {}; }
    double deviceLatency() const override { return 0; }
    double bufferedSeconds() const override { return 0; }
    std::int64_t underruns() const override { return 0; }
    double lastRenderAt() const override { return 0; }
    std::atomic<std::int64_t> pushed{0};

private:
    std::atomic<bool> running_{false};
};

class OneDevice final : public OutputDeviceProvider {
public:
    std::vector<OutputDeviceInfo> outputDevices() override { return {{"dev", "Pult", 32, false, "usb"}}; }
};

class StepClock final : public Clock {
public:
    double now() const override { return t; }
    double t = 1000;
};

// One pump cycle of a full interpreter desk: ten voice lines from their lane taps and the
// sermon line, each with 10 ms of audio due.
void BM_InterfacePumpTick11Lines(benchmark::State& state)
{
    auto clock = std::make_shared<StepClock>();
    auto controller = InterfaceOutputController::create(
        std::make_shared<OneDevice>(), [] { return std::make_shared<CountingSink>(); }, [](LogLevel, std::string) {},
        clock, false);
    const std::vector<std::string> codes{"en", "fa", "uk", "ru", "ar", "tr", "es", "fr", "pl", "te"};
    InterfaceOutputSettings s;
    s.enabled = true;
    s.deviceUID = "dev";
    s.language = "original";
    s.channels = InterfaceChannels::make(1, true);
    // The sermon line has channel 1, so the extras start at 2: "en" (i = 0) gets channel 2 and
    // "te" (i = 9) gets channel 11, and no two lines share one.
    for (std::size_t i = 0; i < codes.size(); ++i)
        s.extras.push_back(
            InterfaceLine::make(codes[i], InterfaceChannels::make(static_cast<std::int64_t>(i) + 2, true), 0));
    controller->apply(s, true, false, false, clock->t);
    std::map<std::string, std::shared_ptr<LaneTap>> taps;
    for (const auto& code : codes) {
        auto tap = std::make_shared<LaneTap>(48000);
        tap->start(clock->t);
        tap->setEnabled(true, clock->t);
        taps[code] = tap;
    }
    controller->setFeeds(taps);
    AudioChunk voice;
    voice.sampleRate = 48000;
    // 480 samples at 48 kHz are 10 ms, as are the 160 samples at 16 kHz of the sermon input below.
    voice.samples.resize(480);
    for (std::size_t i = 0; i < voice.samples.size(); ++i)
        voice.samples[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.06));
    AudioChunk input;
    input.sampleRate = 16000;
    input.samples.assign(160, 1000);
    double position = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The voice position counts from 0 while the clock starts at 1000; both grow by 0.01 per
        // iteration, so successive blocks join without gap or overlap.
        voice.time = position;
        for (auto& [code, tap] : taps) tap->record(voice);
        controller->feedOriginal(input);
        position += 0.01;
        clock->t += 0.01;
        state.ResumeTiming();
        controller->tick(clock->t);
    }
}
BENCHMARK(BM_InterfacePumpTick11Lines)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvane
