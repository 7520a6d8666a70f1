/*
 * Gives the history's plain values their behaviour: labels for a change's source, the JSON of an
 * entry, the errors and the time stamp. `bind` puts the source's name into the request context and
 * `source` reads it back under the same key, taking a missing or unknown name as human.
 * `HistoryEntry::json` relies on `historyTime` and `HistoryJSON::read`.
 */
#include "server/history/HistoryRecords.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/util/JSON.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {

std::string_view title(HistorySource source)
{
    switch (source) {
    case HistorySource::human: return "Mensch";
    case HistorySource::mcp: return "MCP";
    case HistorySource::claude: return "Claude";
    case HistorySource::api: return "API";
    case HistorySource::app: return "App";
    }
    // Reached only by a value outside the five enumerators.
    return "Mensch";
}

HistorySource HistoryContext::source(const LiveRequestContext& context)
{
    auto found = context.values.find(key);
    if (found == context.values.end()) return HistorySource::human;
    return enumFromString<HistorySource>(found->second).value_or(HistorySource::human);
}

void HistoryContext::bind(LiveRequestContext& context, HistorySource source)
{
    // A later binding replaces an earlier one.
    context.values.insert_or_assign(std::string(key), std::string(toString(source)));
}

std::string HistoryArea::describe(const HistoryChange& change) const
{
    if (!describer) return title;
    return describer(change);
}

JSON HistoryEntry::json(const std::optional<std::string>& title, bool withValues) const
{
    JSON out{{"id", id},
             {"zeit", historyTime(time)},
             {"bereich", area},
             {"was", was},
             {"quelle", std::string(toString(source))}};
    if (title) out["bereichTitel"] = *title;
    if (withValues) {
        out["alt"] = HistoryJSON::read(alt).value_or(JSON(nullptr));
        out["neu"] = HistoryJSON::read(after).value_or(JSON(nullptr));
    }
    return out;
}

HistoryError HistoryError::areaMissing(const std::string& name)
{
    return HistoryError(Kind::areaMissing, "Bereich " + name + " ist gerade nicht verfügbar");
}

HistoryError HistoryError::failed(const std::string& text) { return HistoryError(Kind::failed, text); }

HistoryError HistoryError::busy() { return HistoryError(Kind::busy, "Gerade läuft schon ein Rückgängig-Schritt"); }

std::string historyTime(double seconds)
{
    // Infinity and NaN have no `time_t` value, so they become the start of 1970.
    if (!std::isfinite(seconds)) seconds = 0;
    // Rounding down keeps the fraction positive before 1970: -0.25 gives second -1 and 750
    // milliseconds.
    auto whole = static_cast<std::time_t>(std::floor(seconds));
    auto millis = static_cast<int>(std::lround((seconds - std::floor(seconds)) * 1000.0));
    // Rounding can reach a full second: 1.9996 gives 1 and 1000, which carries over to 2 and 0.
    if (millis >= 1000) {
        ++whole;
        millis -= 1000;
    }
    std::tm utc{};
    ::gmtime_r(&whole, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", millis % 1000);
    return std::string(stamp) + fraction;
}

} // namespace kelvane
