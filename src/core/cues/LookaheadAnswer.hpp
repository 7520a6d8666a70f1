#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Cue.hpp"
#include "core/records/TokenUsage.hpp"

namespace kelvane {

// What a look-ahead client answers: up to three proposals (a verse is about to be read,
// another person about to speak, a prepared announcement about to come) and what the call cost.
struct LookaheadAnswer {
    struct Proposal {
        // In the model's order; never empty in an answer read by parse().
        std::vector<Cue::Candidate> candidates;
        // A short German reason; may be empty.
        std::string reason;
        bool operator==(const Proposal&) const = default;
    };

    std::optional<Proposal> verse;
    std::optional<Proposal> speaker;
    std::optional<Proposal> announcement;
    std::optional<TokenUsage> usage;
    // US dollars.
    std::optional<double> usd;
    // Seconds from sending the request to having the answer.
    std::optional<double> latency;
    // The model's answer text as received; set by the client.
    std::optional<std::string> raw;

    // Nothing is coming.
    static const LookaheadAnswer none;

    // Reads the model's answer text from its first "{" to its last "}"; values out of range
    // are mended, malformed parts dropped one by one. Nothing when no JSON object can be read.
    static std::optional<LookaheadAnswer> parse(std::string_view text);

    bool operator==(const LookaheadAnswer&) const = default;
};

} // namespace kelvane
