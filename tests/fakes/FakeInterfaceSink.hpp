#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/voice/InterfaceSink.hpp"
#include "core/voice/OutputDeviceProvider.hpp"

namespace kelvane::test {

// An interface line that keeps what it was given; the test scripts its failures and meters.
class FakeInterfaceSink final : public InterfaceSink {
public:
    struct Pushed {
        std::vector<float> samples;
        double position = 0;
    };

    void start(const std::string& deviceUID, const InterfaceChannels& channels) override
    {
        std::lock_guard lock(mutex);
        running = false;
        starts.emplace_back(deviceUID, channels);
        if (startError) throw std::runtime_error(*startError);
        running = true;
    }
    void stop() override
    {
        std::lock_guard lock(mutex);
        ++stops;
        running = false;
    }
    void push(std::span<const float> samples, double position) override
    {
        std::lock_guard lock(mutex);
        if (!running) return;
        pushed.push_back({{samples.begin(), samples.end()}, position});
    }
    double gain() const override
    {
        std::lock_guard lock(mutex);
        return gainValue;
    }
    void setGain(double g) override
    {
        std::lock_guard lock(mutex);
        if (!std::isnan(g)) gainValue = g;
    }
    bool isRunning() const override
    {
        std::lock_guard lock(mutex);
        return running;
    }
    LevelStats::Level takeLevel() override
    {
        std::lock_guard lock(mutex);
        ++levelTakes;
        return std::exchange(level, LevelStats::Level{});
    }
    std::vector<Onset> takeOnsets() override
    {
        std::lock_guard lock(mutex);
        return std::exchange(onsets, {});
    }
    double deviceLatency() const override
    {
        std::lock_guard lock(mutex);
        return latency;
    }
    double bufferedSeconds() const override { return 0; }
    std::int64_t underruns() const override
    {
        std::lock_guard lock(mutex);
        return underrunCount;
    }
    double lastRenderAt() const override
    {
        std::lock_guard lock(mutex);
        return renderedAt;
    }

    std::size_t pushedSamples() const
    {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const auto& p : pushed) n += p.samples.size();
        return n;
    }

    mutable std::mutex mutex;
    std::optional<std::string> startError;
    bool running = false;
    double gainValue = 1;
    std::vector<std::pair<std::string, InterfaceChannels>> starts;
    int stops = 0;
    std::vector<Pushed> pushed;
    LevelStats::Level level;
    int levelTakes = 0;
    std::vector<Onset> onsets;
    double latency = 0;
    std::int64_t underrunCount = 0;
    double renderedAt = 0;
};

// Makes fake sinks and remembers them in order of creation.
struct FakeInterfaceSinks {
    std::shared_ptr<std::vector<std::shared_ptr<FakeInterfaceSink>>> made =
        std::make_shared<std::vector<std::shared_ptr<FakeInterfaceSink>>>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    // Every sink made from now on fails its starts with this text.
    std::shared_ptr<std::optional<std::string>> failWith = std::make_shared<std::optional<std::string>>();

    std::function<InterfaceSinkPtr()> factory() const
    {
        return [made = made, mutex = mutex, failWith = failWith]() -> InterfaceSinkPtr {
            auto sink = std::make_shared<FakeInterfaceSink>();
            std::lock_guard lock(*mutex);
            sink->startError = *failWith;
            made->push_back(sink);
            return sink;
        };
    }
    std::size_t count() const
    {
        std::lock_guard lock(*mutex);
        return made->size();
    }
    std::shared_ptr<FakeInterfaceSink> at(std::size_t i) const
    {
        std::lock_guard lock(*mutex);
        return made->at(i);
    }
};

// A device list the test changes at will.
class FakeOutputDevices final : public OutputDeviceProvider {
public:
    explicit FakeOutputDevices(std::vector<OutputDeviceInfo> devices = {}) : devices_(std::move(devices)) {}
    std::vector<OutputDeviceInfo> outputDevices() override
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        return devices_;
    }
    void set(std::vector<OutputDeviceInfo> devices)
    {
        std::lock_guard lock(mutex_);
        devices_ = std::move(devices);
    }
    int calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<OutputDeviceInfo> devices_;
    int calls_ = 0;
};

} // namespace kelvane::test
