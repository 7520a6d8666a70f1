/*
 * Holds what the connections page displays and fills it from the app model and the pairing engine.
 * anbinden() installs the actions as closures; the one called aktualisieren fetches the hub's
 * state, passes it through the static functions such as appsAus() and netzStand(), and stores the
 * results with setters that signal only a real change. KelvaneAktualisierung repeats that refresh,
 * starting its pause only when the previous round has reported back. Because answers arrive later,
 * the closures hold guarded pointers and check them before use. The decision whether to show the
 * setup at launch stands apart from this and depends on arguments and stored defaults.
 */
#include "app/connections/KelvaneVerbindungenModell.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>

#include "app/model/AppModel.hpp"
#include "app/shell/AppShell.hpp"
#include "app/shell/UiText.hpp"
#include "core/edition/Produkt.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/secrets/Dienste.hpp"

namespace kelvane {

namespace {
// The maker's help page of the church edition.
constexpr const char* verbindungenHilfeKirche = "https://www.kelvane.invalid/apps/hilfe";

std::string verbindungenText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// Sort key within one kind of app: the device name if there is one, else the address, else an
// empty text, which sorts before any other. id() falls back in the same order.
std::string verbindungenNameSchluessel(const KelvaneVerbundeneApp& a)
{
    if (a.geraet) return *a.geraet;
    if (a.adresse) return *a.adresse;
    return "";
}

const HTTPClient& verbindungenTestClient()
{
    // Created on the first test and kept until the program exits, so a test still suspended in a
    // coroutine does not lose its client when the page goes away.
    static const HTTPClient client;
    return client;
}

} // namespace

std::string KelvaneVerbundeneApp::id() const
{
    // The kind comes first, so one computer running two apps yields two ids, such as "show|Regie"
    // and "bridge|Regie". The placeholder row from zeilen() has neither device nor address and
    // gets "show|".
    return std::string(KelvaneAppInfo::rawValue(app)) + "|" + (geraet ? *geraet : adresse ? *adresse : "");
}

KelvaneVerbindungenModell::KelvaneVerbindungenModell(bool kanzelfunk, QObject* parent)
    : QObject(parent), hilfeLink(verbindungenHilfeKirche)
{
    angezeigteAppsBerechnen();
    if (kanzelfunk) {
        marke = KelvaneMarke{Produkt::nameFuer(true), verbindungenText("Live-Übersetzung für Gottesdienste"),
                             verbindungenText("Übersetzt die Predigt live – als Text und Stimme aufs Handy."), true};
        auto help = Produkt::kontoBasis();
        // Appended as a path segment rather than as text, so the URL class places the slash.
        help.segments().push_back("hilfe");
        hilfeLink = std::string(help.buffer());
        // The list depends on marke, which was replaced after the first calculation, so it is
        // worked out again.
        angezeigteAppsBerechnen();
    }
}

void KelvaneVerbindungenModell::angezeigteAppsBerechnen()
{
    Q_EMIT changed();
    angezeigteApps.clear();
    // Outside the family no sibling is offered, and the list stays empty. Inside it, the own app
    // is left out: with translation as eigeneApp the result is presenter, show, bridge. The list
    // is derived, so a change to marke or eigeneApp needs another call.
    if (!marke.verbund) return;
    for (auto app : KelvaneAppInfo::allCases)
        if (app != eigeneApp) angezeigteApps.push_back(app);
}

// Each setter drops a value equal to the stored one, which is what keeps periodic refreshes
// silent, so the type needs a working ==. The member is assigned before the signal goes out, so a
// connected slot already reads the new value.
#define KELVANE_VERBINDUNGEN_SETTER(Name, member, Type, signal)                                                        \
    void KelvaneVerbindungenModell::Name(Type v)                                                                       \
    {                                                                                                                  \
        if (member == v) return;                                                                                       \
        member = std::move(v);                                                                                         \
        Q_EMIT signal();                                                                                               \
    }
KELVANE_VERBINDUNGEN_SETTER(setPasswortGesetzt, passwortGesetzt_, bool, passwortGesetztChanged)
KELVANE_VERBINDUNGEN_SETTER(setApps, apps_, std::vector<KelvaneVerbundeneApp>, appsChanged)
KELVANE_VERBINDUNGEN_SETTER(setDienste, dienste_, std::vector<KelvaneDienst>, diensteChanged)
KELVANE_VERBINDUNGEN_SETTER(setClaude, claude_, std::optional<KelvaneClaudeStand>, claudeChanged)
KELVANE_VERBINDUNGEN_SETTER(setNetz, netz_, KelvaneNetzStand, netzChanged)
KELVANE_VERBINDUNGEN_SETTER(setAppsHinweis, appsHinweis_, std::optional<std::string>, appsHinweisChanged)
#undef KELVANE_VERBINDUNGEN_SETTER

std::string KelvaneVerbindungenModell::eigenerName() const
{
    return marke.name ? *marke.name : KelvaneAppInfo::langName(eigeneApp);
}

std::string KelvaneVerbindungenModell::hilfeText() const
{
    // Cuts the link down to what a person would read: the part up to and including "://" goes, and
    // so does everything from the first "?" or "#". A path "host/apps/hilfe?x=1" is left as
    // "host/apps/hilfe". A link without "://" gives an empty text.
    auto scheme = hilfeLink.find("://");
    if (scheme == std::string::npos) return "";
    std::string rest = hilfeLink.substr(scheme + 3);
    const auto query = rest.find_first_of("?#");
    if (query != std::string::npos) rest.resize(query);
    return rest;
}

bool KelvaneVerbindungenModell::passwortProblem() const
{
    // One app with the wrong password is enough; an empty list has no problem.
    return std::any_of(apps_.begin(), apps_.end(),
                       [](const auto& a) { return a.zustand == KelvaneVerbindungsZustand::passwortFalsch; });
}

bool KelvaneVerbindungenModell::irgendwasVerbunden() const
{
    return std::any_of(apps_.begin(), apps_.end(),
                       [](const auto& a) { return a.zustand == KelvaneVerbindungsZustand::verbunden; });
}

std::vector<KelvaneVerbundeneApp> KelvaneVerbindungenModell::zeilen(const std::vector<KelvaneVerbundeneApp>& apps,
                                                                    const std::vector<KelvaneApp>& angezeigt)
{
    std::vector<KelvaneVerbundeneApp> rows;
    // The outer loop runs over the kinds to display, so their order decides the groups, and apps
    // of a kind not listed there are dropped.
    for (auto kind : angezeigt) {
        std::vector<KelvaneVerbundeneApp> mine;
        for (const auto& a : apps)
            if (a.app == kind) mine.push_back(a);
        // A kind without any app still gets one row, marked nichtGefunden, so the page shows each
        // expected app even if the hub knows nothing of it.
        if (mine.empty()) {
            rows.push_back(KelvaneVerbundeneApp{kind, std::nullopt, std::nullopt,
                                                KelvaneVerbindungsZustand::nichtGefunden, std::nullopt, false});
            continue;
        }
        // States compare by their position in the enum, so reordering its cases reorders the rows.
        // With "A" not reachable and "B" connected, B comes first; only within the same state does
        // the name decide.
        std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) {
            if (a.zustand != b.zustand) return a.zustand < b.zustand;
            return kelvaneTextVor(verbindungenNameSchluessel(a), verbindungenNameSchluessel(b));
        });
        rows.insert(rows.end(), mine.begin(), mine.end());
    }
    return rows;
}

void KelvaneVerbindungenModell::testSetzen(const std::string& id, KelvaneDienstTest test)
{
    // Works on a copy and hands it to setDienste(), because writing into the stored list would
    // bypass the comparison and the signal. An id that is not in the list changes nothing.
    auto next = dienste_;
    for (auto& d : next)
        if (d.id == id) {
            d.test = std::move(test);
            setDienste(std::move(next));
            return;
        }
}

std::optional<std::string> KelvaneVerbindungenModell::appsHinweisAus(const std::optional<AppZentraleStand>& stand)
{
    // Without a state from the hub there is nothing to explain. A stopped server is reported ahead
    // of Bonjour being off, since the search does not run until the server does.
    if (!stand) return std::nullopt;
    if (!stand->serverLaeuft) return verbindungenText("Server ist aus – die Apps werden gesucht, sobald er läuft.");
    if (stand->bonjour) return std::nullopt;
    return verbindungenText("Bonjour ist aus – nur Adressen von Hand.");
}

std::vector<KelvaneVerbundeneApp> KelvaneVerbindungenModell::appsAus(const std::optional<AppZentraleStand>& stand)
{
    std::vector<KelvaneVerbundeneApp> apps;
    if (!stand) return apps;
    for (const auto& a : stand->apps) {
        auto kind = KelvaneAppInfo::fromRawValue(a.art);
        // Kinds this app does not know are skipped, so a hub that lists further ones does no harm
        // to the rest of the list.
        if (!kind) continue;
        std::optional<std::string> geraet;
        // A name that merely repeats the address is not a device name. geraet then stays empty,
        // and both id() and the sort key fall back to the address.
        if (!(a.adresse && *a.adresse == a.name)) geraet = a.name;
        apps.push_back(KelvaneVerbundeneApp{*kind, geraet, a.adresse, Verbindungszustand::ausZentrale(a.zustand),
                                            a.fehler, a.vonHand});
    }
    return apps;
}

std::string KelvaneVerbindungenModell::mcpAdresse(const std::vector<OwnAddress>& eigene, std::int64_t port)
{
    // The first own address is used; with none, the loopback address keeps the link usable on this
    // computer. Port 80 is the default for http and is left out, whereas 8080 is appended as
    // ":8080".
    const std::string ip = eigene.empty() ? "127.0.0.1" : eigene.front().ip;
    return "http://" + ip + (port == 80 ? "" : ":" + std::to_string(port)) + "/mcp";
}

KelvaneClaudeStand KelvaneVerbindungenModell::claudeStand(bool serverLaeuft, const AppMCPStand& mcp,
                                                          const std::string& adresse, bool kanzelfunk)
{
    // The server is checked before the token: while it is off, a missing token is not mentioned,
    // and no button or guide is offered. The branches must agree with the choice of claudeAktion
    // in anbinden(), since the button text set here names the action chosen there.
    if (!serverLaeuft)
        return {false,
                verbindungenText("Server ist aus"),
                uiText("Claude erreicht die App über " + adresse + ", sobald der Server läuft.").toStdString(),
                std::nullopt,
                std::nullopt,
                std::nullopt};
    if (!mcp.tokenGesetzt)
        return {false,
                verbindungenText("Noch nicht eingerichtet"),
                verbindungenText("Claude braucht das Token „Alles“ – im Admin unter Einstellungen › Alle Einstellungen "
                                 "› Zugangsschlüssel (admin)."),
                verbindungenText("Admin öffnen"),
                std::nullopt,
                std::nullopt};
    return {true, verbindungenText("Bereit für Claude"),
            adresse + " · " + verbindungenText("Token „Alles“") +
                (kanzelfunk ? " · " + verbindungenText("für Claude Desktop, ohne API-Schlüssel") : ""),
            verbindungenText("Adresse kopieren"),
            // Always the port, also 80, and always this computer: the guide is read here.
            "http://127.0.0.1:" + std::to_string(mcp.port) + "/api/v1/docs/mcp",
            verbindungenText("Anleitung für Claude (MCP)")};
}

KelvaneNetzStand KelvaneVerbindungenModell::netzStand(const std::vector<OwnAddress>& eigene,
                                                      const std::optional<AddressHint>& monitor,
                                                      const std::optional<std::string>& zentraleHinweis)
{
    using B = KelvaneNetzStand::Bewertung;
    KelvaneNetzStand netz;
    for (const auto& a : eigene) netz.adressen.push_back({a.interface, a.label, a.ip});
    // The cases go from most to least serious and the first match wins: no address, then the
    // monitor's hint, then the hub's, then ok. If the monitor and the hub both have something to
    // say, only the monitor's text appears. The last branch may call front() because an empty list
    // was caught by the first.
    if (eigene.empty()) {
        netz.bewertung = B::fehler;
        netz.text = verbindungenText("Kein Netzwerk – Kabel oder WLAN prüfen.");
    } else if (monitor) {
        netz.bewertung = monitor->severity == AddressHint::Severity::error ? B::fehler : B::warnung;
        netz.text = monitor->text;
    } else if (zentraleHinweis) {
        netz.bewertung = B::warnung;
        netz.text = *zentraleHinweis;
    } else {
        netz.bewertung = B::ok;
        netz.text = uiText("Im Netz über " + eigene.front().label + ". Die anderen Apps müssen im selben Netz sein.")
                        .toStdString();
    }
    return netz;
}

KelvaneDienst KelvaneVerbindungenModell::dienst(Dienste::Art art, bool gesetzt, Dienste::Quelle quelle,
                                                KelvaneDienstTest test)
{
    KelvaneDienst d;
    d.id = std::string(Dienste::rawValue(art));
    d.name = std::string(Dienste::name(art));
    // The temporary string supplies the terminating zero that c_str() needs and lives until the
    // whole expression is done, by which time the translated copy exists.
    d.zweck = verbindungenText(std::string(Dienste::zweck(art)).c_str());
    d.symbol = art == Dienste::Art::claude ? "text.bubble.fill" : "waveform";
    // Claude's own colour (sRGB 0.8, 0.47, 0.33), and the system's indigo.
    d.farbe = art == Dienste::Art::claude ? "#cc7854" : "#5856d6";
    d.gesetzt = gesetzt;
    d.hinweis = verbindungenText("Schlüssel:") + " " + verbindungenText(std::string(Dienste::text(quelle)).c_str());
    d.link = std::string(Dienste::link(art));
    d.platzhalter = std::string(Dienste::platzhalter(art));
    d.test = std::move(test);
    d.aenderbar = true;
    return d;
}

void KelvaneVerbindungenModell::anbinden(AppModel& app)
{
    // Both pointers turn null when their object is destroyed, which the closures below test before
    // they touch it.
    QPointer<AppModel> weak(&app);
    QPointer<KelvaneVerbindungenModell> self(this);
    // Shared by two closures: aktualisieren replaces the contents after each answer from the hub
    // and adresseVonHand reads them. A local variable would be gone once anbinden() returns.
    auto vonHand = std::make_shared<std::map<std::string, std::string>>();
    adresseVonHand = [vonHand](KelvaneApp art) {
        auto it = vonHand->find(std::string(KelvaneAppInfo::rawValue(art)));
        return it == vonHand->end() ? std::string() : it->second;
    };
    // Two engine calls and one read of the own addresses; every list is replaced only when it
    // changed, so a steady state redraws nothing.
    aktualisieren = [weak, self, vonHand](Fertig fertig) {
        // The callback is made even when there is nothing left to refresh, because the caller may
        // be waiting for it before it goes on.
        if (!weak || !self) {
            if (fertig) fertig();
            return;
        }
        weak->call<std::optional<AppZentraleStand>>(
            [](KopplungEngine& e) { return e.zentraleStand(); },
            [self, vonHand, fertig](AppModel& m, std::exception_ptr error, std::optional<AppZentraleStand> stand) {
                if (!self) return;
                // A failed call is treated like an absent state: the password counts as not set,
                // and the app list, the hint and the addresses entered by hand are emptied instead
                // of showing old values.
                if (error) stand.reset();
                self->setPasswortGesetzt(stand && stand->passwortGesetzt);
                self->setAppsHinweis(appsHinweisAus(stand));
                self->setApps(appsAus(stand));
                *vonHand = stand ? stand->manuellJeArt : std::map<std::string, std::string>{};
                auto dienste = self->dienste();
                // Entries with an unknown id are removed first, which is why the loop below may
                // dereference artFromString() without a check.
                std::erase_if(dienste, [](const auto& d) { return !Dienste::artFromString(d.id); });
                for (auto& d : dienste) {
                    const auto art = *Dienste::artFromString(d.id);
                    // The entry is rebuilt from the current key state, but its test result is
                    // passed back in; without that, each refresh would wipe the outcome of the
                    // last test.
                    d = dienst(art, m.dienstGesetzt(d.id), self->dienstQuelle(art), d.test);
                }
                self->setDienste(std::move(dienste));
                const std::optional<std::string> hubHinweis = stand ? stand->hinweis : std::nullopt;
                // Nested in the first answer because the network rating at the end needs the hub's
                // hint. The caller's callback waits for this second answer, so it marks the end of
                // the whole refresh.
                m.call<AppMCPStand>([](KopplungEngine& e) { return e.mcpStand(); },
                                    [self, fertig, hubHinweis](AppModel& m, std::exception_ptr error, AppMCPStand mcp) {
                                        if (!self) return;
                                        const auto own = m.ownAddresses();
                                        // If this call fails, the previous Claude state and its
                                        // action stay as they were; the network rating is still
                                        // updated below.
                                        if (!error) {
                                            // The server listens where the window started it
                                            // (--port overrides the saved port).
                                            mcp.port = m.port();
                                            const std::string adresse = mcpAdresse(own, mcp.port);
                                            // The action outlives this callback, so it gets its
                                            // own guarded pointer rather than the reference m.
                                            QPointer<AppModel> weak(&m);
                                            const bool laeuft = m.serverRunning();
                                            // Follows the branches of claudeStand(): ready copies
                                            // the address, a running server without a token opens
                                            // the admin page, and a stopped server has no action.
                                            // It is set before setClaude(), so a slot reacting to
                                            // the new state finds the matching action in place.
                                            if (laeuft && mcp.tokenGesetzt)
                                                self->claudeAktion = [weak, adresse](Fertig fertig) {
                                                    if (weak) weak->platform().copyText(adresse);
                                                    if (fertig) fertig();
                                                };
                                            else if (laeuft)
                                                self->claudeAktion = [weak](Fertig fertig) {
                                                    if (weak) weak->openAdmin("");
                                                    if (fertig) fertig();
                                                };
                                            else
                                                self->claudeAktion = nullptr;
                                            self->setClaude(claudeStand(laeuft, mcp, adresse, m.kanzelfunk()));
                                        }
                                        self->setNetz(netzStand(own, m.addresses().hint(), hubHinweis));
                                        if (fertig) fertig();
                                    });
            });
    };
    // With the app model gone every action answers nothing, so a waiting view ends its wait.
    passwortSetzen = [weak](std::optional<std::string> passwort, Antwort antwort) {
        if (!weak) {
            if (antwort) antwort(std::nullopt);
            return;
        }
        weak->call<std::optional<std::string>>(
            [passwort](KopplungEngine& e) { return e.kopplungsPasswortSetzen(passwort); },
            [antwort](AppModel&, std::exception_ptr error, std::optional<std::string> fehler) {
                // An exception is reported as a general text; otherwise the engine's own answer,
                // with or without a text, goes through unchanged.
                if (error) fehler = verbindungenText("nicht verfügbar");
                if (antwort) antwort(fehler);
            });
    };
    adresseSetzen = [weak](KelvaneApp art, std::string adresse, Antwort antwort) {
        if (!weak) {
            if (antwort) antwort(std::nullopt);
            return;
        }
        // The engine takes the kind as its raw value, such as "bridge", the same key under which
        // adresseVonHand looks addresses up.
        const std::string kind(KelvaneAppInfo::rawValue(art));
        weak->call<std::optional<std::string>>(
            [kind, adresse](KopplungEngine& e) { return e.zentraleAdresseSetzen(kind, adresse); },
            [antwort](AppModel&, std::exception_ptr error, std::optional<std::string> fehler) {
                if (error) fehler = verbindungenText("nicht verfügbar");
                if (antwort) antwort(fehler);
            });
    };
    jetztPruefen = [weak](Fertig fertig) {
        if (!weak) {
            if (fertig) fertig();
            return;
        }
        // The error is ignored on purpose of the flow: the callback only says that the check has
        // ended, and its outcome shows with the next refresh.
        weak->run([](KopplungEngine& e) { return e.zentralePruefen(); },
                  [fertig](AppModel&, std::exception_ptr) {
                      if (fertig) fertig();
                  });
    };
    einrichtungOeffnen = [weak] {
        if (weak) weak->setEinrichtungZeigen(true);
    };
    schluesselSetzen = [](std::string id, std::string schluessel, Antwort antwort) {
        auto kind = Dienste::artFromString(id);
        // Runs without the app model and answers before the call returns, unlike the actions that
        // go through the engine. An unknown id never reaches the key store.
        std::optional<std::string> fehler = kind ? Dienste::shared().speichern(*kind, schluessel)
                                                 : std::optional<std::string>(verbindungenText("unbekannter Dienst"));
        if (antwort) antwort(fehler);
    };
    dienstTesten = [weak](std::string id, std::function<void(KelvaneDienstTest)> fertig) {
        // The id is checked before the app model, so an unknown service gets its error even when
        // the model is gone. A known one then gets a default-constructed result, neither ok() nor
        // fehler().
        auto kind = Dienste::artFromString(id);
        if (!kind) {
            if (fertig) fertig(KelvaneDienstTest::fehler(verbindungenText("unbekannter Dienst")));
            return;
        }
        if (!weak) {
            if (fertig) fertig(KelvaneDienstTest{});
            return;
        }
        const Dienste::Art art = *kind;
        weak->call<Dienste::TestErgebnis>(
            [art](KopplungEngine&) -> boost::asio::awaitable<Dienste::TestErgebnis> {
                auto ergebnis = co_await Dienste::shared().testen(art, verbindungenTestClient());
                co_return ergebnis;
            },
            [fertig](AppModel&, std::exception_ptr error, Dienste::TestErgebnis ergebnis) {
                // Replaces the result completely, so that what arrives alongside an error is never
                // shown as a success.
                if (error) ergebnis = {false, verbindungenText("nicht verfügbar")};
                if (fertig)
                    fertig(ergebnis.ok ? KelvaneDienstTest::ok(ergebnis.text)
                                       : KelvaneDienstTest::fehler(ergebnis.text));
            });
    };
    std::vector<KelvaneDienst> dienste;
    // With kanzelfunk the list stays empty, and it remains so later, because a refresh only
    // rebuilds entries that already exist and adds none.
    if (!app.kanzelfunk())
        for (auto art : Dienste::allCases)
            dienste.push_back(
                dienst(art, app.dienstGesetzt(std::string(Dienste::rawValue(art))), dienstQuelle(art), {}));
    setDienste(std::move(dienste));
}

KelvaneAktualisierung::KelvaneAktualisierung(KelvaneVerbindungenModell& modell, TimerClockPtr clock, double takt)
    : modell_(modell), clock_(std::move(clock)), takt_(takt)
{
}

void KelvaneAktualisierung::start()
{
    // A second start while running is ignored; otherwise two loops would refresh side by side.
    if (laeuft_) return;
    laeuft_ = true;
    // The new number separates this loop from earlier ones. Start gives 1, stop 2 and the next
    // start 3, so a late answer from loop 1 finds 3 and is dropped, although laeuft_ is true
    // again.
    runde(++schleife_);
}

void KelvaneAktualisierung::stop()
{
    laeuft_ = false;
    // Cancelling the timer does not recall a refresh already under way; raising the number makes
    // its answer lapse. The timer may be missing if the first round has not come back yet.
    ++schleife_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void KelvaneAktualisierung::runde(std::uint64_t schleife)
{
    ++runden_;
    std::weak_ptr<bool> alive = alive_;
    // The pause is set only from the refresh's callback, so rounds never overlap and the interval
    // is takt_ plus the duration of the refresh. It also means that a refresh which never calls
    // back ends the loop.
    modell_.aktualisieren([this, alive, schleife] {
        // alive is tested first, since the other conditions read members and must not be evaluated
        // once the object is gone.
        if (alive.expired() || !laeuft_ || schleife != schleife_) return;
        timer_ = clock_->after(takt_, [this, alive, schleife] {
            if (alive.expired() || !laeuft_ || schleife != schleife_) return;
            runde(schleife);
        });
    });
}

bool KelvaneEinrichtungMerker::beimStartZeigen(bool noetig, const std::vector<std::string>& argumente,
                                               UserDefaults& defaults)
{
    // Checked first, so it wins if both arguments are given. Neither argument touches the stored
    // mark.
    if (commandLineHas(argumente, "--ohne-einrichtung")) return false;
    if (commandLineHas(argumente, "--einrichtung")) return true;
    if (defaults.boolValue(erledigtKey).value_or(false)) return false;
    if (noetig) return true;
    // A launch that needs no setup is recorded as done, so a later launch with noetig true no
    // longer opens it. When the setup is needed, nothing is stored here, and it appears again at
    // the next launch unless the mark has been set by then.
    defaults.set(erledigtKey, true);
    return false;
}

} // namespace kelvane
