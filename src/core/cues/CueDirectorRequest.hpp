#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One question to the director ("Regie-Denker").
struct CueDirectorRequest {
    // Why the director is asked now.
    enum class Trigger {
        sentenceEnd, // a sentence ended
        passage,     // a Bible reference, verse number or name was just said
        pacer,       // the regular check while the speaker talks
        overlay,     // a lower third just went on or off air
        hunch,       // a fast look-ahead guess waits for confirmation
    };

    std::int64_t id = 0;
    // Planner time, seconds since 1970.
    double at = 0;
    Trigger trigger = Trigger::pacer;
    // The cacheable prompt part and the state text of this moment.
    std::string stable;
    std::string volatileText;
    // The last sentences and the text being spoken, for the reasoning feed.
    std::vector<std::string> context;

    bool operator==(const CueDirectorRequest&) const = default;
};

template <> struct json::EnumNames<CueDirectorRequest::Trigger> {
    static constexpr std::array<std::pair<CueDirectorRequest::Trigger, std::string_view>, 5> table{{
        {CueDirectorRequest::Trigger::sentenceEnd, "satz"},
        {CueDirectorRequest::Trigger::passage, "stelle"},
        {CueDirectorRequest::Trigger::pacer, "takt"},
        {CueDirectorRequest::Trigger::overlay, "einblendung"},
        {CueDirectorRequest::Trigger::hunch, "vorahnung"},
    }};
};

} // namespace kelvane
