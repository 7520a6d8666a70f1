#pragma once

// What the connections groups and the setup assistant show, decided from the connections
// model: the password rule and status line, an app row's lines and badge, a service row's
// state and controls, the assistant's steps, navigation, headings and summary. Pure functions,
// so the views bind to finished texts and the tests read the decisions as tables.

#include <optional>
#include <string>
#include <vector>

#include "app/connections/KelvaneConnectionsModel.hpp"

namespace kelvane::ConnectionsTexts {

// 6 to 200 user-perceived characters once blanks at both ends are gone.
bool passwordFits(const std::string& typed);
struct Status {
    std::string text;
    Tone tone = Tone::secondary;
    // A symbol before the text; none for the plain words.
    std::string symbol;
    bool operator==(const Status&) const = default;
};
Status passwordStatus(const std::optional<std::string>& error, bool saved, bool passwordProblem, bool passwordSet);
std::string passwordPlaceholder(bool passwordSet);
std::string passwordFooter(bool family);

struct AppRow {
    std::string id;
    std::string name;
    std::optional<std::string> extra;
    std::string symbol;
    std::string colour;
    // Device and address joined by " · ", " · von Hand" after a hand-entered one; empty: none.
    std::string addressLine;
    // Only for an unreachable app or a wrong password.
    std::optional<std::string> detailLine;
    std::string brand;
    Tone brandTone = Tone::grey;
    bool emphasised = false;
    std::string tooltip;
    KelvaneApp app = KelvaneApp::presenter;
    bool operator==(const AppRow&) const = default;
};
AppRow appRow(const KelvaneConnectedApp& a);
std::string appsFooter(bool passwordSet);

// At least 8 characters once trimmed.
bool keyFits(const std::string& typed);
std::string trimmed(const std::string& text);
struct ServiceRow {
    std::string title;
    // "marke" (badge), "laeuft" (progress).
    std::string phaseKind;
    std::string brand;
    Tone brandTone = Tone::grey;
    bool emphasised = false;
    std::string tooltip;
    bool test = false;
    bool changeButton = false;
    bool editor = false;
    std::string linkText;
    bool operator==(const ServiceRow&) const = default;
};
ServiceRow serviceRow(const KelvaneService& d, bool change);

// The setup assistant.
enum class Step { welcome, network, password, apps, own, done };
std::string title(Step s);
std::optional<Step> stepOff(int raw);
// Every step, but "apps" only while sibling apps are shown.
std::vector<Step> visibleSteps(bool appsShown);
// The target of one step forward (+1) or back (-1); none outside the steps.
std::optional<Step> next(Step now, int direction, bool appsShown);
// "Schritt 3 von 6: Passwort, aktuell".
std::string stepAccess(Step s, bool current);
struct Head {
    std::string title;
    std::string text;
    bool operator==(const Head&) const = default;
};
Head head(Step s, const KelvaneConnectionsModel& m, const std::string& ownTitle, const std::string& ownText);
struct Point {
    std::string title;
    bool ok = false;
    std::string text;
    bool operator==(const Point&) const = default;
};
std::vector<Point> summary(const KelvaneConnectionsModel& m, const std::vector<Point>& fromHost = {});
// "--einrichtung-schritt N" (1 to 6) gives step N − 1, else welcome.
Step startStep(const std::vector<std::string>& arguments);

} // namespace kelvane::ConnectionsTexts
