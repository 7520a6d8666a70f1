/*
 * Turns voice settings into the object for a speech request, a compact text, and plain JSON in
 * both directions. Only the request form forces values into their range; the others work on the
 * values as they came.
 */
#include "core/voice/ElevenVoiceSettings.hpp"

#include <cmath>
#include <cstdio>

namespace kelvane {

namespace {

// NaN becomes 0, so the result lies between 0 and 1 for every input.
double unit(double v)
{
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

Json ElevenVoiceSettings::requestJson() const
{
    Json out = Json::object();
    if (stability) out["stability"] = unit(*stability);
    if (similarityBoost) out["similarity_boost"] = unit(*similarityBoost);
    if (style) out["style"] = unit(*style);
    if (useSpeakerBoost) out["use_speaker_boost"] = *useSpeakerBoost;
    // A speed within 0.001 of normal is left out: 1.0005 is dropped, 1.01 is not. Others are
    // clamped and rounded to thousandths, so 1.0837 becomes 1.084 if the range allows it.
    if (speed && std::isfinite(*speed) && std::fabs(*speed - 1.0) > 0.001) {
        double s = *speed < speedMin ? speedMin : std::round(std::min(*speed, speedMax) * 1000.0) / 1000.0;
        out["speed"] = s;
    }
    return out;
}

// Speed isn't included, so settings differing only there share a text. An unset style gives, for
// example, "0.50/0.75/-/1".
std::string ElevenVoiceSettings::signature() const
{
    std::string boost = useSpeakerBoost ? (*useSpeakerBoost ? "1" : "0") : "-";
    return twoDecimals(stability) + "/" + twoDecimals(similarityBoost) + "/" + twoDecimals(style) + "/" + boost;
}

void to_json(Json& j, const ElevenVoiceSettings& s)
{
    j = Json::object();
    json::put(j, "stability", s.stability);
    json::put(j, "style", s.style);
    json::put(j, "speed", s.speed);
    json::put(j, "similarity_boost", s.similarityBoost);
    json::put(j, "use_speaker_boost", s.useSpeakerBoost);
}

void from_json(const Json& j, ElevenVoiceSettings& s)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    s.stability = json::optional<double>(j, "stability");
    s.style = json::optional<double>(j, "style");
    s.speed = json::optional<double>(j, "speed");
    s.similarityBoost = json::optional<double>(j, "similarity_boost");
    s.useSpeakerBoost = json::optional<bool>(j, "use_speaker_boost");
}

} // namespace kelvane
