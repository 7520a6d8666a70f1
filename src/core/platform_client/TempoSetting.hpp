#pragma once

// The platform's speech-tempo setting: sent on the sender link, reported back in the status and
// kept by the online-sending part between runs.

#include <optional>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct TempoSetting {
    enum class Modus {
        auto_,  // "auto": the tempo follows the speaker profile
        manual, // one fixed base tempo for all voices
    };
    enum class Grund { quiet, normal, brisk };

    Modus modus = Modus::auto_;
    Grund grund = Grund::normal;
    // Voices speed up when they fall behind.
    bool beschleunigen = false;

    static constexpr Modus allModes[] = {Modus::auto_, Modus::manual};
    static constexpr Grund allReasons[] = {Grund::quiet, Grund::normal, Grund::brisk};

    // Nothing when the object is absent or one of its three keys is missing or not valid.
    static std::optional<TempoSetting> lesen(const JSON* object);

    bool operator==(const TempoSetting&) const = default;
};

std::string_view toString(TempoSetting::Modus modus);
std::string_view toString(TempoSetting::Grund grund);
std::optional<TempoSetting::Modus> tempoModeFromString(std::string_view text);
std::optional<TempoSetting::Grund> tempoReasonFromString(std::string_view text);

} // namespace kelvane
