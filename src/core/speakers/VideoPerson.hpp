#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A person seen at the microphone, numbered in the order the picture showed them.
struct VideoPerson {
    int nr = 0;
    // "m", "w" or "unklar".
    std::string gender;
    // Id of the speaker card assigned to the person.
    std::optional<std::string> card;

    bool operator==(const VideoPerson&) const = default;
};

void to_json(JSON& j, const VideoPerson& p);
void from_json(const JSON& j, VideoPerson& p);

} // namespace kelvane
