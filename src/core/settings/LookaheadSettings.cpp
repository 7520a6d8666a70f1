#include "core/settings/LookaheadSettings.hpp"

#include <algorithm>
#include <cmath>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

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
    if (!std::isfinite(v)) return fallback;
    if (v < lo) return lo;
    return std::round(std::min(v, hi) * scale) / scale;
}

// The church's name goes into a line of the prompts: runs of blanks and line breaks become one
// space, and a name longer than the limit is cut at a whole character.
std::string oneLine(std::string_view name)
{
    std::string out;
    bool gap = false;
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
    }
    return std::string(text::prefixGraphemes(out, LookaheadSettings::congregationMax));
}

} // namespace

LookaheadSettings LookaheadSettings::clamped() const
{
    LookaheadSettings c = *this;
    c.model = knownModel(model);
    c.cueDirectorModel = knownModel(cueDirectorModel);
    if (std::find(cueDirectorEfforts.begin(), cueDirectorEfforts.end(), cueDirectorEffort) == cueDirectorEfforts.end())
        c.cueDirectorEffort = "low";
    c.minNewWords = std::clamp(minNewWords, minNewWordsMin, minNewWordsMax);
    c.minInterval = limit(minInterval, minIntervalMin, minIntervalMax, 10, 1.5);
    c.expirySeconds = limit(expirySeconds, expiryMin, expiryMax, 1, 20);
    c.teilwechselAb = limit(teilwechselAb, teilwechselMin, teilwechselMax, 100, 0.9);
    c.cueDirectorPacing = limit(cueDirectorPacing, cueDirectorPacerMin, cueDirectorPacerMax, 1, 10);
    c.congregation = oneLine(congregation);
    return c;
}

namespace {

constexpr auto lookaheadSettingsFields = std::tuple{
    json::field("enabled", &LookaheadSettings::enabled),
    json::field("model", &LookaheadSettings::model),
    json::field("minNewWords", &LookaheadSettings::minNewWords),
    json::field("minInterval", &LookaheadSettings::minInterval),
    json::field("expirySeconds", &LookaheadSettings::expirySeconds),
    json::field("teilwechselAb", &LookaheadSettings::teilwechselAb),
    json::field("regieDenker", &LookaheadSettings::cueDirectorThinker),
    json::field("regieModel", &LookaheadSettings::cueDirectorModel),
    json::field("regieEffort", &LookaheadSettings::cueDirectorEffort),
    json::field("regieTakt", &LookaheadSettings::cueDirectorPacing),
    json::field("regieDenktext", &LookaheadSettings::cueDirectorReasoningText),
    json::field("gemeinde", &LookaheadSettings::congregation),
};

} // namespace

void to_json(JSON& j, const LookaheadSettings& s) { json::putFields(j, s, lookaheadSettingsFields); }

// Values out of range stay as stored; the planner clamps them when it uses them.
void from_json(const JSON& j, LookaheadSettings& s) { s = json::readLenient(j, lookaheadSettingsFields); }

} // namespace kelvane
