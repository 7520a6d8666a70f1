/*
 * Brings look-ahead and director settings into their allowed ranges and converts them to and from
 * JSON. Reading does not check ranges: from_json() takes numbers and model names as they come, and
 * clamped() is the separate step that corrects them. Code that needs valid values has to call it
 * and use the copy it returns.
 */
#include "core/cues/LookaheadSettings.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

// A name outside the list still passes if it starts with "claude-", so a model can be used before
// it is listed. Any other name, the empty one included, becomes the first in the list.
std::string knownModel(const std::string& model)
{
    const auto& list = LookaheadSettings::models;
    if (std::find(list.begin(), list.end(), model) != list.end() || model.starts_with("claude-")) return model;
    return std::string(LookaheadSettings::models[0]);
}

// Not finite gives the fallback, below the range its lower end, otherwise at most the
// upper end, rounded to `scale` steps per unit (halves away from zero).
double limit(double v, double lo, double hi, double scale, double fallback)
{
    // Infinity takes the fallback too, not the upper end. NaN has to be caught here because it
    // compares false with everything and would pass through the steps below.
    if (!std::isfinite(v)) return fallback;
    if (v < lo) return lo;
    return std::round(std::min(v, hi) * scale) / scale;
}

} // namespace

LookaheadSettings LookaheadSettings::clamped() const
{
    LookaheadSettings c = *this;
    c.model = knownModel(model);
    c.regieModel = knownModel(regieModel);
    // Efforts are matched exactly, so a different spelling or case also ends as "low".
    if (std::find(regieEfforts.begin(), regieEfforts.end(), regieEffort) == regieEfforts.end()) c.regieEffort = "low";
    c.minNewWords = std::clamp(minNewWords, minNewWordsMin, minNewWordsMax);
    // The fourth argument sets the precision: tenths here, whole seconds for expirySeconds and
    // regieTakt, hundredths for teilwechselAb. Within the range, 1.26 becomes 1.3 here.
    c.minInterval = limit(minInterval, minIntervalMin, minIntervalMax, 10, 1.5);
    c.expirySeconds = limit(expirySeconds, expiryMin, expiryMax, 1, 20);
    c.teilwechselAb = limit(teilwechselAb, teilwechselMin, teilwechselMax, 100, 0.9);
    c.regieTakt = limit(regieTakt, regieTaktMin, regieTaktMax, 1, 10);
    return c;
}

// The keys have to stay the same as in from_json(), or a saved setting would come back as its
// default.
void to_json(Json& j, const LookaheadSettings& s)
{
    j = Json::object();
    json::put(j, "enabled", s.enabled);
    json::put(j, "model", s.model);
    json::put(j, "minNewWords", s.minNewWords);
    json::put(j, "minInterval", s.minInterval);
    json::put(j, "expirySeconds", s.expirySeconds);
    json::put(j, "teilwechselAb", s.teilwechselAb);
    json::put(j, "regieDenker", s.regieDenker);
    json::put(j, "regieModel", s.regieModel);
    json::put(j, "regieEffort", s.regieEffort);
    json::put(j, "regieTakt", s.regieTakt);
    json::put(j, "regieDenktext", s.regieDenktext);
}

void from_json(const Json& j, LookaheadSettings& s)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    // The fallbacks come from fresh settings, not from what s held before, so reading an object
    // with few keys does not merge it into existing settings.
    const LookaheadSettings d;
    s.enabled = json::lenient<bool>(j, "enabled", d.enabled);
    s.model = json::lenient<std::string>(j, "model", d.model);
    s.minNewWords = json::lenient<std::int64_t>(j, "minNewWords", d.minNewWords);
    s.minInterval = json::lenient<double>(j, "minInterval", d.minInterval);
    s.expirySeconds = json::lenient<double>(j, "expirySeconds", d.expirySeconds);
    s.teilwechselAb = json::lenient<double>(j, "teilwechselAb", d.teilwechselAb);
    s.regieDenker = json::lenient<bool>(j, "regieDenker", d.regieDenker);
    s.regieModel = json::lenient<std::string>(j, "regieModel", d.regieModel);
    s.regieEffort = json::lenient<std::string>(j, "regieEffort", d.regieEffort);
    s.regieTakt = json::lenient<double>(j, "regieTakt", d.regieTakt);
    s.regieDenktext = json::lenient<bool>(j, "regieDenktext", d.regieDenktext);
}

} // namespace kelvane
