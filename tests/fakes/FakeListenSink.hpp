#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/voice/ListenSink.hpp"

namespace kelvane::test {

// A listening output that keeps what it was given.
class FakeListenSink final : public ListenSink {
public:
    void start() override
    {
        std::lock_guard lock(mutex);
        if (failStart) throw std::runtime_error("Gerät belegt");
        ++starts;
        running = true;
    }
    void stop() override
    {
        std::lock_guard lock(mutex);
        ++stops;
        running = false;
    }
    void push(const AudioChunk& chunk) override
    {
        std::lock_guard lock(mutex);
        pushed.push_back(chunk);
    }
    double volume() const override { return volume_; }
    void setVolume(double v) override { volume_ = v; }
    std::string outputName() const override { return name; }
    bool outputIsSpeaker() const override { return speaker; }
    double bufferedSeconds() const override { return 0; }

    mutable std::mutex mutex;
    bool failStart = false;
    bool running = false;
    bool speaker = false;
    std::string name = "Kopfhörer";
    int starts = 0;
    int stops = 0;
    std::vector<AudioChunk> pushed;

private:
    double volume_ = 1;
};

} // namespace kelvane::test
