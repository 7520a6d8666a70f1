#pragma once

// What the platform passes on to the translation: the gate of the sender link, also the mode of
// a scheduled broadcast.

#include <optional>
#include <string_view>

namespace kelvane {

enum class TorModus {
    auto_, // "auto": only speech
    immer, // silence and music as well
    pause, // nothing
};

inline constexpr TorModus alleTorModi[] = {TorModus::auto_, TorModus::immer, TorModus::pause};

constexpr std::string_view toString(TorModus modus)
{
    switch (modus) {
    case TorModus::auto_: return "auto";
    case TorModus::immer: return "immer";
    case TorModus::pause: return "pause";
    }
    return "auto";
}

constexpr std::optional<TorModus> torModusFromString(std::string_view text)
{
    for (auto m : alleTorModi)
        if (toString(m) == text) return m;
    return std::nullopt;
}

} // namespace kelvane
