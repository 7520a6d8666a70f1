#pragma once

// The input monitor's seam for tests: a service and a pump as the test sets them, a source the
// test pushes chunks into, the chunks heard and the events in the order the area sent them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/PipelineEvent.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "fakes/FakeSessionHost.hpp"
#include "fakes/PushSource.hpp"

namespace kelvane::test {

class FakeInputMonitorHost final : public FakeSessionHost<SessionInputMonitor::Host> {
public:
    bool live() const override { return service; }
    bool pumpRuns() const override { return pump; }
    AudioSourcePtr makeAudioSource() override { return input; }
    void hearInputChunk(AudioChunk& chunk) override { heard.push_back(chunk.peak()); }
    void emit(PipelineEvent event) override { events.push_back(std::move(event)); }
    bool listeningKeepsMonitor() override { return listening; }
    std::string inputDescription() const override { return "Testquelle"; }
    std::filesystem::path dataFolder() const override { return folder; }

    // The input levels the area sent, in order.
    std::vector<double> levels() const
    {
        std::vector<double> out;
        for (const auto& event : events)
            if (const auto* level = event.get<PipelineEvent::InputLevel>()) out.push_back(level->value);
        return out;
    }

    bool service = false;
    bool pump = false;
    bool listening = false;
    std::shared_ptr<PushSource> input = std::make_shared<PushSource>();
    std::vector<double> heard;
    std::vector<PipelineEvent> events;
    std::filesystem::path folder;
};

} // namespace kelvane::test
