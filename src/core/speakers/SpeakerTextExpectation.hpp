#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/TokenUsage.hpp"

namespace kelvane {

// Whether the transcript announces a change of the person at the microphone.
struct SpeakerTextExpectation {
    // "jetzt" (within about 5 s), "bald" (within about 60 s) or "keine".
    std::string expectation = "keine";
    // "person", "video", "rueckgabe" or "keine".
    std::string art = "keine";
    // The next speaker's name, if said.
    std::string who;
    std::string gender = "unklar";
    // Not limited to a range.
    double confidence = 0;
    TokenUsage usage;
    double usd = 0;
    double latency = 0;

    static SpeakerTextExpectation no() { return {}; }
    static SpeakerTextExpectation make(std::string expectation, std::string art, std::string who, std::string gender,
                                       double confidence)
    {
        SpeakerTextExpectation e;
        e.expectation = std::move(expectation);
        e.art = std::move(art);
        e.who = std::move(who);
        e.gender = std::move(gender);
        e.confidence = confidence;
        return e;
    }

    // The LLM's answer, prose around the JSON object allowed; absent without an "erwartung"
    // of the three values.
    static std::optional<SpeakerTextExpectation> parse(std::string_view answer);

    bool operator==(const SpeakerTextExpectation&) const = default;
};

// Fixed local phrase rules that read an expected change from one sentence, in order.
namespace SpeakerTextRules {
// "jetzt", "bald" or "keine".
std::string expectation(std::string_view sentence);
} // namespace SpeakerTextRules

} // namespace kelvane
