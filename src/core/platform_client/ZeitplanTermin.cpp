#include "core/platform_client/ZeitplanTermin.hpp"

#include "core/platform_client/PlattformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

std::optional<ZeitplanTermin> zeitplanTerminAus(const JSON& t)
{
    auto id = plattform::text(t, "id");
    auto startText = plattform::text(t, "start");
    auto ende = plattform::datum(t, "ende");
    if (!id || !startText || !ende) return std::nullopt;
    auto start = plattform::datum(*startText);
    if (!start) return std::nullopt;
    ZeitplanTermin z;
    z.id = std::move(*id);
    z.start = *start;
    z.ende = *ende;
    z.startText = std::move(*startText);
    z.name = plattform::text(t, "name").value_or("");
    z.startUhrzeit = plattform::text(t, "startUhrzeit").value_or("");
    z.endeUhrzeit = plattform::text(t, "endeUhrzeit").value_or("");
    z.begonnen = plattform::flag(t, "begonnen").value_or(false);
    z.sprecher = plattform::text(t, "sprecher");
    z.quelle = plattform::text(t, "quelle");
    z.zielsprachen = plattform::textListe(t, "zielsprachen").value_or(std::vector<std::string>{});
    z.audioSprachen = plattform::textListe(t, "audioSprachen").value_or(std::vector<std::string>{});
    if (auto modus = plattform::text(t, "modus")) z.modus = torModusFromString(*modus).value_or(TorModus::auto_);
    return z;
}

} // namespace

std::optional<ZeitplanTermin::Antwort> ZeitplanTermin::lesen(std::string_view bytes, double jetzt)
{
    auto parsed = plattform::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Antwort a;
    if (auto plattformJetzt = plattform::datum(*parsed, "jetzt")) a.versatz = *plattformJetzt - jetzt;
    if (const JSON* sendung = plattform::objekt(*parsed, "sendung"))
        a.laeuft = plattform::flag(*sendung, "laeuft").value_or(false);
    if (const JSON* termin = plattform::objekt(*parsed, "termin")) a.termin = zeitplanTerminAus(*termin);
    return a;
}

bool ZeitplanTermin::startFaellig(double jetzt, double versatz) const
{
    const double plattformZeit = jetzt + versatz;
    return (begonnen || plattformZeit >= start) && plattformZeit < ende;
}

std::optional<double> ZeitplanTermin::datum(std::string_view text) { return plattform::datum(text); }

} // namespace kelvane
