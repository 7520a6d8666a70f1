#include "app/account/KontoTexte.hpp"

#include <algorithm>
#include <cctype>

namespace kelvane::KontoTexte {

namespace {

std::string kontoKlein(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

StatusZeile statusZeile(KontoZustand zustand, bool erreichbar)
{
    switch (zustand) {
    case KontoZustand::pruefe: return {"wird geprüft …", Farbton::secondary};
    case KontoZustand::abgemeldet: return {"abgemeldet", Farbton::secondary};
    case KontoZustand::angemeldet:
        if (!erreichbar) return {"angemeldet · Plattform nicht erreichbar", Farbton::orange};
        return {"angemeldet", Farbton::green};
    }
    return {"abgemeldet", Farbton::secondary};
}

StatusZeile statusOhneKonto() { return {"in der Demo ohne Konto", Farbton::secondary}; }

std::string auswahlSchluessel(const KontoStimme& stimme)
{
    if (stimme.aktuell) return *stimme.aktuell;
    if (stimme.wahl) return stimme.wahl->art + ":" + stimme.wahl->id;
    return "standard";
}

std::vector<KontoStimme::Option> auswahlen(const KontoStimme& stimme)
{
    std::vector<KontoStimme::Option> out;
    if (!stimme.optionen) return out;
    for (const auto& o : *stimme.optionen)
        if (!o.wahl.empty()) out.push_back(o);
    return out;
}

bool klonStimme(const KontoStimme& stimme) { return stimme.wahl && stimme.wahl->art == "klon"; }

bool nurServer(const KontoStimme& stimme)
{
    if (!stimme.wahl) return false;
    const std::string id = kontoKlein(stimme.wahl->id);
    const std::string art = kontoKlein(stimme.wahl->art);
    // "ß" is two bytes in UTF-8 that tolower leaves alone, so "Fließ" lower-cases to "fließ".
    return id.starts_with("azure:") || art.starts_with("fliess") || art.starts_with("fließ");
}

StimmZeile stimmZeile(const KontoStimme& stimme)
{
    StimmZeile z;
    z.sprache = stimme.sprache;
    z.name = stimme.name;
    z.klon = klonStimme(stimme);
    z.nurOnline = nurServer(stimme);
    z.anzeige = stimme.anzeige();
    const auto wahlen = auswahlen(stimme);
    z.picker = wahlen.size() > 1;
    if (!z.picker) return z;
    const std::string schluessel = auswahlSchluessel(stimme);
    for (const auto& o : wahlen) {
        if (o.wahl == schluessel && z.gewaehlt < 0) z.gewaehlt = static_cast<int>(z.eintraege.size());
        z.eintraege.push_back({o.anzeige(), o.wahl});
    }
    if (z.gewaehlt < 0) {
        // The current choice is always in the list, also when the account offers it no more.
        z.gewaehlt = static_cast<int>(z.eintraege.size());
        z.eintraege.push_back({z.anzeige, schluessel});
    }
    return z;
}

std::string glossarAnzahl(const std::optional<std::int64_t>& anzahl)
{
    return anzahl ? std::to_string(*anzahl) : std::string("\u2013");
}

bool standardZeigen(const std::optional<std::int64_t>& standardAnzahl)
{
    return standardAnzahl && *standardAnzahl >= 1;
}

bool anmeldenZeigen(const std::optional<KontoStand>& stand, bool sessionLive)
{
    return stand && stand->zustand == KontoZustand::abgemeldet && !sessionLive;
}

Anmeldung anmeldung(const KontoStand& stand)
{
    Anmeldung a;
    a.wartet = stand.browserURL.has_value();
    a.knopfAktiv = !stand.arbeitet;
    a.meldung = stand.meldung.value_or("");
    return a;
}

Hinweis hinweis(const std::optional<SenderMeldung>& meldung)
{
    if (!meldung) return {};
    Hinweis h;
    h.zeigen = true;
    h.titel = meldung->art == SenderMeldung::Art::uebernommen ? "Übernommen von der Website"
                                                              : "Ein anderes Gerät sendet gerade";
    h.text = meldung->text;
    return h;
}

double logoRadius(double groesse) { return 9 * groesse / 32; }

std::vector<LogoBalken> logoBalken(double groesse)
{
    const double u = groesse / 32;
    std::vector<LogoBalken> balken;
    const double laengen[] = {14, 10, 6};
    for (int i = 0; i < 3; ++i) balken.push_back({7.7 * u, (9.7 + 5 * i) * u, (laengen[i] + 2.6) * u, 2.6 * u});
    return balken;
}

} // namespace kelvane::KontoTexte
