/*
 * Limits the base tempo of the three voice engines and converts it to and from JSON.
 */
#include "core/speakers/VoiceBaseTempo.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

double VoiceBaseTempo::clamp(double x)
{
    // NaN and both infinities give the neutral 1.0, not a bound. Finite values are rounded to
    // hundredths, so 1.234 becomes 1.23 if it lies within the range.
    if (!std::isfinite(x)) return 1.0;
    if (x < rangeMin) return rangeMin;
    return std::round(std::min(x, rangeMax) * 100.0) / 100.0;
}

VoiceBaseTempo VoiceBaseTempo::clamped() const { return {clamp(mac), clamp(apple), clamp(eleven)}; }

void to_json(Json& j, const VoiceBaseTempo& t)
{
    j = Json::object();
    json::put(j, "mac", t.mac);
    json::put(j, "apple", t.apple);
    json::put(j, "eleven", t.eleven);
}

void from_json(const Json& j, VoiceBaseTempo& t)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    const auto& d = VoiceBaseTempo::standard;
    t.mac = json::lenient<double>(j, "mac", d.mac);
    t.apple = json::lenient<double>(j, "apple", d.apple);
    t.eleven = json::lenient<double>(j, "eleven", d.eleven);
}

} // namespace kelvane
