/*
 * Maps the sibling apps and their pairing phases to display strings, symbols, colours and tones,
 * and reduces raw input (hub words, HTTP statuses, reason texts, address lists) to the values the
 * connections pages show. The functions keep no state between calls; translated texts are looked
 * up through Qt at each call. A hub word and a direct answer take separate ways, offCouplingHub()
 * and offAnswer(), into the same phase enum, which text() and colour() then render. Own addresses
 * run from current() through order(), which compares names with kelvaneTextBefore().
 */
#include "app/connections/KelvaneConnection.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>

#include "core/text/Text.hpp"
#include "engine/online/OwnAddress.hpp"

namespace kelvane {

namespace {

// The German literals are the lookup keys, so Qt returns them unchanged when no translation is
// installed.
std::string connectionText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

std::string connectionLower(std::string text)
{
    // The unsigned char parameter matters: a UTF-8 byte above 127 passed as a negative int would
    // be undefined behaviour in std::tolower.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string_view KelvaneAppInfo::rawValue(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return "translation";
    case KelvaneApp::presenter: return "presenter";
    case KelvaneApp::show: return "show";
    case KelvaneApp::bridge: return "bridge";
    }
    // Only a value outside the four cases gets here. The switch has no default, so a compiler that
    // checks enum switches can point out a newly added case.
    return "translation";
}

std::optional<KelvaneApp> KelvaneAppInfo::fromRawValue(std::string_view raw)
{
    // Searches through rawValue(), so both directions share one table; a new app must also be in
    // allCases to be found.
    for (auto app : allCases)
        if (rawValue(app) == raw) return app;
    return std::nullopt;
}

std::string KelvaneAppInfo::name(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return connectionText("Übersetzung");
    case KelvaneApp::presenter: return "Presenter";
    case KelvaneApp::show: return "Show";
    case KelvaneApp::bridge: return "Bridge";
    }
    return "";
}

std::string KelvaneAppInfo::langName(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return "Kelvane Live Translation";
    case KelvaneApp::presenter: return "Kelvane Presenter";
    case KelvaneApp::show: return "Kelvane Show";
    case KelvaneApp::bridge: return "Kelvane Bridge";
    }
    return "";
}

std::string KelvaneAppInfo::symbol(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return "globe";
    case KelvaneApp::presenter: return "rectangle.on.rectangle";
    case KelvaneApp::show: return "light.beacon.max.fill";
    case KelvaneApp::bridge: return "metronome.fill";
    }
    return "globe";
}

std::string KelvaneAppInfo::colour(KelvaneApp app)
{
    // The system's blue, indigo, purple and teal.
    switch (app) {
    case KelvaneApp::translation: return "#007aff";
    case KelvaneApp::presenter: return "#5856d6";
    case KelvaneApp::show: return "#af52de";
    case KelvaneApp::bridge: return "#30b0c7";
    }
    return "#007aff";
}

std::optional<std::string> KelvaneAppInfo::extra(KelvaneApp app)
{
    if (app == KelvaneApp::translation) return connectionText("KI-Brain");
    return std::nullopt;
}

std::string KelvaneAppInfo::role(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation:
        return connectionText("Das KI-Brain: übersetzt die Predigt live, über sie laufen Übersetzung und KI-Stimmen.");
    case KelvaneApp::presenter: return connectionText("Folien, Bauchbinden und Liedtexte für Beamer und Livestream.");
    case KelvaneApp::show: return connectionText("Licht und Bühnenbild passend zum Ablauf.");
    case KelvaneApp::bridge: return connectionText("Holt Setlist, Lieder und Position aus MultiTracks Playback.");
    }
    return "";
}

std::string ConnectionPhaseTexts::text(KelvaneConnectionPhase z)
{
    using Z = KelvaneConnectionPhase;
    switch (z) {
    case Z::connected: return connectionText("verbunden");
    case Z::passwordWrong: return connectionText("Passwort stimmt nicht");
    case Z::notReachable: return connectionText("nicht erreichbar");
    case Z::becomesChecked: return connectionText("wird geprüft …");
    case Z::notFound: return connectionText("nicht gefunden");
    }
    return "";
}

Tone ConnectionPhaseTexts::colour(KelvaneConnectionPhase z)
{
    using Z = KelvaneConnectionPhase;
    switch (z) {
    case Z::connected: return Tone::green;
    case Z::passwordWrong: return Tone::red;
    case Z::notReachable: return Tone::orange;
    // Both share grey, so only text() tells them apart.
    case Z::becomesChecked:
    case Z::notFound: return Tone::grey;
    }
    return Tone::grey;
}

KelvaneConnectionPhase ConnectionPhaseTexts::offCouplingHub(std::string_view word)
{
    using Z = KelvaneConnectionPhase;
    if (word == "gekoppelt" || word == "verbunden") return Z::connected;
    if (word == "passwort_falsch") return Z::passwordWrong;
    if (word == "nicht_erreichbar") return Z::notReachable;
    if (word == "weg") return Z::notFound;
    // Any word not listed above, the empty one included, counts as still being checked and so
    // shows neither as connected nor as failed.
    return Z::becomesChecked;
}

KelvaneConnectionPhase ConnectionPhaseTexts::offAnswer(std::optional<int> status, std::optional<bool> proofValid)
{
    using Z = KelvaneConnectionPhase;
    if (!status) return Z::notReachable;
    // The comparison holds only when proofValid contains false: status 200 with false gives
    // passwordWrong, while 200 with true or with no value gives connected.
    if (*status >= 200 && *status <= 299) return proofValid == false ? Z::passwordWrong : Z::connected;
    if (*status == 401 || *status == 403) return Z::passwordWrong;
    // Also covers siblings that did answer, for example with 404 or 500; detail() then gives the
    // 404 its own explanation.
    return Z::notReachable;
}

std::optional<std::string> ConnectionPhaseTexts::detail(std::optional<int> status,
                                                        const std::optional<std::string>& reason)
{
    if (!status) return reason;
    if (*status == 401 || *status == 403) {
        // The refusal's German wording picks the explanation, with the clock tested before the
        // password. "Kein Passwort" becomes "kein passwort" and matches the second test; an absent
        // reason is searched as empty text and ends at the different-password sentence.
        const auto lowered = connectionLower(reason.value_or(""));
        if (lowered.find("uhr") != std::string::npos || lowered.find("zeitstempel") != std::string::npos)
            return connectionText("Uhrzeit der Computer weicht ab (mehr als 1 Minute)");
        if (lowered.find("kein") != std::string::npos && lowered.find("passwort") != std::string::npos)
            return connectionText("Dort ist noch kein Passwort eingetragen");
        return connectionText("Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen");
    }
    if (*status == 404) return connectionText("Ältere Version ohne Kopplung – bitte aktualisieren");
    return reason;
}

bool kelvaneTextBefore(std::string_view a, std::string_view b)
{
    // UTF-8's byte order is the order of the scalar values it encodes.
    if (text::isNFC(a) && text::isNFC(b)) return a < b;
    // Reached when at least one text is not composed. Composing both makes "e" plus a combining
    // accent equal to the single "é", so neither sorts before the other.
    return text::nfc(a) < text::nfc(b);
}

std::vector<KelvaneNetAddress> KelvaneNetAddress::current()
{
    const auto own = OwnAddress::current();
    std::vector<KelvaneNetAddress> out;
    // The interface fills both networkInterface and name; KelvaneConnectionsModel::netState() puts
    // the label into name instead.
    for (const auto& a : own) out.push_back({a.interface, a.interface, a.ip});
    // OwnAddress puts the default route's interface first, which is what en0 is on a Mac.
    const std::string precedence = own.empty() ? std::string() : own.front().interface;
    return order(std::move(out), precedence);
}

std::vector<KelvaneNetAddress> KelvaneNetAddress::order(std::vector<KelvaneNetAddress> addresses,
                                                        std::string_view precedence)
{
    // With precedence "en0", the input en5, en0 (first), bridge0, en0 (second) becomes en0
    // (first), en0 (second), bridge0, en5.
    std::stable_sort(addresses.begin(), addresses.end(), [precedence](const auto& a, const auto& b) {
        const bool aBefore = a.networkInterface == precedence;
        const bool bBefore = b.networkInterface == precedence;
        if (aBefore != bBefore) return aBefore;
        if (aBefore) return false;
        return kelvaneTextBefore(a.networkInterface, b.networkInterface);
    });
    return addresses;
}

// Rates by the presence of an address alone, so warning and unknown do not come from here.
KelvaneNetState KelvaneNetState::simple(std::vector<KelvaneNetAddress> addresses)
{
    if (addresses.empty()) return {{}, Score::error, connectionText("Kein Netzwerk – Kabel oder WLAN prüfen.")};
    return {std::move(addresses), Score::ok,
            connectionText("Alle Kelvane-Apps müssen im selben Netz sein (Produktionsnetz, nicht Gäste-WLAN).")};
}

} // namespace kelvane
