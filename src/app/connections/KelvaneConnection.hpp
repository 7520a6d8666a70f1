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

#include "app/base/LiveTexts.hpp"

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
    static std::string colour(KelvaneApp app);
    static std::optional<std::string> extra(KelvaneApp app);
    static std::string role(KelvaneApp app);
};

// The order of the cases is the apps group's order of rows.
enum class KelvaneConnectionPhase { connected, passwordWrong, notReachable, becomesChecked, notFound };

namespace ConnectionPhaseTexts {
std::string text(KelvaneConnectionPhase z);
Tone colour(KelvaneConnectionPhase z);
// From the hub's state word, compared exactly.
KelvaneConnectionPhase offCouplingHub(std::string_view word);
// From a sibling's answer to the pairing request: no status is no answer.
KelvaneConnectionPhase offAnswer(std::optional<int> status, std::optional<bool> proofValid);
// The explanation under a failed row.
std::optional<std::string> detail(std::optional<int> status, const std::optional<std::string>& reason);
} // namespace ConnectionPhaseTexts

struct KelvaneBrand {
    std::optional<std::string> name;
    std::optional<std::string> extra;
    std::optional<std::string> role;
    // Part of the maker's family: the texts name it and the assistant draws the diagram.
    bool family = true;
    // The family's brand: nothing replaced.
    static KelvaneBrand kelvane() { return {}; }
    bool operator==(const KelvaneBrand&) const = default;
};

struct KelvaneNetAddress {
    std::string networkInterface;
    std::string name;
    std::string ip;
    std::string id() const { return networkInterface + ip; }
    bool operator==(const KelvaneNetAddress&) const = default;

    // This computer's usable IPv4 addresses (OwnAddress's choice) in the order of order(), with
    // the default route's interface as the one that leads.
    static std::vector<KelvaneNetAddress> current();
    // A stable sort by interface name alone: `precedence` first (the Mac's "en0"; here the default
    // route's interface), then the names in kelvaneTextBefore order; one interface's addresses keep
    // the order in which they were found.
    static std::vector<KelvaneNetAddress> order(std::vector<KelvaneNetAddress> addresses,
                                                std::string_view precedence = "en0");
};

// The order of names in the connections lists: Unicode scalar values after canonical
// composition, case-sensitive and the same in every locale, so digits come before capitals and
// capitals before small letters, and a text before every longer one that begins with it.
bool kelvaneTextBefore(std::string_view a, std::string_view b);

struct KelvaneNetState {
    enum class Score { ok, warning, error, unknown };
    std::vector<KelvaneNetAddress> addresses;
    Score score = Score::unknown;
    std::string text;
    bool operator==(const KelvaneNetState&) const = default;

    // ok with the same-network sentence, or error without an address.
    static KelvaneNetState simple(std::vector<KelvaneNetAddress> addresses);
};

} // namespace kelvane
