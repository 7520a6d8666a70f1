/*
 * Defines three resource levels and ties each to the lower-case word that stands for it as text; a
 * further level needs its own row and a larger array size.
 */
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The machine's resource traffic light.
enum class ResourceLevel { green, yellow, red };

template <> struct json::EnumNames<ResourceLevel> {
    static constexpr std::array<std::pair<ResourceLevel, std::string_view>, 3> table{{
        {ResourceLevel::green, "green"},
        {ResourceLevel::yellow, "yellow"},
        {ResourceLevel::red, "red"},
    }};
};

} // namespace kelvane
