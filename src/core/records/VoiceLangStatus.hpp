#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One language row of the voice director. Every field is given when one is made.
struct VoiceLangStatus {
    std::string code;
    std::string name;
    // Description of the chosen voice; "nur Text" (localized) without a voice lane.
    std::string voice;
    // A paid cloud voice; false without a voice lane.
    bool paid = false;
    std::int64_t listeners = 0;
    // The voice lane runs and its audio is in use.
    bool hearing = false;

    bool operator==(const VoiceLangStatus&) const = default;
};

void to_json(JSON& j, const VoiceLangStatus& v);
void from_json(const JSON& j, VoiceLangStatus& v);

} // namespace kelvane
