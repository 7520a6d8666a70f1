/*
 * Limits tempo multipliers to a fixed range and maps them to JSON. Reading does not clamp, so a
 * caller that needs values in range has to call `clamped` afterwards.
 */
#include "core/settings/VoiceBaseTempo.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

double VoiceBaseTempo::clamp(double x)
{
    // Infinity ends here too and gives 1.0, not the upper limit. A finite 1.234 is capped to 1.2,
    // and 1.049 rounds to 1.05.
    if (!std::isfinite(x)) return 1.0;
    if (x < rangeMin) return rangeMin;
    return std::round(std::min(x, rangeMax) * 100.0) / 100.0;
}

VoiceBaseTempo VoiceBaseTempo::clamped() const { return {clamp(mac), clamp(apple), clamp(eleven)}; }

namespace {

// The record's defaults are VoiceBaseTempo::standard, so a missing key reads as the standard tempo.
constexpr auto voiceBaseTempoFields = std::tuple{
    json::field("mac", &VoiceBaseTempo::mac),
    json::field("apple", &VoiceBaseTempo::apple),
    json::field("eleven", &VoiceBaseTempo::eleven),
};

} // namespace

void to_json(JSON& j, const VoiceBaseTempo& t) { json::putFields(j, t, voiceBaseTempoFields); }
void from_json(const JSON& j, VoiceBaseTempo& t) { t = json::readLenient(j, voiceBaseTempoFields); }

} // namespace kelvane
