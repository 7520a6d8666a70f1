#pragma once

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Base speaking-tempo multipliers per kind of voice engine.
struct VoiceBaseTempo {
    // On-device neural voices.
    double mac = 1.05;
    // System voices.
    double apple = 1.12;
    // Cloud voices.
    double eleven = 1.03;

    static const VoiceBaseTempo standard;
    static constexpr double rangeMin = 0.9;
    static constexpr double rangeMax = 1.2;

    // Not finite gives 1.0, below 0.9 gives 0.9, otherwise at most 1.2, to two decimals.
    static double clamp(double x);
    VoiceBaseTempo clamped() const;

    bool operator==(const VoiceBaseTempo&) const = default;
};

inline constexpr VoiceBaseTempo VoiceBaseTempo::standard{1.05, 1.12, 1.03};

void to_json(JSON& j, const VoiceBaseTempo& t);
// Each key that is absent or no number takes its standard value; nothing is clamped.
void from_json(const JSON& j, VoiceBaseTempo& t);

} // namespace kelvane
