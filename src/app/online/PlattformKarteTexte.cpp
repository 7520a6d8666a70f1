/*
 * Turns a platform view into display strings and flags for the online card, the speaker list and
 * the editor address. karte makes one pass over the view: it fills the route fields first and
 * stops there when the route is not online, otherwise it adds state, warnings, schedule,
 * languages, recent sentences, link and start button in turn. sprecherUnter and sprecherHilfe feed
 * eintraege, and sprachZeile feeds karte; optional parts are collected in a vector and then
 * joined, so a missing one leaves no stray separator. Nothing is kept between calls: the current
 * time comes in with the view and the clock formatter as an argument.
 */
#include "app/online/PlattformKarteTexte.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <boost/url/parse.hpp>

namespace kelvane::PlattformKarteTexte {

namespace {

// The separator goes in only once out holds text, so a single part comes back unchanged and an
// empty list gives an empty string.
std::string karteVerbunden(const std::vector<std::string>& teile, const std::string& trenner)
{
    std::string out;
    for (const auto& t : teile) {
        if (!out.empty()) out += trenner;
        out += t;
    }
    return out;
}

// Takes each character as unsigned char because std::toupper is undefined for negative values,
// which a plain char may hold. It works byte by byte, which suits short ASCII codes: "de" becomes
// "DE".
std::string karteGross(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

// A missing speed and an unknown one both give nullopt, so the callers drop that part instead of
// showing the raw stored value. A new speed needs its line here before the list or the help can
// show it.
std::optional<std::string> tempoName(const std::optional<std::string>& tempo)
{
    if (!tempo) return std::nullopt;
    if (*tempo == "ruhig") return "Ruhig";
    if (*tempo == "normal") return "Normal";
    if (*tempo == "zuegig") return "Zügig";
    return std::nullopt;
}

// Speed "ruhig" and accent "gb" after a voice text "Anna" give "Anna · Ruhig · Britisch"; with
// none of the three the result is empty.
std::string sprecherUnter(const PlattformSprecher& s)
{
    std::vector<std::string> teile;
    if (auto stimme = s.stimmeText(); !stimme.empty()) teile.push_back(stimme);
    if (auto tempo = tempoName(s.tempo)) teile.push_back(*tempo);
    if (s.akzent && *s.akzent == "gb") teile.push_back("Britisch");
    return karteVerbunden(teile, " \u00b7 ");
}

// Returns nullopt rather than an empty string when there is nothing to explain, so the entry
// carries no help at all.
std::optional<std::string> sprecherHilfe(const PlattformSprecher& s)
{
    std::vector<std::string> zeilen;
    if (auto tempo = tempoName(s.tempo)) {
        std::string zeile = "Sprechtempo: " + *tempo;
        // An unset flag counts as true. The addition hangs on the speed line, so without a known
        // speed it does not appear either.
        if (s.tempoBeschleunigen.value_or(true)) zeile += " \u00b7 bei Rückstand schneller";
        zeilen.push_back(zeile);
    }
    if (s.akzent && *s.akzent == "gb") zeilen.push_back("Englisch mit britischem Akzent");
    if (s.begriffe && !s.begriffe->empty()) zeilen.push_back("Begriffe & Hinweise:\n" + *s.begriffe);
    if (zeilen.empty()) return std::nullopt;
    return karteVerbunden(zeilen, "\n");
}

// Absence of a voice state is tested first because the later branches dereference it. A state of
// "aktiv" with 12 listeners gives the name followed by ": Stimme · 12 hören", and a value no
// branch knows ends as "Stimme aus".
std::string sprachZeile(const PlattformStatus::Sprache& s)
{
    std::string zustand;
    if (!s.stimme)
        zustand = "Text";
    else if (*s.stimme == "aktiv")
        zustand = "Stimme \u00b7 " + std::to_string(s.tonHoerer) + " hören";
    else if (*s.stimme == "bereit" || *s.stimme == "oeffnet")
        zustand = "Stimme bereit";
    else if (*s.stimme == "gesperrt")
        zustand = "Stimme angehalten";
    else if (*s.stimme == "belegt")
        zustand = "nur Text";
    else if (*s.stimme == "fehler")
        zustand = "Stimme gestört";
    else
        zustand = "Stimme aus";
    return s.name + ": " + zustand;
}

// The order is fixed: automatic first, then the interpreter if there is one, then the speakers as
// the view lists them. Selection and availability are set in a second loop, so they follow the
// same rule for built-in and stored entries.
std::vector<Eintrag> eintraege(const PlattformAnsicht& a)
{
    std::vector<Eintrag> out;
    out.push_back({std::string(PlattformSprecher::automatisch), "Automatisch",
                   "Stimme folgt dem Redner \u00b7 zählt durchgehend", std::nullopt, std::nullopt});
    if (a.dolmetscher)
        out.push_back({std::string(PlattformSprecher::dolmetscher), "Automatisch \u00b7 Dolmetscher",
                       "spricht fortlaufend mit eigener Stimme", std::nullopt, std::nullopt});
    for (const auto& s : a.sprecher) {
        Eintrag e{s.id, s.name, sprecherUnter(s), std::nullopt, sprecherHilfe(s)};
        if (s.begriffe && !s.begriffe->empty()) e.detail = "Begriffe & Hinweise";
        out.push_back(std::move(e));
    }
    // Without a status the choice counts as possible; only a status that denies it locks the list.
    const bool keineWahl = a.status && !a.status->sprecherMoeglich;
    for (auto& e : out) {
        e.gewaehlt = e.id == a.aktiverSprecher;
        // The automatic entry stays available even when the choice is locked. gewaehlt is
        // independent of this, so a locked speaker can still be marked as the current one.
        e.aktiv = !keineWahl || e.id == PlattformSprecher::automatisch;
    }
    return out;
}

Karte karte(const PlattformAnsicht& a, bool sessionLive, bool abgemeldet, const Uhrzeit& uhrzeit)
{
    Karte k;
    k.online = a.weg == PlattformWeg::online;
    k.aktiv = a.aktiv;
    // The route can change only while neither the online broadcast nor a local session runs.
    k.wegAenderbar = !a.aktiv && !sessionLive;
    // Off the online route the remaining fields keep their defaults, so anything that must show on
    // both routes has to be set above this line.
    if (!k.online) return k;

    k.zustandArt = a.zustand.art;
    switch (a.zustand.art) {
    case PlattformZustand::Art::aus: break;
    case PlattformZustand::Art::verbindet:
        k.zustandZeigen = true;
        k.zustandText = "Verbindet mit dem Konto \u2026";
        k.zustandSymbol = "arrow.triangle.2.circlepath";
        break;
    case PlattformZustand::Art::laeuft:
        k.zustandZeigen = true;
        // The state can be live before a status has arrived; the count then reads 0.
        k.zustandText = "Online live \u00b7 " + std::to_string(a.status ? a.status->hoererGesamt : 0) + " Handys";
        k.zustandSymbol = "dot.radiowaves.left.and.right";
        k.zustandFarbton = Farbton::green;
        k.zustandFett = true;
        break;
    case PlattformZustand::Art::getrennt: {
        // Whole seconds since the loss, rounded down: 100.2 minus 97.5 gives 2. The lower bound of
        // 0 covers a start time slightly ahead of jetzt, where floor alone would give -1.
        const auto sekunden = static_cast<long long>(std::max(0.0, std::floor(a.jetzt - a.zustand.seit)));
        k.zustandZeigen = true;
        k.zustandText = "Verbindung weg seit " + std::to_string(sekunden) + " s \u2013 verbindet neu \u2026";
        k.zustandSymbol = "wifi.exclamationmark";
        k.zustandFarbton = Farbton::orange;
        break;
    }
    case PlattformZustand::Art::fehler:
        k.zustandZeigen = true;
        k.zustandText = a.zustand.text;
        k.zustandSymbol = "exclamationmark.triangle.fill";
        k.zustandFarbton = Farbton::orange;
        break;
    }

    if (a.waechter) {
        k.waechterZeigen = true;
        k.waechterText = a.waechter->second;
        k.waechterBeenden = a.aktiv;
    }
    if (a.endeBald) {
        k.endeBaldZeigen = true;
        // The most precise wording wins: an end time, then the supplied text, then the general
        // sentence.
        if (a.endeBald->endeUhrzeit)
            k.endeBaldText = "Die geplante Sendung endet um " + *a.endeBald->endeUhrzeit + ".";
        else if (a.endeBald->text)
            k.endeBaldText = *a.endeBald->text;
        else
            k.endeBaldText = "Die geplante Sendung endet gleich.";
        k.verlaengern = a.endeBald->verlaengern;
    }

    if (a.aktiv) {
        if (a.status && a.status->zeitplan) {
            const auto& plan = *a.status->zeitplan;
            // An extension replaces the planned end, so the line shows the time that now applies.
            // Without an end or without a formatter the line stops after the name.
            const std::optional<double> ende = a.verlaengertBis ? a.verlaengertBis : plan.ende;
            k.planZeile = "Geplant: " + plan.name;
            if (ende && uhrzeit) k.planZeile += " \u00b7 bis " + uhrzeit(*ende);
        }
    } else if (a.termin) {
        k.terminZeigen = true;
        k.terminText = "Nächste Sendung: " + a.termin->name + " \u00b7 " + a.termin->startUhrzeit + "\u2013" +
                       a.termin->endeUhrzeit;
        k.autostart = a.zeitplanAutostart;
    }

    if (a.aktiv && a.status) {
        k.sprachenZeigen = true;
        std::vector<std::string> zeilen;
        for (const auto& s : a.status->sprachen) zeilen.push_back(sprachZeile(s));
        // Joined before zeilen is moved into k.sprachen on the next line; the other way round the
        // joined line would be built from a moved-from vector.
        k.sprachenZeile = karteVerbunden(zeilen, " \u00b7 ");
        k.sprachen = std::move(zeilen);
        k.hinweise = a.status->hinweise;
        if (a.status->plaetze && a.status->plaetze->alleBelegt()) {
            const auto& plaetze = *a.status->plaetze;
            std::vector<std::string> namen;
            for (const auto& code : plaetze.tonSprachen()) {
                // A voice language that is not among the status languages still gets named, by its
                // code in capitals: "fr" shows as "FR".
                auto it = std::find_if(a.status->sprachen.begin(), a.status->sprachen.end(),
                                       [&](const PlattformStatus::Sprache& s) { return s.code == code; });
                namen.push_back(it != a.status->sprachen.end() ? it->name : karteGross(code));
            }
            k.plaetzeZeigen = true;
            k.plaetzeText = "Stimmen-Plätze belegt \u2013 Ton nur in: " + karteVerbunden(namen, ", ") + ", sonst Text.";
            if (plaetze.nurText >= 1)
                k.nurTextZeile = std::to_string(plaetze.nurText) + " Zuhörer hören gerade nur Text.";
        }
    }

    k.tor = std::string(toString(a.torModus));
    k.tempoModus = std::string(toString(a.tempo.modus));
    k.tempoGrund = std::string(toString(a.tempo.grund));
    k.beschleunigen = a.tempo.beschleunigen;

    // Starts at the last three sentences: five give index 2, two give 0. The size is compared
    // first because the unsigned subtraction would wrap for fewer than three.
    const std::size_t von = a.letzteSaetze.size() > 3 ? a.letzteSaetze.size() - 3 : 0;
    for (std::size_t i = von; i < a.letzteSaetze.size(); ++i)
        k.saetze.push_back(karteGross(a.letzteSaetze[i].sprache) + " \u00b7 " + a.letzteSaetze[i].text);

    if (a.zuhoererURL) {
        k.linkZeigen = true;
        k.linkURL = *a.zuhoererURL;
        // A supplied display text comes first, otherwise the host of the parsed link. If the link
        // does not parse, linkURL is still set and linkText keeps its default.
        if (a.zuhoererAnzeige) {
            k.linkText = *a.zuhoererAnzeige;
        } else if (auto url = boost::urls::parse_absolute_uri(*a.zuhoererURL); url) {
            k.linkText = std::string(url->host());
        }
    }
    k.meldung = a.meldung.value_or("");

    // A running local session is named before a missing login, so with both only the first
    // obstacle appears.
    if (!a.aktiv) {
        k.startAktiv = !sessionLive && !abgemeldet;
        if (sessionLive)
            k.startGrund = "Erst die lokale Sitzung beenden.";
        else if (abgemeldet)
            k.startGrund = "Zuerst im Konto anmelden.";
    }
    return k;
}

// Adds the slash only where the base lacks one, so "konto" and "konto/" both give
// "konto/bereich/stimmen/sprecher".
std::string sprecherEditor(const std::string& basis)
{
    std::string out = basis;
    if (out.empty() || out.back() != '/') out += '/';
    return out + "bereich/stimmen/sprecher";
}

} // namespace kelvane::PlattformKarteTexte
