#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One question to the look-ahead: what the planner knows at the moment and the two prompt
// parts built from it.
struct LookaheadRequest {
    enum class Trigger {
        partial,     // new partial text arrived
        sentenceEnd, // a sentence was committed
    };

    // Counted up by the planner.
    std::int64_t id = 0;
    // Planner time, seconds since 1970.
    double at = 0;
    Trigger trigger = Trigger::sentenceEnd;
    // The planner's running word count.
    std::int64_t words = 0;
    // The last committed sentences, oldest first.
    std::vector<std::string> context;
    // The words being spoken now; may be empty.
    std::string partial;
    // Ids of running-order entries already shown in this service.
    std::vector<std::string> shown;
    // One line per cue the planner expects.
    std::vector<std::string> expected;
    // The cacheable prompt part and the per-request part.
    std::string stable;
    std::string volatileText;

    bool operator==(const LookaheadRequest&) const = default;
};

template <> struct json::EnumNames<LookaheadRequest::Trigger> {
    static constexpr std::array<std::pair<LookaheadRequest::Trigger, std::string_view>, 2> table{{
        {LookaheadRequest::Trigger::partial, "partial"},
        {LookaheadRequest::Trigger::sentenceEnd, "satz"},
    }};
};

} // namespace kelvane
