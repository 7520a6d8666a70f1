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
struct RegieRequest {
    // Why the director is asked now.
    enum class Trigger {
        satz,        // a sentence ended
        stelle,      // a Bible reference, verse number or name was just said
        takt,        // the regular check while the speaker talks
        einblendung, // a lower third just went on or off air
        vorahnung,   // a fast look-ahead guess waits for confirmation
    };

    std::int64_t id = 0;
    // Planner time, seconds since 1970.
    double at = 0;
    Trigger trigger = Trigger::takt;
    // The cacheable prompt part and the state text of this moment.
    std::string stable;
    std::string volatileText;
    // The last sentences and the text being spoken, for the reasoning feed.
    std::vector<std::string> kontext;

    bool operator==(const RegieRequest&) const = default;
};

template <> struct json::EnumNames<RegieRequest::Trigger> {
    static constexpr std::array<std::pair<RegieRequest::Trigger, std::string_view>, 5> table{{
        {RegieRequest::Trigger::satz, "satz"},
        {RegieRequest::Trigger::stelle, "stelle"},
        {RegieRequest::Trigger::takt, "takt"},
        {RegieRequest::Trigger::einblendung, "einblendung"},
        {RegieRequest::Trigger::vorahnung, "vorahnung"},
    }};
};

} // namespace kelvane
