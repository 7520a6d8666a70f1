#include "app/online/PlatformCardTexts.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <boost/url/parse.hpp>

namespace kelvane::PlattformKarteTexte {

namespace {

std::string cardConnected(const std::vector<std::string>& teile, const std::string& trenner)
{
    std::string out;
    for (const auto& t : teile) {
        if (!out.empty()) out += trenner;
        out += t;
    }
    return out;
}

std::string cardGross(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

std::optional<std::string> tempoName(const std::optional<std::string>& tempo)
{
    if (!tempo) return std::nullopt;
    if (*tempo == "ruhig") return "Ruhig";
    if (*tempo == "normal") return "Normal";
    if (*tempo == "zuegig") return "Zügig";
    return std::nullopt;
}

std::string speakerBelow(const PlatformSpeaker& s)
{
    std::vector<std::string> teile;
    if (auto stimme = s.voiceText(); !stimme.empty()) teile.push_back(stimme);
    if (auto tempo = tempoName(s.tempo)) teile.push_back(*tempo);
    if (s.accent && *s.accent == "gb") teile.push_back("Britisch");
    return cardConnected(teile, " \u00b7 ");
}

std::optional<std::string> speakerHelp(const PlatformSpeaker& s)
{
    std::vector<std::string> zeilen;
    if (auto tempo = tempoName(s.tempo)) {
        std::string zeile = "Sprechtempo: " + *tempo;
        if (s.tempoSpeedUp.value_or(true)) zeile += " \u00b7 bei Rückstand schneller";
        zeilen.push_back(zeile);
    }
    if (s.accent && *s.accent == "gb") zeilen.push_back("Englisch mit britischem Akzent");
    if (s.terms && !s.terms->empty()) zeilen.push_back("Begriffe & Hinweise:\n" + *s.terms);
    if (zeilen.empty()) return std::nullopt;
    return cardConnected(zeilen, "\n");
}

std::string languageRow(const PlatformStatus::Language& s)
{
    std::string zustand;
    if (!s.voice)
        zustand = "Text";
    else if (*s.voice == "aktiv")
        zustand = "Stimme \u00b7 " + std::to_string(s.audioListener) + " hören";
    else if (*s.voice == "bereit" || *s.voice == "oeffnet")
        zustand = "Stimme bereit";
    else if (*s.voice == "gesperrt")
        zustand = "Stimme angehalten";
    else if (*s.voice == "belegt")
        zustand = "nur Text";
    else if (*s.voice == "fehler")
        zustand = "Stimme gestört";
    else
        zustand = "Stimme aus";
    return s.name + ": " + zustand;
}

std::vector<Entry> eintraege(const PlatformView& a)
{
    std::vector<Entry> out;
    out.push_back({std::string(PlatformSpeaker::automatic), "Automatisch",
                   "Stimme folgt dem Redner \u00b7 zählt durchgehend", std::nullopt, std::nullopt});
    if (a.interpreter)
        out.push_back({std::string(PlatformSpeaker::interpreter), "Automatisch \u00b7 Dolmetscher",
                       "spricht fortlaufend mit eigener Stimme", std::nullopt, std::nullopt});
    for (const auto& s : a.speaker) {
        Entry e{s.id, s.name, speakerBelow(s), std::nullopt, speakerHelp(s)};
        if (s.terms && !s.terms->empty()) e.detail = "Begriffe & Hinweise";
        out.push_back(std::move(e));
    }
    const bool noChoice = a.status && !a.status->speakerPossible;
    for (auto& e : out) {
        e.gewaehlt = e.id == a.activeSpeaker;
        e.aktiv = !noChoice || e.id == PlatformSpeaker::automatic;
    }
    return out;
}

Card card(const PlatformView& a, bool sessionLive, bool signedOut, const Uhrzeit& timeOfDay)
{
    Card k;
    k.online = a.path == PlatformPath::online;
    k.aktiv = a.active;
    k.wegAenderbar = !a.active && !sessionLive;
    if (!k.online) return k;

    k.zustandArt = a.phase.art;
    switch (a.phase.art) {
    case PlatformPhase::Kind::off: break;
    case PlatformPhase::Kind::connects:
        k.zustandZeigen = true;
        k.zustandText = "Verbindet mit dem Konto \u2026";
        k.zustandSymbol = "arrow.triangle.2.circlepath";
        break;
    case PlatformPhase::Kind::running:
        k.zustandZeigen = true;
        k.zustandText = "Online live \u00b7 " + std::to_string(a.status ? a.status->listenerTotal : 0) + " Handys";
        k.zustandSymbol = "dot.radiowaves.left.and.right";
        k.zustandTone = Tone::green;
        k.zustandFett = true;
        break;
    case PlatformPhase::Kind::disconnected: {
        const auto sekunden = static_cast<long long>(std::max(0.0, std::floor(a.now - a.phase.since)));
        k.zustandZeigen = true;
        k.zustandText = "Verbindung weg seit " + std::to_string(sekunden) + " s \u2013 verbindet neu \u2026";
        k.zustandSymbol = "wifi.exclamationmark";
        k.zustandTone = Tone::orange;
        break;
    }
    case PlatformPhase::Kind::error:
        k.zustandZeigen = true;
        k.zustandText = a.phase.text;
        k.zustandSymbol = "exclamationmark.triangle.fill";
        k.zustandTone = Tone::orange;
        break;
    }

    if (a.guard) {
        k.waechterZeigen = true;
        k.waechterText = a.guard->second;
        k.waechterBeenden = a.active;
    }
    if (a.endBald) {
        k.endeBaldZeigen = true;
        if (a.endBald->endTimeOfDay)
            k.endeBaldText = "Die geplante Sendung endet um " + *a.endBald->endTimeOfDay + ".";
        else if (a.endBald->text)
            k.endeBaldText = *a.endBald->text;
        else
            k.endeBaldText = "Die geplante Sendung endet gleich.";
        k.verlaengern = a.endBald->extend;
    }

    if (a.active) {
        if (a.status && a.status->schedule) {
            const auto& plan = *a.status->schedule;
            const std::optional<double> ende = a.extendedUntil ? a.extendedUntil : plan.end;
            k.planZeile = "Geplant: " + plan.name;
            if (ende && timeOfDay) k.planZeile += " \u00b7 bis " + timeOfDay(*ende);
        }
    } else if (a.event) {
        k.terminZeigen = true;
        k.terminText = "Nächste Sendung: " + a.event->name + " \u00b7 " + a.event->startTimeOfDay + "\u2013" +
                       a.event->endTimeOfDay;
        k.autostart = a.scheduleAutostart;
    }

    if (a.active && a.status) {
        k.sprachenZeigen = true;
        std::vector<std::string> zeilen;
        for (const auto& s : a.status->languages) zeilen.push_back(languageRow(s));
        k.sprachenZeile = cardConnected(zeilen, " \u00b7 ");
        k.sprachen = std::move(zeilen);
        k.hinweise = a.status->hints;
        if (a.status->seats && a.status->seats->allTaken()) {
            const auto& seats = *a.status->seats;
            std::vector<std::string> namen;
            for (const auto& code : seats.audioLanguages()) {
                auto it = std::find_if(a.status->languages.begin(), a.status->languages.end(),
                                       [&](const PlatformStatus::Language& s) { return s.code == code; });
                namen.push_back(it != a.status->languages.end() ? it->name : cardGross(code));
            }
            k.plaetzeZeigen = true;
            k.plaetzeText = "Stimmen-Plätze belegt \u2013 Ton nur in: " + cardConnected(namen, ", ") + ", sonst Text.";
            if (seats.onlyText >= 1)
                k.nurTextZeile = std::to_string(seats.onlyText) + " Zuhörer hören gerade nur Text.";
        }
    }

    k.tor = std::string(toString(a.gateMode));
    k.tempoModus = std::string(toString(a.tempo.mode));
    k.tempoGrund = std::string(toString(a.tempo.baseTempo));
    k.beschleunigen = a.tempo.speedUp;

    const std::size_t von = a.lastSentences.size() > 3 ? a.lastSentences.size() - 3 : 0;
    for (std::size_t i = von; i < a.lastSentences.size(); ++i)
        k.saetze.push_back(cardGross(a.lastSentences[i].language) + " \u00b7 " + a.lastSentences[i].text);

    if (a.listenersURL) {
        k.linkZeigen = true;
        k.linkURL = *a.listenersURL;
        if (a.listenersDisplay) {
            k.linkText = *a.listenersDisplay;
        } else if (auto url = boost::urls::parse_absolute_uri(*a.listenersURL); url) {
            k.linkText = std::string(url->host());
        }
    }
    k.meldung = a.notice.value_or("");

    if (!a.active) {
        k.startAktiv = !sessionLive && !signedOut;
        if (sessionLive)
            k.startGrund = "Erst die lokale Sitzung beenden.";
        else if (signedOut)
            k.startGrund = "Zuerst im Konto anmelden.";
    }
    return k;
}

std::string speakerEditor(const std::string& basis)
{
    std::string out = basis;
    if (out.empty() || out.back() != '/') out += '/';
    return out + "bereich/stimmen/sprecher";
}

} // namespace kelvane::PlattformKarteTexte
