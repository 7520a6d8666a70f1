#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The device channels one interface-output line plays on. With `mono` and `all` both
// false the choice is the stereo pair `first`, `first` + 1. Channels count from 1.
// JSON form: the code as a single string ("all", "3", "3/4").
struct InterfaceChannels {
    std::int64_t first = 1;
    bool mono = false;
    // Every channel of the device; `first` then carries no meaning.
    bool all = false;

    // The pair 1/2, the default of every line.
    static const InterfaceChannels stereo;
    static const InterfaceChannels allChannels;

    // A `first` below 1 is raised to 1; never "all".
    static InterfaceChannels make(std::int64_t first, bool mono);

    // Parses a code or a label-like text ("Kanal 3 mono", "3-4", " ALLE "); nullopt when
    // it names no choice. The stereo label "1/2 (Stereo)" is not understood.
    static std::optional<InterfaceChannels> fromCode(std::string_view text);

    std::string code() const;
    // German display label ("Alle Kanäle", "Kanal 3 mono", "1/2 (Stereo)", "3/4").
    std::string title() const;

    // Zero-based device channels for a device with `deviceChannels` outputs, or nullopt
    // when the choice does not exist on it: callers rely on never getting a missing channel.
    std::optional<std::vector<std::int64_t>> targets(std::int64_t deviceChannels) const;

    // The choices offered for a device: pairs 1/2, 3/4, …, then mono 1 … n, then all.
    static std::vector<InterfaceChannels> options(std::int64_t deviceChannels);

    bool operator==(const InterfaceChannels&) const = default;
};

inline constexpr InterfaceChannels InterfaceChannels::stereo{1, false, false};
inline constexpr InterfaceChannels InterfaceChannels::allChannels{1, false, true};

void to_json(JSON& j, const InterfaceChannels& c);
// Never fails: a value that is no string or no code reads as the stereo pair 1/2.
void from_json(const JSON& j, InterfaceChannels& c);

} // namespace kelvane

template <> struct std::hash<kelvane::InterfaceChannels> {
    std::size_t operator()(const kelvane::InterfaceChannels& c) const noexcept
    {
        return std::hash<std::int64_t>{}(c.first) * 4 + (c.mono ? 1u : 0u) + (c.all ? 2u : 0u);
    }
};
