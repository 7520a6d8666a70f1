#pragma once

#include <optional>

#include "core/records/ConciseLevel.hpp"
#include "core/records/LaneTempo.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// How the spoken translations catch up with the preacher: shorter translations, faster
// voices from some backlog on, a speech limit per sentence, interim translations.
struct SpeedSettings {
    ConciseLevel concise = ConciseLevel::off;
    double catchUpMaxRate = LaneTempo::standard.maxRate;
    // Seconds of audio backlog from which the voices speed up.
    double catchUpStartBacklog = LaneTempo::standard.rateStartBacklog;
    // Seconds of speech after which a sentence is cut; 0: off.
    double maxSpeechSeconds = 0;
    bool provisionalText = false;

    static constexpr double catchUpMaxRateMin = 1.0, catchUpMaxRateMax = 1.35;
    static constexpr double catchUpStartMin = 0.0, catchUpStartMax = 4.0;
    static constexpr double maxSpeechMin = 2.0, maxSpeechMax = 6.0;
    static constexpr double skipMin = 6.0, skipMax = 20.0;
    static constexpr double skipMargin = 2.0;
    // Backlog over which the rate rises from 1 to the maximum: the span of the standard tempo.
    static double catchUpSpan();

    SpeedSettings clamped() const;
    // Uses the stored start backlog, not the clamped one.
    double minimumSkip() const;
    double clampSkip(double seconds) const;
    LaneTempo laneTempo() const;
    // Absent when the limit is off.
    std::optional<double> maxSpeech() const;

    bool operator==(const SpeedSettings&) const = default;
};

void to_json(JSON& j, const SpeedSettings& s);
// Tolerant per key, not clamped; fails only for a value that is no object.
void from_json(const JSON& j, SpeedSettings& s);

} // namespace kelvane
