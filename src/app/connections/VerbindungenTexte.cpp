#include "app/connections/VerbindungenTexte.hpp"

#include <QCoreApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <charconv>
#include <set>

#include "app/shell/AppShell.hpp"
#include "app/shell/UiText.hpp"

namespace kelvane::VerbindungenTexte {

namespace {

std::string texteText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// A text composed in German, worded as a whole by its pattern.
std::string texteGanz(const std::string& german) { return uiText(german).toStdString(); }

const char* titelDeutsch(Schritt s)
{
    switch (s) {
    case Schritt::willkommen: return QT_TRANSLATE_NOOP("Kelvane", "Willkommen");
    case Schritt::netzwerk: return QT_TRANSLATE_NOOP("Kelvane", "Netzwerk");
    case Schritt::passwort: return QT_TRANSLATE_NOOP("Kelvane", "Passwort");
    case Schritt::apps: return QT_TRANSLATE_NOOP("Kelvane", "Apps finden");
    case Schritt::eigenes: return QT_TRANSLATE_NOOP("Kelvane", "Diese App");
    case Schritt::fertig: return QT_TRANSLATE_NOOP("Kelvane", "Fertig");
    }
    return "";
}

int texteZeichen(const std::string& text)
{
    const QString s = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (finder.toNextBoundary() != -1) ++n;
    return n;
}

} // namespace

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

bool passwortPasst(const std::string& eingabe)
{
    const int n = texteZeichen(trimmed(eingabe));
    return n >= 6 && n <= 200;
}

Status passwortStatus(const std::optional<std::string>& fehler, bool gespeichert, bool passwortProblem,
                      bool passwortGesetzt)
{
    if (fehler) return {*fehler, Farbton::orange, "exclamationmark.triangle.fill"};
    if (gespeichert) return {texteText("Gespeichert"), Farbton::green, "checkmark.circle.fill"};
    if (passwortProblem)
        return {texteText("Eine App meldet „Passwort stimmt nicht“ – dort oder hier neu eintragen."), Farbton::red,
                "exclamationmark.circle.fill"};
    if (passwortGesetzt) return {texteText("eingetragen"), Farbton::green, ""};
    return {texteText("noch nicht eingetragen"), Farbton::orange, ""};
}

std::string passwortPlatzhalter(bool passwortGesetzt)
{
    return passwortGesetzt ? texteText("eingetragen – zum Ändern neu eingeben") : texteText("mindestens 6 Zeichen");
}

std::string passwortFuss(bool verbund)
{
    return verbund
               ? texteText(
                     "In allen Kelvane-Apps dasselbe Passwort eintragen. Es bleibt im Schlüsselbund (Secret Service) "
                     "dieses Computers.")
               : texteText("In allen verbundenen Apps dasselbe Passwort eintragen. Es bleibt im Schlüsselbund (Secret "
                           "Service) "
                           "dieses Computers.");
}

AppZeile appZeile(const KelvaneVerbundeneApp& a)
{
    using Z = KelvaneVerbindungsZustand;
    AppZeile z;
    z.id = a.id();
    z.app = a.app;
    z.name = KelvaneAppInfo::name(a.app);
    z.zusatz = KelvaneAppInfo::zusatz(a.app);
    z.symbol = KelvaneAppInfo::symbol(a.app);
    z.farbe = KelvaneAppInfo::farbe(a.app);
    std::vector<std::string> teile;
    if (a.geraet) teile.push_back(*a.geraet);
    if (a.adresse) teile.push_back(*a.adresse + (a.vonHand ? " · von Hand" : ""));
    for (const auto& t : teile) z.adresszeile += (z.adresszeile.empty() ? "" : " · ") + t;
    if (a.adresse && a.vonHand) z.adresszeile = texteGanz(z.adresszeile);
    if (a.detail && (a.zustand == Z::nichtErreichbar || a.zustand == Z::passwortFalsch)) z.detailzeile = a.detail;
    z.marke = Verbindungszustand::text(a.zustand);
    z.markeFarbton = Verbindungszustand::farbe(a.zustand);
    z.betont = a.zustand == Z::verbunden || a.zustand == Z::passwortFalsch;
    z.tooltip = a.detail ? *a.detail : z.marke;
    return z;
}

std::string appsFuss(bool passwortGesetzt)
{
    return passwortGesetzt ? texteText("Adresse von Hand (…) nur, wenn eine App nicht von selbst gefunden wird.")
                           : texteText("Erst das gemeinsame Passwort eintragen – dann verbinden sich die Apps von "
                                       "selbst.");
}

bool schluesselPasst(const std::string& eingabe) { return texteZeichen(trimmed(eingabe)) >= 8; }

DienstZeile dienstZeile(const KelvaneDienst& d, bool aendern)
{
    using T = KelvaneDienstTest::Art;
    DienstZeile z;
    z.titel = d.name + " · " + d.zweck;
    z.zustandArt = d.test.art == T::laeuft ? "laeuft" : "marke";
    switch (d.test.art) {
    case T::ok:
        z.marke = d.test.text;
        z.markeFarbton = Farbton::green;
        z.betont = true;
        break;
    case T::fehler:
        z.marke = d.test.text;
        z.markeFarbton = Farbton::red;
        z.betont = true;
        z.tooltip = d.test.text;
        break;
    case T::laeuft: break;
    case T::nie:
        z.marke = d.gesetzt ? texteText("hinterlegt") : texteText("fehlt");
        z.markeFarbton = d.gesetzt ? Farbton::grey : Farbton::orange;
        break;
    }
    z.testen = d.gesetzt;
    z.aendernKnopf = d.gesetzt && d.aenderbar && !aendern;
    z.editor = d.aenderbar && (!d.gesetzt || aendern);
    if (d.link) {
        auto scheme = d.link->find("://");
        std::string host = *d.link;
        if (scheme != std::string::npos) {
            host = d.link->substr(scheme + 3);
            host = host.substr(0, host.find_first_of("/?#:"));
        }
        z.linkText = texteGanz("Schlüssel holen: " + (host.empty() ? *d.link : host));
    }
    return z;
}

std::string titel(Schritt s) { return texteText(titelDeutsch(s)); }

std::optional<Schritt> schrittAus(int raw)
{
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<Schritt>(raw);
}

std::vector<Schritt> sichtbareSchritte(bool appsGezeigt)
{
    std::vector<Schritt> out;
    for (int i = 0; i <= 5; ++i)
        if (i != 3 || appsGezeigt) out.push_back(static_cast<Schritt>(i));
    return out;
}

std::optional<Schritt> weiter(Schritt jetzt, int richtung, bool appsGezeigt)
{
    int ziel = static_cast<int>(jetzt) + richtung;
    if (!schrittAus(ziel)) return std::nullopt;
    if (ziel == 3 && !appsGezeigt) ziel = 3 + richtung;
    return schrittAus(ziel);
}

std::string schrittZugang(Schritt s, bool aktuell)
{
    return texteGanz("Schritt " + std::to_string(static_cast<int>(s) + 1) + " von 6: " + titelDeutsch(s) +
                     (aktuell ? ", aktuell" : ""));
}

Kopf kopf(Schritt s, const KelvaneVerbindungenModell& m, const std::string& eigenerTitel,
          const std::string& eigenerText)
{
    const bool verbund = m.marke.verbund;
    switch (s) {
    case Schritt::willkommen:
        return {m.eigenerName(),
                (m.marke.rolle ? *m.marke.rolle : KelvaneAppInfo::rolle(m.eigeneApp)) + " " +
                    (verbund
                         ? texteText("Die vier Kelvane-Apps arbeiten zusammen – in drei Minuten ist alles verbunden.")
                         : texteText("In drei Minuten ist alles eingerichtet."))};
    case Schritt::netzwerk:
        return {texteText("Bin ich im richtigen Netz?"),
                verbund ? texteText("Alle Kelvane-Apps müssen im selben Netz sein – im Produktionsnetz, nicht im "
                                    "Gäste-WLAN.")
                        : texteText("Dieser Computer und alle verbundenen Apps müssen im selben Netz sein – im "
                                    "Produktionsnetz, nicht im Gäste-WLAN.")};
    case Schritt::passwort:
        return {texteText("Gemeinsames Passwort"),
                verbund ? texteText("Ein Passwort für alle Kelvane-Apps. Wer es hat, ist verbunden – auch nach einem "
                                    "IP-Wechsel.")
                        : texteText("Ein Passwort für alle verbundenen Apps. Wer es hat, ist verbunden – auch nach "
                                    "einem IP-Wechsel.")};
    case Schritt::apps:
        return {texteText("Andere Apps finden"),
                texteText("Die Apps finden sich im selben Netz von selbst. Die Liste aktualisiert sich laufend.")};
    case Schritt::eigenes: return {eigenerTitel, eigenerText};
    case Schritt::fertig:
        return {texteText("Fertig"),
                texteText("Alles Wichtige auf einen Blick. Später jederzeit unter Einstellungen › Verbindungen.")};
    }
    return {};
}

std::vector<Punkt> zusammenfassung(const KelvaneVerbindungenModell& m, const std::vector<Punkt>& vomGastgeber)
{
    using B = KelvaneNetzStand::Bewertung;
    std::vector<Punkt> out;
    const auto& netz = m.netz();
    out.push_back(
        {texteText("Netzwerk"), netz.bewertung == B::ok || netz.bewertung == B::unbekannt,
         netz.adressen.empty() ? texteText("keine Adresse") : netz.adressen[0].name + " · " + netz.adressen[0].ip});
    out.push_back({texteText("Gemeinsames Passwort"), m.passwortGesetzt() && !m.passwortProblem(),
                   !m.passwortGesetzt()  ? texteText("noch nicht eingetragen")
                   : m.passwortProblem() ? texteText("eine App meldet „Passwort stimmt nicht“")
                                         : texteText("eingetragen")});
    if (!m.angezeigteApps.empty()) {
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const auto& a : m.apps())
            if (a.zustand == KelvaneVerbindungsZustand::verbunden) {
                auto n = KelvaneAppInfo::name(a.app);
                if (seen.insert(n).second) names.push_back(n);
            }
        std::string text;
        for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
        out.push_back({texteText("Verbundene Apps"), !names.empty(),
                       names.empty() ? texteText("noch keine – später erneut prüfen") : text});
    }
    using T = KelvaneDienstTest::Art;
    for (const auto& d : m.dienste()) {
        if (d.test.art == T::ok)
            out.push_back({d.name, true, d.test.text});
        else if (d.test.art == T::fehler)
            out.push_back({d.name, false, d.test.text});
        else
            out.push_back({d.name, d.gesetzt, d.gesetzt ? texteText("hinterlegt") : texteText("fehlt")});
    }
    if (const auto& c = m.claude()) out.push_back({texteText("Claude & MCP"), c->verbunden, c->text});
    out.insert(out.end(), vomGastgeber.begin(), vomGastgeber.end());
    return out;
}

Schritt startSchritt(const std::vector<std::string>& argumente)
{
    if (auto wert = commandLineValue(argumente, "--einrichtung-schritt")) {
        // A whole decimal number within 64 bits, with an optional sign ("+3" is step 3).
        std::string_view text = *wert;
        if (text.starts_with('+')) text.remove_prefix(1);
        std::int64_t n = 0;
        const char* end = text.data() + text.size();
        auto [at, error] = std::from_chars(text.data(), end, n);
        const bool ganz = !text.empty() && text.front() != '+' && error == std::errc() && at == end;
        if (ganz && n >= 1 && n <= 6) return static_cast<Schritt>(n - 1);
    }
    return Schritt::willkommen;
}

} // namespace kelvane::VerbindungenTexte
