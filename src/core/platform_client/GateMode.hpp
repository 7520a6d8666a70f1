#pragma once

// What the platform passes on to the translation: the gate of the sender link, also the mode of
// a scheduled broadcast.

#include <optional>
#include <string_view>

namespace kelvane {

enum class GateMode {
    auto_,  // "auto": only speech
    always, // silence and music as well
    pause,  // nothing
};

inline constexpr GateMode allTorModes[] = {GateMode::auto_, GateMode::always, GateMode::pause};

constexpr std::string_view toString(GateMode mode)
{
    switch (mode) {
    case GateMode::auto_: return "auto";
    case GateMode::always: return "immer";
    case GateMode::pause: return "pause";
    }
    return "auto";
}

constexpr std::optional<GateMode> gateModeFromString(std::string_view text)
{
    for (auto m : allTorModes)
        if (toString(m) == text) return m;
    return std::nullopt;
}

} // namespace kelvane
