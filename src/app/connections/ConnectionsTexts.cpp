/*
 * Turns the state of the connections model into the words, tones and flags that the groups and the
 * setup assistant show. Nothing is remembered between calls, so a caller asks again after the
 * model or the app language changes. Fixed sentences are translated one by one, while texts joined
 * from parts are built in German first and then worded as a whole. The assistant's functions treat
 * the steps as the numbers 0 to 5 in enum order, so their literal bounds and that order have to
 * change together.
 */
#include "app/connections/ConnectionsTexts.hpp"

#include <QCoreApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <charconv>
#include <set>

#include "app/base/AppShell.hpp"
#include "app/base/UiText.hpp"

namespace kelvane::ConnectionsTexts {

namespace {

// The German text is itself the lookup key, and Qt returns it unchanged when no translation is
// loaded. An edited sentence therefore needs its translation entry renewed.
std::string textsText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// A text composed in German, worded as a whole by its pattern.
std::string textsWhole(const std::string& german) { return uiText(german).toStdString(); }

// Returns the German word untranslated, only marked for extraction. title() translates it, whereas
// stepAccess() needs the German one to build a German sentence that is translated as a whole.
const char* titleGerman(Step s)
{
    switch (s) {
    case Step::welcome: return QT_TRANSLATE_NOOP("Kelvane", "Willkommen");
    case Step::network: return QT_TRANSLATE_NOOP("Kelvane", "Netzwerk");
    case Step::password: return QT_TRANSLATE_NOOP("Kelvane", "Passwort");
    case Step::apps: return QT_TRANSLATE_NOOP("Kelvane", "Apps finden");
    case Step::own: return QT_TRANSLATE_NOOP("Kelvane", "Diese App");
    case Step::done: return QT_TRANSLATE_NOOP("Kelvane", "Fertig");
    }
    return "";
}

// Counts grapheme clusters, so an "e" followed by a combining accent is one character, where a
// byte or UTF-16 count would give more. The finder starts before the first cluster and each
// boundary it reaches closes one; empty text gives 0.
int textsCharacters(const std::string& text)
{
    const QString s = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

} // namespace

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

bool passwordFits(const std::string& typed)
{
    // Trimming affects only the count, the typed text stays as it is. " abcde " counts 5 and is
    // refused, "abc de" counts 6 and fits because inner blanks stay.
    const int n = textsCharacters(trimmed(typed));
    return n >= 6 && n <= 200;
}

// The order of the checks is the priority: a failed save hides everything else, and a fresh
// "Gespeichert" shows even while an app still reports a wrong password. Without a symbol the line
// is one of the two plain words for set and not set.
Status passwordStatus(const std::optional<std::string>& error, bool saved, bool passwordProblem, bool passwordSet)
{
    if (error) return {*error, Tone::orange, "exclamationmark.triangle.fill"};
    if (saved) return {textsText("Gespeichert"), Tone::green, "checkmark.circle.fill"};
    if (passwordProblem)
        return {textsText("Eine App meldet „Passwort stimmt nicht“ – dort oder hier neu eintragen."), Tone::red,
                "exclamationmark.circle.fill"};
    if (passwordSet) return {textsText("eingetragen"), Tone::green, ""};
    return {textsText("noch nicht eingetragen"), Tone::orange, ""};
}

std::string passwordPlaceholder(bool passwordSet)
{
    return passwordSet ? textsText("eingetragen – zum Ändern neu eingeben") : textsText("mindestens 6 Zeichen");
}

std::string passwordFooter(bool family)
{
    return family
               ? textsText(
                     "In allen Kelvane-Apps dasselbe Passwort eintragen. Es bleibt im Schlüsselbund (Secret Service) "
                     "dieses Computers.")
               : textsText("In allen verbundenen Apps dasselbe Passwort eintragen. Es bleibt im Schlüsselbund (Secret "
                           "Service) "
                           "dieses Computers.");
}

AppRow appRow(const KelvaneConnectedApp& a)
{
    using Z = KelvaneConnectionPhase;
    AppRow z;
    z.id = a.id();
    z.app = a.app;
    z.name = KelvaneAppInfo::name(a.app);
    z.extra = KelvaneAppInfo::extra(a.app);
    z.symbol = KelvaneAppInfo::symbol(a.app);
    z.colour = KelvaneAppInfo::colour(a.app);
    std::vector<std::string> parts;
    if (a.device) parts.push_back(*a.device);
    // The hand-entered mark belongs to the address and is added before joining: device "Studio"
    // with address "A" gives "Studio · A · von Hand".
    if (a.address) parts.push_back(*a.address + (a.fromHand ? " · von Hand" : ""));
    for (const auto& t : parts) z.addressLine += (z.addressLine.empty() ? "" : " · ") + t;
    // Only a line carrying the words "von Hand" has something to translate; a bare device name or
    // address is left untouched.
    if (a.address && a.fromHand) z.addressLine = textsWhole(z.addressLine);
    // In other phases the detail does not get a line of its own, but the tooltip below still
    // carries it.
    if (a.detail && (a.phase == Z::notReachable || a.phase == Z::passwordWrong)) z.detailLine = a.detail;
    z.brand = ConnectionPhaseTexts::text(a.phase);
    z.brandTone = ConnectionPhaseTexts::colour(a.phase);
    z.emphasised = a.phase == Z::connected || a.phase == Z::passwordWrong;
    // Falls back to the badge text, so the badge has to be set before this line.
    z.tooltip = a.detail ? *a.detail : z.brand;
    return z;
}

std::string appsFooter(bool passwordSet)
{
    return passwordSet ? textsText("Adresse von Hand (…) nur, wenn eine App nicht von selbst gefunden wird.")
                       : textsText("Erst das gemeinsame Passwort eintragen – dann verbinden sich die Apps von "
                                   "selbst.");
}

bool keyFits(const std::string& typed) { return textsCharacters(trimmed(typed)) >= 8; }

ServiceRow serviceRow(const KelvaneService& d, bool change)
{
    using T = KelvaneServiceTest::Kind;
    ServiceRow z;
    z.title = d.name + " · " + d.purpose;
    // While a test runs the row shows progress, and the badge fields keep their empty defaults.
    z.phaseKind = d.test.art == T::running ? "laeuft" : "marke";
    switch (d.test.art) {
    case T::ok:
        z.brand = d.test.text;
        z.brandTone = Tone::green;
        z.emphasised = true;
        break;
    case T::error:
        z.brand = d.test.text;
        z.brandTone = Tone::red;
        z.emphasised = true;
        z.tooltip = d.test.text;
        break;
    case T::running: break;
    case T::never:
        z.brand = d.isSet ? textsText("hinterlegt") : textsText("fehlt");
        z.brandTone = d.isSet ? Tone::grey : Tone::orange;
        break;
    }
    z.test = d.isSet;
    // The button and the editor exclude each other. A stored key shows the button until `change`
    // is true, then the editor; a missing key shows the editor at once; a key that is not
    // changeable gets neither.
    z.changeButton = d.isSet && d.changeable && !change;
    z.editor = d.changeable && (!d.isSet || change);
    if (d.link) {
        // Shortens the link to its host by cutting at the first of / ? # or :, so "a.b:80/c" after
        // the scheme becomes "a.b". A link without a scheme, or with nothing before the cut, is
        // shown in full.
        auto scheme = d.link->find("://");
        std::string host = *d.link;
        if (scheme != std::string::npos) {
            host = d.link->substr(scheme + 3);
            host = host.substr(0, host.find_first_of("/?#:"));
        }
        z.linkText = textsWhole("Schlüssel holen: " + (host.empty() ? *d.link : host));
    }
    return z;
}

std::string title(Step s) { return textsText(titleGerman(s)); }

std::optional<Step> stepOff(int raw)
{
    // Checked before the cast, so that no value outside the enum reaches the switches over Step.
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<Step>(raw);
}

std::vector<Step> visibleSteps(bool appsShown)
{
    std::vector<Step> out;
    // 3 is Step::apps, the one step that can be hidden.
    for (int i = 0; i <= 5; ++i)
        if (i != 3 || appsShown) out.push_back(static_cast<Step>(i));
    return out;
}

// A hidden apps step is jumped over in the direction of travel: from password (2) forward, 3
// becomes 4, and from own (4) back, 3 becomes 2. Back from welcome or forward from done gives
// none.
std::optional<Step> next(Step now, int direction, bool appsShown)
{
    int target = static_cast<int>(now) + direction;
    if (!stepOff(target)) return std::nullopt;
    if (target == 3 && !appsShown) target = 3 + direction;
    return stepOff(target);
}

// The number is the step's fixed place among six, also when apps is hidden: own then still reads
// "Schritt 5 von 6", right after step 3.
std::string stepAccess(Step s, bool current)
{
    return textsWhole("Schritt " + std::to_string(static_cast<int>(s) + 1) + " von 6: " + titleGerman(s) +
                      (current ? ", aktuell" : ""));
}

Head head(Step s, const KelvaneConnectionsModel& m, const std::string& ownTitle, const std::string& ownText)
{
    const bool family = m.brand.family;
    switch (s) {
    case Step::welcome:
        // A role given by the brand takes precedence over the one known for the app itself.
        return {m.ownName(),
                (m.brand.role ? *m.brand.role : KelvaneAppInfo::role(m.ownApp)) + " " +
                    (family
                         ? textsText("Die vier Kelvane-Apps arbeiten zusammen – in drei Minuten ist alles verbunden.")
                         : textsText("In drei Minuten ist alles eingerichtet."))};
    case Step::network:
        return {textsText("Bin ich im richtigen Netz?"),
                family ? textsText("Alle Kelvane-Apps müssen im selben Netz sein – im Produktionsnetz, nicht im "
                                   "Gäste-WLAN.")
                       : textsText("Dieser Computer und alle verbundenen Apps müssen im selben Netz sein – im "
                                   "Produktionsnetz, nicht im Gäste-WLAN.")};
    case Step::password:
        return {textsText("Gemeinsames Passwort"),
                family ? textsText("Ein Passwort für alle Kelvane-Apps. Wer es hat, ist verbunden – auch nach einem "
                                   "IP-Wechsel.")
                       : textsText("Ein Passwort für alle verbundenen Apps. Wer es hat, ist verbunden – auch nach "
                                   "einem IP-Wechsel.")};
    case Step::apps:
        return {textsText("Andere Apps finden"),
                textsText("Die Apps finden sich im selben Netz von selbst. Die Liste aktualisiert sich laufend.")};
    case Step::own: return {ownTitle, ownText};
    case Step::done:
        return {textsText("Fertig"),
                textsText("Alles Wichtige auf einen Blick. Später jederzeit unter Einstellungen › Verbindungen.")};
    }
    return {};
}

std::vector<Point> summary(const KelvaneConnectionsModel& m, const std::vector<Point>& fromHost)
{
    using B = KelvaneNetState::Score;
    std::vector<Point> out;
    const auto& net = m.net();
    // A network not yet judged counts as fine here; only the first address is named.
    out.push_back(
        {textsText("Netzwerk"), net.score == B::ok || net.score == B::unknown,
         net.addresses.empty() ? textsText("keine Adresse") : net.addresses[0].name + " · " + net.addresses[0].ip});
    out.push_back({textsText("Gemeinsames Passwort"), m.passwordSet() && !m.passwordProblem(),
                   !m.passwordSet()      ? textsText("noch nicht eingetragen")
                   : m.passwordProblem() ? textsText("eine App meldet „Passwort stimmt nicht“")
                                         : textsText("eingetragen")});
    // Without sibling apps the whole point is left out instead of being shown as not fulfilled.
    if (!m.shownApps.empty()) {
        std::vector<std::string> names;
        // Two devices running the same app give its name once; the set only detects repeats, while
        // the vector keeps the model's order.
        std::set<std::string> seen;
        for (const auto& a : m.apps())
            if (a.phase == KelvaneConnectionPhase::connected) {
                auto n = KelvaneAppInfo::name(a.app);
                if (seen.insert(n).second) names.push_back(n);
            }
        std::string text;
        for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
        out.push_back({textsText("Verbundene Apps"), !names.empty(),
                       names.empty() ? textsText("noch keine – später erneut prüfen") : text});
    }
    using T = KelvaneServiceTest::Kind;
    // Only a finished test decides by its result. An untested key, or one whose test is still
    // running, counts as fulfilled as soon as it is stored.
    for (const auto& d : m.services()) {
        if (d.test.art == T::ok)
            out.push_back({d.name, true, d.test.text});
        else if (d.test.art == T::error)
            out.push_back({d.name, false, d.test.text});
        else
            out.push_back({d.name, d.isSet, d.isSet ? textsText("hinterlegt") : textsText("fehlt")});
    }
    if (const auto& c = m.claude()) out.push_back({textsText("Claude & MCP"), c->connected, c->text});
    out.insert(out.end(), fromHost.begin(), fromHost.end());
    return out;
}

Step startStep(const std::vector<std::string>& arguments)
{
    if (auto value = commandLineValue(arguments, "--einrichtung-schritt")) {
        // A whole decimal number within 64 bits, with an optional sign ("+3" is step 3).
        std::string_view text = *value;
        // std::from_chars accepts a minus sign but no plus, so one plus is removed first; a second
        // one, as in "++3", makes the value invalid.
        if (text.starts_with('+')) text.remove_prefix(1);
        std::int64_t n = 0;
        const char* end = text.data() + text.size();
        auto [at, error] = std::from_chars(text.data(), end, n);
        // Parsing has to end at the last character, otherwise "3x" would pass as 3. A number too
        // large for 64 bits sets the error.
        const bool whole = !text.empty() && text.front() != '+' && error == std::errc() && at == end;
        // The command line counts from 1 and the enum from 0: "3" opens password (2). 0, 7 or a
        // negative number falls through to welcome.
        if (whole && n >= 1 && n <= 6) return static_cast<Step>(n - 1);
    }
    return Step::welcome;
}

} // namespace kelvane::ConnectionsTexts
