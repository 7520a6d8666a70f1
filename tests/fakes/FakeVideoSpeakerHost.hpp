#pragma once

// The speaker by picture's host in tests: a service switched on and off by hand, an audio time
// line that is the wall clock less `audioStart`, the voice-context updates and the hand-overs
// as the area asked for them, a heard gender set by the test, the booked usage, an in-memory
// card store and a running order in memory.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/TokenUsage.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeVideoSpeakerHost final : public FakeSessionHost<SessionVideoSpeaker::Host> {
public:
    struct HandOver {
        double handover = 0;
        double tolerance = 0;
    };

    bool live() const override { return isLive; }
    double audioTime(double wall) const override { return std::max(0.0, wall - audioStart); }
    void updateVoiceContext(const std::string& reason, std::optional<double> at) override
    {
        contexts.emplace_back(reason, at);
    }
    std::optional<std::string> heardGender() override { return heard; }
    Handover handOverSentences(double handover, double tolerance) override
    {
        handOvers.push_back({handover, tolerance});
        return answer;
    }
    void bookUsage(const TokenUsage&, double usd) override
    {
        ++booked;
        bookedUSD += usd;
    }
    SpeakerProfileStore& speakerStore() override { return cards; }
    const RunningOrder& runningOrder() override { return order; }

    bool isLive = true;
    double audioStart = 0;
    std::vector<std::pair<std::string, std::optional<double>>> contexts;
    std::optional<std::string> heard;
    std::vector<HandOver> handOvers;
    Handover answer;
    int booked = 0;
    double bookedUSD = 0;
    SpeakerProfileStore cards{std::nullopt};
    RunningOrder order;
};

} // namespace kelvane::test
