#pragma once

// How show-control input names a scene. The commands themselves (text lines and OSC
// messages) are parsed by the control adapters; the scene names are shared with the
// Vuvezivir button roles and the settings check.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/pipeline/Scene.hpp"

namespace kelvane {

struct ControlCommand {
    // 1 … 6 by shortcut number, 0 and 7 the pause; any other number none.
    static std::optional<Scene> scene(std::int64_t number);
    // A number (the integer rule) as above; else the raw value or the German title, without
    // regard to case, after trimming.
    static std::optional<Scene> scene(std::string_view named);
    // An optional sign and ASCII digits only, within 64 bits; no trimming.
    static std::optional<std::int64_t> integer(std::string_view text);
};

} // namespace kelvane
