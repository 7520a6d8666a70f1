/*
 * Turns the stored speed values into ones the playback tempo can use. The tempo and the speech
 * limit are taken from a clamped copy, so the fields themselves may hold out-of-range values,
 * while the skip limits work from the stored start backlog. Reading and writing JSON share one
 * field table.
 */
#include "core/settings/SpeedSettings.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

double SpeedSettings::catchUpSpan()
{
    static const double span = LaneTempo::standard.rateFullBacklog - LaneTempo::standard.rateStartBacklog;
    return span;
}

SpeedSettings SpeedSettings::clamped() const
{
    SpeedSettings c = *this;
    // Written as a negation so that NaN also lands on the minimum. Otherwise 1.234 becomes 1.23
    // and 2.0 becomes 1.35.
    if (!(catchUpMaxRate >= catchUpMaxRateMin))
        c.catchUpMaxRate = catchUpMaxRateMin;
    else
        c.catchUpMaxRate = std::round(std::min(catchUpMaxRate, catchUpMaxRateMax) * 100.0) / 100.0;
    if (!(catchUpStartBacklog >= catchUpStartMin))
        c.catchUpStartBacklog = catchUpStartMin;
    else
        c.catchUpStartBacklog = std::round(std::min(catchUpStartBacklog, catchUpStartMax) * 10.0) / 10.0;
    // Zero, negative and non-finite values mean off; 1.2 rises to 2, 3.3 rounds to 3.5 and 9 drops
    // to 6.
    if (!std::isfinite(maxSpeechSeconds) || maxSpeechSeconds <= 0)
        c.maxSpeechSeconds = 0;
    else if (maxSpeechSeconds < maxSpeechMin)
        c.maxSpeechSeconds = maxSpeechMin;
    else
        c.maxSpeechSeconds = std::round(std::min(maxSpeechSeconds, maxSpeechMax) * 2.0) / 2.0;
    return c;
}

double SpeedSettings::minimumSkip() const
{
    return std::max(catchUpStartBacklog + catchUpSpan() + skipMargin, skipMin);
}

double SpeedSettings::clampSkip(double seconds) const
{
    if (!std::isfinite(seconds)) return 12;
    // The upper bound is applied last and wins over the minimum. With a minimum of 6, 3 gives 6,
    // 14.6 gives 15 and 50 gives 20.
    return std::round(std::min(std::max(seconds, minimumSkip()), skipMax));
}

LaneTempo SpeedSettings::laneTempo() const
{
    const SpeedSettings c = clamped();
    const LaneTempo& s = LaneTempo::standard;
    // The end of the ramp moves with its start, so its width stays that of the standard tempo.
    return LaneTempo::make(c.catchUpStartBacklog, c.catchUpStartBacklog + catchUpSpan(), c.catchUpMaxRate,
                           s.pauseTrimBacklog, s.maxPause, s.maxStep, s.smoothing, s.idleReset);
}

std::optional<double> SpeedSettings::maxSpeech() const
{
    double limit = clamped().maxSpeechSeconds;
    if (limit > 0) return limit;
    return std::nullopt;
}

namespace {

// A field listed here is both written and read; one left out is neither.
constexpr auto speedSettingsFields = std::tuple{
    json::field("concise", &SpeedSettings::concise),
    json::field("catchUpMaxRate", &SpeedSettings::catchUpMaxRate),
    json::field("catchUpStartBacklog", &SpeedSettings::catchUpStartBacklog),
    json::field("maxSpeechSeconds", &SpeedSettings::maxSpeechSeconds),
    json::field("provisionalText", &SpeedSettings::provisionalText),
};

} // namespace

void to_json(JSON& j, const SpeedSettings& s) { json::putFields(j, s, speedSettingsFields); }
void from_json(const JSON& j, SpeedSettings& s) { s = json::readLenient(j, speedSettingsFields); }

} // namespace kelvane
