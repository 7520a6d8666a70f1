#pragma once

// The connections pages' vocabulary: the sibling apps of the maker's family with their names,
// symbols, colours and roles; the pairing state of one of them as the operator sees it, with the
// rules that turn the hub's words and a sibling's answers into it; the brand; this computer's
// addresses and their rating.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/status/LiveTexte.hpp"

namespace kelvane {

// In their order of display.
enum class KelvaneApp { translation, presenter, show, bridge };

struct KelvaneAppInfo {
    static constexpr std::array<KelvaneApp, 4> allCases{KelvaneApp::translation, KelvaneApp::presenter,
                                                        KelvaneApp::show, KelvaneApp::bridge};
    static std::string_view rawValue(KelvaneApp app);
    // Exactly the four raw values, case-sensitive.
    static std::optional<KelvaneApp> fromRawValue(std::string_view raw);
    static std::string name(KelvaneApp app);
    static std::string langName(KelvaneApp app);
    static std::string symbol(KelvaneApp app);
    // "#rrggbb".
    static std::string farbe(KelvaneApp app);
    static std::optional<std::string> zusatz(KelvaneApp app);
    static std::string rolle(KelvaneApp app);
};

// The order of the cases is the apps group's order of rows.
enum class KelvaneVerbindungsZustand { verbunden, passwortFalsch, nichtErreichbar, wirdGeprueft, nichtGefunden };

namespace Verbindungszustand {
std::string text(KelvaneVerbindungsZustand z);
Farbton farbe(KelvaneVerbindungsZustand z);
// From the hub's state word, compared exactly.
KelvaneVerbindungsZustand ausZentrale(std::string_view wort);
// From a sibling's answer to the pairing request: no status is no answer.
KelvaneVerbindungsZustand ausAntwort(std::optional<int> status, std::optional<bool> beweisGueltig);
// The explanation under a failed row.
std::optional<std::string> detail(std::optional<int> status, const std::optional<std::string>& grund);
} // namespace Verbindungszustand

struct KelvaneMarke {
    std::optional<std::string> name;
    std::optional<std::string> zusatz;
    std::optional<std::string> rolle;
    // Part of the maker's family: the texts name it and the assistant draws the diagram.
    bool verbund = true;
    // The family's brand: nothing replaced.
    static KelvaneMarke kelvane() { return {}; }
    bool operator==(const KelvaneMarke&) const = default;
};

struct KelvaneNetzAdresse {
    std::string schnittstelle;
    std::string name;
    std::string ip;
    std::string id() const { return schnittstelle + ip; }
    bool operator==(const KelvaneNetzAdresse&) const = default;

    // This computer's usable IPv4 addresses (OwnAddress's choice) in the order of ordnen(), with
    // the default route's interface as the one that leads.
    static std::vector<KelvaneNetzAdresse> aktuell();
    // A stable sort by interface name alone: `vorrang` first (the Mac's "en0"; here the default
    // route's interface), then the names in kelvaneTextVor order; one interface's addresses keep
    // the order in which they were found.
    static std::vector<KelvaneNetzAdresse> ordnen(std::vector<KelvaneNetzAdresse> adressen,
                                                  std::string_view vorrang = "en0");
};

// The order of names in the connections lists: Unicode scalar values after canonical
// composition, case-sensitive and the same in every locale, so digits come before capitals and
// capitals before small letters, and a text before every longer one that begins with it.
bool kelvaneTextVor(std::string_view a, std::string_view b);

struct KelvaneNetzStand {
    enum class Bewertung { ok, warnung, fehler, unbekannt };
    std::vector<KelvaneNetzAdresse> adressen;
    Bewertung bewertung = Bewertung::unbekannt;
    std::string text;
    bool operator==(const KelvaneNetzStand&) const = default;

    // ok with the same-network sentence, or fehler without an address.
    static KelvaneNetzStand einfach(std::vector<KelvaneNetzAdresse> adressen);
};

} // namespace kelvane
