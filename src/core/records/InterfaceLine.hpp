#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/records/InterfaceChannels.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One line of the audio-interface output: a language (or the untranslated sound) on a
// channel choice with its own gain.
struct InterfaceLine {
    // A language code of the offered languages, or `originalCode`.
    std::string language = "en";
    InterfaceChannels channels = InterfaceChannels::stereo;
    double gainDb = 0;

    static constexpr std::string_view originalCode = "original";
    static constexpr double gainMinDb = -40;
    static constexpr double gainMaxDb = 12;

    // Clamps the gain into gainMinDb … gainMaxDb.
    static InterfaceLine make(std::string language, InterfaceChannels channels, double gainDb);
    static double clampGain(double gainDb);

    // "original", or a code of the form ^[a-z]{2,3}(-[a-z0-9]{2,8})?$.
    static bool validCode(std::string_view text);

    double gainLinear() const;
    bool isOriginal() const { return language == originalCode; }

    bool operator==(const InterfaceLine&) const = default;
};

void to_json(JSON& j, const InterfaceLine& l);
// Must be an object; inside it each key falls back to its default, the gain is clamped.
void from_json(const JSON& j, InterfaceLine& l);

} // namespace kelvane

template <> struct std::hash<kelvane::InterfaceLine> {
    std::size_t operator()(const kelvane::InterfaceLine& l) const noexcept
    {
        std::size_t seed = std::hash<std::string>{}(l.language);
        seed ^= std::hash<kelvane::InterfaceChannels>{}(l.channels) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        seed ^= std::hash<double>{}(l.gainDb) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
