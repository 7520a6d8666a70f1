#pragma once

// The session as the cues see it: a running order to plan with, the speech gate and the live
// flag to set, and the events, cues and token bookings it was handed, every call recorded.

#include <string>
#include <utility>
#include <vector>

#include "core/records/Cue.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/TokenUsage.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "engine/cues/SessionCues.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeCuesHost final : public FakeSessionHost<SessionCues::Host> {
public:
    void emit(PipelineEvent event) override { events.push_back(std::move(event)); }
    const RunningOrder& runningOrder() override { return order; }
    bool speechGateOpen() override { return gateOpen; }
    bool live() const override { return isLive; }
    void publishCue(const Cue& cue) override { cues.push_back(cue); }
    std::function<void(const TokenUsage&, double)> usageHandler() override
    {
        return [this](const TokenUsage&, double usd) { booked.push_back(usd); };
    }

    // The emitted events of type E, oldest first.
    template <class E> std::vector<E> all() const
    {
        std::vector<E> out;
        for (const auto& event : events)
            if (const auto* e = std::get_if<E>(&event.value)) out.push_back(*e);
        return out;
    }

    RunningOrder order;
    bool gateOpen = true;
    bool isLive = true;

    std::vector<PipelineEvent> events;
    std::vector<Cue> cues;
    std::vector<double> booked;
};

} // namespace kelvane::test
