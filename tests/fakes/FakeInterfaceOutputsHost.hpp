#pragma once

// The audio-interface outputs' seam for tests: the service and its lanes as the test sets them,
// lanes that start and stop at once, the events and the holds in the order the area asked.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/records/PipelineEvent.hpp"
#include "core/voice/LaneTap.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeInterfaceOutputsHost final : public FakeSessionHost<SessionInterfaceOutputs::Host> {
public:
    SessionInterfaceOutputs::Service service() const override { return current_service; }
    void holdInput(bool on) override
    {
        holds.push_back(on);
        current_service.inputMonitorRunning = on;
    }
    SessionInterfaceOutputs::Task<void> startLane(std::string code) override
    {
        started.push_back(code);
        current_service.lanes.emplace(code, std::make_shared<LaneTap>(48000));
        co_return;
    }
    SessionInterfaceOutputs::Task<void> releaseLaneIfUnheard(std::string code) override
    {
        released.push_back(code);
        current_service.lanes.erase(code);
        co_return;
    }
    SessionInterfaceOutputs::Task<void> updateActiveLanguages() override
    {
        ++languageUpdates;
        co_return;
    }
    void emit(PipelineEvent event) override { events.push_back(std::move(event)); }
    std::optional<std::string> storeInterfaceOutput(const InterfaceOutputSettings& next) override
    {
        current.interfaceOutput = next;
        ++stores;
        return storeFailure;
    }

    // The events of one kind, in order.
    template <class T> std::vector<T> all() const
    {
        std::vector<T> out;
        for (const auto& e : events)
            if (auto v = e.get<T>()) out.push_back(*v);
        return out;
    }

    SessionInterfaceOutputs::Service current_service;
    std::vector<bool> holds;
    std::vector<std::string> started;
    std::vector<std::string> released;
    int languageUpdates = 0;
    std::vector<PipelineEvent> events;
    std::optional<std::string> storeFailure;
    int stores = 0;
};

} // namespace kelvane::test
