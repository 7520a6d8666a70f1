#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One button on the Vuvezivir page that follows the session: what it shows ("live",
// "listeners" or "scene:" and a scene name) and where it sits, both counted from 0.
struct VuvezivirButton {
    std::string role;
    std::int64_t row = 0;
    std::int64_t column = 0;

    bool operator==(const VuvezivirButton&) const = default;
};

// All three keys required; others ignored.
void to_json(JSON& j, const VuvezivirButton& v);
void from_json(const JSON& j, VuvezivirButton& v);

} // namespace kelvane
