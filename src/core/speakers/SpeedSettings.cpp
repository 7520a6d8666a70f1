/*
 * Bounds the speed settings and derives from them the lane tempo, the speech limit and the skip
 * limits. Reading JSON doesn't bound the values, so laneTempo and maxSpeech go through clamped,
 * which returns a bounded copy and leaves the object alone. The skip minimum depends on where
 * catch-up starts, so a change there moves it too.
 */
#include "core/speakers/SpeedSettings.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

double SpeedSettings::catchUpSpan()
{
    static const double span = LaneTempo::standard.rateFullBacklog - LaneTempo::standard.rateStartBacklog;
    return span;
}

SpeedSettings SpeedSettings::clamped() const
{
    SpeedSettings c = *this;
    // Written as !(x >= min) so that NaN, which fails each comparison, also ends at the minimum.
    if (!(catchUpMaxRate >= catchUpMaxRateMin))
        c.catchUpMaxRate = catchUpMaxRateMin;
    else
        c.catchUpMaxRate = std::round(std::min(catchUpMaxRate, catchUpMaxRateMax) * 100.0) / 100.0;
    if (!(catchUpStartBacklog >= catchUpStartMin))
        c.catchUpStartBacklog = catchUpStartMin;
    else
        c.catchUpStartBacklog = std::round(std::min(catchUpStartBacklog, catchUpStartMax) * 10.0) / 10.0;
    // Here 0 means no limit, and NaN and infinity lead to it too. A small positive value is raised
    // to the minimum; others snap to half seconds, 7.3 to 7.5.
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
    // Start plus span is the backlog at which catch-up runs at full rate; a skip comes only a
    // margin beyond it.
    return std::max(catchUpStartBacklog + catchUpSpan() + skipMargin, skipMin);
}

double SpeedSettings::clampSkip(double seconds) const
{
    if (!std::isfinite(seconds)) return 12;
    // skipMax is applied after the minimum and wins if the two cross.
    return std::round(std::min(std::max(seconds, minimumSkip()), skipMax));
}

LaneTempo SpeedSettings::laneTempo() const
{
    const SpeedSettings c = clamped();
    const LaneTempo& s = LaneTempo::standard;
    // Full rate comes a fixed span after the start, so a later start shifts the ramp without
    // changing its width.
    return LaneTempo::make(c.catchUpStartBacklog, c.catchUpStartBacklog + catchUpSpan(), c.catchUpMaxRate,
                           s.pauseTrimBacklog, s.maxPause, s.maxStep, s.smoothing, s.idleReset);
}

std::optional<double> SpeedSettings::maxSpeech() const
{
    double limit = clamped().maxSpeechSeconds;
    if (limit > 0) return limit;
    return std::nullopt;
}

void to_json(Json& j, const SpeedSettings& s)
{
    j = Json::object();
    json::put(j, "concise", s.concise);
    json::put(j, "catchUpMaxRate", s.catchUpMaxRate);
    json::put(j, "catchUpStartBacklog", s.catchUpStartBacklog);
    json::put(j, "maxSpeechSeconds", s.maxSpeechSeconds);
    json::put(j, "provisionalText", s.provisionalText);
}

void from_json(const Json& j, SpeedSettings& s)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    const SpeedSettings d;
    s.concise = json::lenient<ConciseLevel>(j, "concise", d.concise);
    s.catchUpMaxRate = json::lenient<double>(j, "catchUpMaxRate", d.catchUpMaxRate);
    s.catchUpStartBacklog = json::lenient<double>(j, "catchUpStartBacklog", d.catchUpStartBacklog);
    s.maxSpeechSeconds = json::lenient<double>(j, "maxSpeechSeconds", d.maxSpeechSeconds);
    s.provisionalText = json::lenient<bool>(j, "provisionalText", d.provisionalText);
}

} // namespace kelvane
