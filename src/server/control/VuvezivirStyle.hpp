#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/SessionInfo.hpp"

namespace kelvane {

// How a Vuvezivir button looks for a session status; colours as "#RRGGBB".
struct VuvezivirStyle {
    std::string text;
    std::string bgcolor;
    std::string color;

    bool operator==(const VuvezivirStyle&) const = default;

    // None for a role the system does not know; roles are compared exactly. Whether a role
    // is known depends on the role alone.
    static std::optional<VuvezivirStyle> style(std::string_view role, const SessionInfo& status);
};

} // namespace kelvane
