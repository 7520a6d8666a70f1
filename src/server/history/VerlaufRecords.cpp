/*
 * Turns history records into what the web API shows and carries the source of a change through a
 * request. The source is stored as text in the context's values by binden and read back by quelle,
 * so binden has to run before a handler asks. Entries are written as JSON with their time as UTC
 * text.
 */
#include "server/history/VerlaufRecords.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/util/JSON.hpp"
#include "server/history/VerlaufJSON.hpp"

namespace kelvane {

std::string_view titel(VerlaufQuelle quelle)
{
    switch (quelle) {
    case VerlaufQuelle::mensch: return "Mensch";
    case VerlaufQuelle::mcp: return "MCP";
    case VerlaufQuelle::claude: return "Claude";
    case VerlaufQuelle::api: return "API";
    case VerlaufQuelle::app: return "App";
    }
    return "Mensch";
}

VerlaufQuelle VerlaufKontext::quelle(const LiveRequestContext& context)
{
    auto found = context.values.find(schluessel);
    if (found == context.values.end()) return VerlaufQuelle::mensch;
    // A missing or unreadable value falls back to mensch, so callers always get a source.
    return enumFromString<VerlaufQuelle>(found->second).value_or(VerlaufQuelle::mensch);
}

void VerlaufKontext::binden(LiveRequestContext& context, VerlaufQuelle quelle)
{
    context.values.insert_or_assign(std::string(schluessel), std::string(toString(quelle)));
}

std::string VerlaufBereich::beschreibe(const VerlaufAenderung& aenderung) const
{
    // An area without a describer is worded by its bare title.
    if (!beschreiben) return titel;
    return beschreiben(aenderung);
}

JSON VerlaufEintrag::json(const std::optional<std::string>& titel, bool werte) const
{
    JSON out{{"id", id},
             {"zeit", verlaufZeit(zeit)},
             {"bereich", bereich},
             {"was", was},
             {"quelle", std::string(toString(quelle))}};
    if (titel) out["bereichTitel"] = *titel;
    if (werte) {
        // A side that can't be read as JSON becomes null, so both keys are present whenever values
        // are asked for.
        out["alt"] = VerlaufJSON::lesen(alt).value_or(JSON(nullptr));
        out["neu"] = VerlaufJSON::lesen(neu).value_or(JSON(nullptr));
    }
    return out;
}

VerlaufFehler VerlaufFehler::bereichFehlt(const std::string& name)
{
    return VerlaufFehler(Kind::bereichFehlt, "Bereich " + name + " ist gerade nicht verfügbar");
}

VerlaufFehler VerlaufFehler::fehlgeschlagen(const std::string& text)
{
    return VerlaufFehler(Kind::fehlgeschlagen, text);
}

VerlaufFehler VerlaufFehler::beschaeftigt()
{
    return VerlaufFehler(Kind::beschaeftigt, "Gerade läuft schon ein Rückgängig-Schritt");
}

std::string verlaufZeit(double seconds)
{
    // NaN and infinity have no calendar date and become the epoch.
    if (!std::isfinite(seconds)) seconds = 0;
    auto whole = static_cast<std::time_t>(std::floor(seconds));
    // Floor, not truncation, keeps the fraction positive before 1970: -0.25 gives second -1 and
    // 750 ms, written as 23:59:59.750Z.
    auto millis = static_cast<int>(std::lround((seconds - std::floor(seconds)) * 1000.0));
    // Rounding can fill up the second: 1.9996 gives 1000 ms, which carries over to 2.000.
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
