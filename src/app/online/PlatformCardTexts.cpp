/*
 * Turns one snapshot of the platform's state into ready texts, flags and speaker chips. The
 * functions are pure: they keep no state between calls and take what they need as arguments, so
 * equal input gives equal output and the caller can compare results to find changes. card() builds
 * the main record and leaves a field at its default where its condition does not hold; entries()
 * builds the chip row separately. Both lean on small helpers that word a single language or
 * speaker.
 */
#include "app/online/PlatformCardTexts.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <boost/url/parse.hpp>

namespace kelvane::PlatformCardTexts {

namespace {

// The separator goes in once something has been written, so an empty first part leaves no leading
// separator. An empty part further on would still get one, which is why callers leave empty parts
// out.
std::string cardConnected(const std::vector<std::string>& parts, const std::string& trenner)
{
    std::string out;
    for (const auto& t : parts) {
        if (!out.empty()) out += trenner;
        out += t;
    }
    return out;
}

std::string cardUpper(std::string text)
{
    // Taking each byte as unsigned char matters: std::toupper is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes. The change is byte by byte, which suits
    // language codes such as "en".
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

// Joins what is known of voice, tempo and accent; an unknown tempo word or an accent other than
// "gb" adds nothing, so the result may be empty.
std::string speakerBelow(const PlatformSpeaker& s)
{
    std::vector<std::string> parts;
    if (auto voice = s.voiceText(); !voice.empty()) parts.push_back(voice);
    if (auto tempo = tempoName(s.tempo)) parts.push_back(*tempo);
    if (s.accent && *s.accent == "gb") parts.push_back("Britisch");
    return cardConnected(parts, " \u00b7 ");
}

std::optional<std::string> speakerHelp(const PlatformSpeaker& s)
{
    std::vector<std::string> rows;
    if (auto tempo = tempoName(s.tempo)) {
        std::string row = "Sprechtempo: " + *tempo;
        // A missing speed-up setting counts as on: tempo "ruhig" without the setting gives
        // "Sprechtempo: Ruhig · bei Rückstand schneller".
        if (s.tempoSpeedUp.value_or(true)) row += " \u00b7 bei Rückstand schneller";
        rows.push_back(row);
    }
    if (s.accent && *s.accent == "gb") rows.push_back("Englisch mit britischem Akzent");
    if (s.terms && !s.terms->empty()) rows.push_back("Begriffe & Hinweise:\n" + *s.terms);
    if (rows.empty()) return std::nullopt;
    return cardConnected(rows, "\n");
}

// Without a voice state the language is text only. "bereit" and "oeffnet" read the same to the
// user, and a word not listed here falls through to "Stimme aus", so a new state needs its own
// branch.
std::string languageRow(const PlatformStatus::Language& s)
{
    std::string phase;
    if (!s.voice)
        phase = "Text";
    else if (*s.voice == "aktiv")
        phase = "Stimme \u00b7 " + std::to_string(s.audioListener) + " hören";
    else if (*s.voice == "bereit" || *s.voice == "oeffnet")
        phase = "Stimme bereit";
    else if (*s.voice == "gesperrt")
        phase = "Stimme angehalten";
    else if (*s.voice == "belegt")
        phase = "nur Text";
    else if (*s.voice == "fehler")
        phase = "Stimme gestört";
    else
        phase = "Stimme aus";
    return s.name + ": " + phase;
}

std::vector<Entry> entries(const PlatformView& a)
{
    std::vector<Entry> out;
    out.push_back({std::string(PlatformSpeaker::automatic), "Automatisch",
                   "Stimme folgt dem Redner \u00b7 zählt durchgehend", std::nullopt, std::nullopt});
    if (a.interpreter)
        out.push_back({std::string(PlatformSpeaker::interpreter), "Automatisch \u00b7 Dolmetscher",
                       "spricht fortlaufend mit eigener Stimme", std::nullopt, std::nullopt});
    for (const auto& s : a.speaker) {
        Entry e{s.id, s.name, speakerBelow(s), std::nullopt, speakerHelp(s)};
        // The chip carries just this label; the terms themselves go into the help text built by
        // speakerHelp.
        if (s.terms && !s.terms->empty()) e.detail = "Begriffe & Hinweise";
        out.push_back(std::move(e));
    }
    // Without a status the choice counts as possible. When the status rules it out, the automatic
    // entry stays active and the others are greyed by their flag, while the chosen mark still
    // follows activeSpeaker.
    const bool noChoice = a.status && !a.status->speakerPossible;
    for (auto& e : out) {
        e.chosen = e.id == a.activeSpeaker;
        e.active = !noChoice || e.id == PlatformSpeaker::automatic;
    }
    return out;
}

Card card(const PlatformView& a, bool sessionLive, bool signedOut, const TimeOfDay& timeOfDay)
{
    Card k;
    k.online = a.path == PlatformPath::online;
    k.active = a.active;
    // The path can change only while nothing is sent online and no local session runs.
    k.pathChangeable = !a.active && !sessionLive;
    // On the local path the remaining fields keep their defaults, so none of the online rows show.
    if (!k.online) return k;

    k.phaseKind = a.phase.art;
    switch (a.phase.art) {
    case PlatformPhase::Kind::off: break;
    case PlatformPhase::Kind::connects:
        k.showPhase = true;
        k.phaseText = "Verbindet mit dem Konto \u2026";
        k.phaseSymbol = "arrow.triangle.2.circlepath";
        break;
    case PlatformPhase::Kind::running:
        k.showPhase = true;
        k.phaseText = "Online live \u00b7 " + std::to_string(a.status ? a.status->listenerTotal : 0) + " Handys";
        k.phaseSymbol = "dot.radiowaves.left.and.right";
        k.phaseTone = Tone::green;
        k.phaseBold = true;
        break;
    case PlatformPhase::Kind::disconnected: {
        // Whole seconds, rounded down and held at zero: now 107.9 and since 100.0 give 7, and a
        // since that lies ahead of now gives 0 instead of a negative count.
        const auto seconds = static_cast<long long>(std::max(0.0, std::floor(a.now - a.phase.since)));
        k.showPhase = true;
        k.phaseText = "Verbindung weg seit " + std::to_string(seconds) + " s \u2013 verbindet neu \u2026";
        k.phaseSymbol = "wifi.exclamationmark";
        k.phaseTone = Tone::orange;
        break;
    }
    case PlatformPhase::Kind::error:
        k.showPhase = true;
        k.phaseText = a.phase.text;
        k.phaseSymbol = "exclamationmark.triangle.fill";
        k.phaseTone = Tone::orange;
        break;
    }

    if (a.guard) {
        k.showWatchdog = true;
        k.watchdogText = a.guard->second;
        // The button to end the broadcast belongs to the box only while one is running; the
        // warning text shows either way.
        k.endWatchdog = a.active;
    }
    if (a.endBald) {
        k.showEndingSoon = true;
        // A known end time wins over the supplied text, and the general sentence is used when
        // neither is there.
        if (a.endBald->endTimeOfDay)
            k.endingSoonText = "Die geplante Sendung endet um " + *a.endBald->endTimeOfDay + ".";
        else if (a.endBald->text)
            k.endingSoonText = *a.endBald->text;
        else
            k.endingSoonText = "Die geplante Sendung endet gleich.";
        k.extend = a.endBald->extend;
    }

    if (a.active) {
        if (a.status && a.status->schedule) {
            const auto& plan = *a.status->schedule;
            // An extension replaces the planned end, so the row shows the time that now holds.
            // With neither end, or without a formatter, the row stops after the name.
            const std::optional<double> end = a.extendedUntil ? a.extendedUntil : plan.end;
            k.planRow = "Geplant: " + plan.name;
            if (end && timeOfDay) k.planRow += " \u00b7 bis " + timeOfDay(*end);
        }
    } else if (a.event) {
        k.showEvent = true;
        k.eventText = "Nächste Sendung: " + a.event->name + " \u00b7 " + a.event->startTimeOfDay + "\u2013" +
                      a.event->endTimeOfDay;
        k.autostart = a.scheduleAutostart;
    }

    if (a.active && a.status) {
        k.showLanguages = true;
        std::vector<std::string> rows;
        for (const auto& s : a.status->languages) rows.push_back(languageRow(s));
        k.languagesRow = cardConnected(rows, " \u00b7 ");
        k.languages = std::move(rows);
        k.hints = a.status->hints;
        if (a.status->seats && a.status->seats->allTaken()) {
            const auto& seats = *a.status->seats;
            std::vector<std::string> names;
            // Seats name languages by code. The name comes from the status list, and a code not
            // found there is shown in capitals, "fr" as "FR".
            for (const auto& code : seats.audioLanguages()) {
                auto it = std::find_if(a.status->languages.begin(), a.status->languages.end(),
                                       [&](const PlatformStatus::Language& s) { return s.code == code; });
                names.push_back(it != a.status->languages.end() ? it->name : cardUpper(code));
            }
            k.showSeats = true;
            k.seatsText = "Stimmen-Plätze belegt \u2013 Ton nur in: " + cardConnected(names, ", ") + ", sonst Text.";
            if (seats.onlyText >= 1) k.textOnlyRow = std::to_string(seats.onlyText) + " Zuhörer hören gerade nur Text.";
        }
    }

    k.gate = std::string(toString(a.gateMode));
    k.tempoMode = std::string(toString(a.tempo.mode));
    k.tempoReason = std::string(toString(a.tempo.baseTempo));
    k.speedUp = a.tempo.speedUp;

    // Keeps the last three sentences in order: with five, from is 2 and indexes 2 to 4 are taken.
    // The size check comes first because the subtraction is unsigned and would wrap for fewer than
    // three.
    const std::size_t from = a.lastSentences.size() > 3 ? a.lastSentences.size() - 3 : 0;
    for (std::size_t i = from; i < a.lastSentences.size(); ++i)
        k.sentences.push_back(cardUpper(a.lastSentences[i].language) + " \u00b7 " + a.lastSentences[i].text);

    if (a.listenersURL) {
        k.showLink = true;
        k.linkURL = *a.listenersURL;
        // The display text is preferred, then the host of the parsed address. If parsing fails,
        // linkText stays empty while linkURL still holds the full address.
        if (a.listenersDisplay) {
            k.linkText = *a.listenersDisplay;
        } else if (auto url = boost::urls::parse_absolute_uri(*a.listenersURL); url) {
            k.linkText = std::string(url->host());
        }
    }
    k.notice = a.notice.value_or("");

    if (!a.active) {
        // A running local session is named before a missing sign-in, so with both the user is told
        // to end the session first.
        k.startActive = !sessionLive && !signedOut;
        if (sessionLive)
            k.startReason = "Erst die lokale Sitzung beenden.";
        else if (signedOut)
            k.startReason = "Zuerst im Konto anmelden.";
    }
    return k;
}

std::string speakerEditor(const std::string& basis)
{
    std::string out = basis;
    // Adds a slash only if the base lacks one, so both spellings give the same address; the empty
    // check must come before back(), which is undefined on an empty string.
    if (out.empty() || out.back() != '/') out += '/';
    return out + "bereich/stimmen/sprecher";
}

} // namespace kelvane::PlatformCardTexts
