#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// How strongly translations are shortened so the voice keeps up with the preacher.
enum class ConciseLevel { off, light, strong };

template <> struct json::EnumNames<ConciseLevel> {
    static constexpr std::array<std::pair<ConciseLevel, std::string_view>, 3> table{{
        {ConciseLevel::off, "off"},
        {ConciseLevel::light, "light"},
        {ConciseLevel::strong, "strong"},
    }};
};

void to_json(JSON& j, ConciseLevel v);
void from_json(const JSON& j, ConciseLevel& v);

} // namespace kelvane
