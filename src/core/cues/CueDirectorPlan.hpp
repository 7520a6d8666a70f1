#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/TokenUsage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One entry the director expects next, and when to put it on air.
struct CueDirectorStep {
    enum class When {
        immediately, // on air now
        atStartRead, // a verse he is about to read: on air the moment he starts
        inS,         // in about inS seconds
        wait,        // coming, but not yet
    };

    std::string id;
    std::optional<std::string> partID;
    When when = When::wait;
    // Only for When::inS.
    std::optional<double> inS;
    // 0 ... 1.
    double confidence = 0;
    std::string reason;

    CueDirectorStep() = default;
    // Clamps the confidence into [0, 1]; not a number becomes 0.
    CueDirectorStep(std::string id, std::optional<std::string> partID, When when, std::optional<double> inS,
                    double confidence, std::string reason);

    bool operator==(const CueDirectorStep&) const = default;
};

// The director's advice on which entry on air may go off.
struct CueDirectorHide {
    enum class When { immediately, inS, afterRead };

    std::string id;
    When when = When::immediately;
    // Only for When::inS.
    std::optional<double> inS;
    std::string reason;

    bool operator==(const CueDirectorHide&) const = default;
};

// The director's answer as the planner sees it.
struct CueDirectorPlan {
    // Most likely first.
    std::vector<CueDirectorStep> next;
    std::optional<CueDirectorHide> hide;
    std::optional<TokenUsage> usage;
    std::optional<double> usd;
    std::optional<double> latency;
    // The answer was cut off: repaired JSON or the service's stop reason "max_tokens".
    bool truncated = false;
    std::optional<std::string> stopReason;
    std::optional<std::string> raw;
    // The model's summarized reasoning and the reasoning tokens the service reported.
    std::optional<std::string> denktext;
    std::optional<std::int64_t> reasoningTokens;

    static const CueDirectorPlan leer;

    // Reads the object from the first "{" to the last "}", else the largest readable prefix
    // of a cut-off answer (truncated). At most five steps; values out of range are mended,
    // broken elements dropped. Nothing when no JSON object can be read.
    static std::optional<CueDirectorPlan> parse(std::string_view text);

    bool operator==(const CueDirectorPlan&) const = default;
};

template <> struct json::EnumNames<CueDirectorStep::When> {
    static constexpr std::array<std::pair<CueDirectorStep::When, std::string_view>, 4> table{{
        {CueDirectorStep::When::immediately, "jetzt"},
        {CueDirectorStep::When::atStartRead, "bei_beginn_lesen"},
        {CueDirectorStep::When::inS, "in_s"},
        {CueDirectorStep::When::wait, "warten"},
    }};
};

template <> struct json::EnumNames<CueDirectorHide::When> {
    static constexpr std::array<std::pair<CueDirectorHide::When, std::string_view>, 3> table{{
        {CueDirectorHide::When::immediately, "jetzt"},
        {CueDirectorHide::When::inS, "in_s"},
        {CueDirectorHide::When::afterRead, "nach_lesen"},
    }};
};

} // namespace kelvane
