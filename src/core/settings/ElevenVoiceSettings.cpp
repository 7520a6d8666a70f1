/*
 * Turns the operator's voice tuning into the settings of a speech request, a part of a cache key
 * and the stored JSON. Limits are applied only in requestJSON(); signature() and the stored form
 * work on the unclamped values.
 */
#include "core/settings/ElevenVoiceSettings.hpp"

#include <cmath>
#include <cstdio>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

double unit(double v)
{
    // NaN is tested by itself because it fails both comparisons and would otherwise pass through.
    if (std::isnan(v) || v < 0) return 0;
    return v > 1 ? 1 : v;
}

std::string twoDecimals(const std::optional<double>& v)
{
    if (!v) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", *v);
    return buffer;
}

} // namespace

JSON ElevenVoiceSettings::requestJSON() const
{
    JSON out = JSON::object();
    if (stability) out["stability"] = unit(*stability);
    if (similarityBoost) out["similarity_boost"] = unit(*similarityBoost);
    if (style) out["style"] = unit(*style);
    if (useSpeakerBoost) out["use_speaker_boost"] = *useSpeakerBoost;
    if (speed && std::isfinite(*speed) && std::fabs(*speed - 1.0) > 0.001) {
        // Speeds within 0.001 of 1.0 never get here. 0.5 becomes 0.7, 1.5 becomes 1.2, and 0.98765
        // is rounded to 0.988.
        double s = *speed < speedMin ? speedMin : std::round(std::min(*speed, speedMax) * 1000.0) / 1000.0;
        out["speed"] = s;
    }
    return out;
}

std::string ElevenVoiceSettings::signature() const
{
    // Three states stay distinct: "-" for absent, "0" for off, "1" for on.
    std::string boost = useSpeakerBoost ? (*useSpeakerBoost ? "1" : "0") : "-";
    return twoDecimals(stability) + "/" + twoDecimals(similarityBoost) + "/" + twoDecimals(style) + "/" + boost;
}

namespace {

constexpr auto elevenVoiceSettingsFields = std::tuple{
    json::field("stability", &ElevenVoiceSettings::stability),
    json::field("style", &ElevenVoiceSettings::style),
    json::field("speed", &ElevenVoiceSettings::speed),
    json::field("similarity_boost", &ElevenVoiceSettings::similarityBoost),
    json::field("use_speaker_boost", &ElevenVoiceSettings::useSpeakerBoost),
};

} // namespace

void to_json(JSON& j, const ElevenVoiceSettings& s) { json::putFields(j, s, elevenVoiceSettingsFields); }
void from_json(const JSON& j, ElevenVoiceSettings& s) { s = json::readFields(j, elevenVoiceSettingsFields); }

} // namespace kelvane
