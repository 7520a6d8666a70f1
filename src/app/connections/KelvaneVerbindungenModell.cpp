#include "app/connections/KelvaneVerbindungenModell.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>

#include "app/model/AppModel.hpp"
#include "app/shell/AppShell.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/secrets/Dienste.hpp"
#include "core/settings/Produkt.hpp"

namespace kelvane {

namespace {
// The maker's help page of the church edition.
constexpr const char* verbindungenHilfeKirche = "https://www.kelvane.invalid/apps/hilfe";

std::string verbindungenText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

std::string verbindungenNameSchluessel(const KelvaneVerbundeneApp& a)
{
    if (a.geraet) return *a.geraet;
    if (a.adresse) return *a.adresse;
    return "";
}

KelvaneDienst verbindungenDienst(Dienste::Art art, bool gesetzt, KelvaneDienstTest test)
{
    KelvaneDienst d;
    d.id = std::string(Dienste::rawValue(art));
    d.name = std::string(Dienste::name(art));
    d.zweck = verbindungenText(std::string(Dienste::zweck(art)).c_str());
    d.symbol = art == Dienste::Art::claude ? "text.bubble.fill" : "waveform";
    // Claude's own colour, and the system's indigo.
    d.farbe = art == Dienste::Art::claude ? "#cc7854" : "#5856d6";
    d.gesetzt = gesetzt;
    d.hinweis =
        verbindungenText("Schlüssel:") + " " + (gesetzt ? verbindungenText("hinterlegt") : verbindungenText("fehlt"));
    d.link = std::string(Dienste::link(art));
    d.platzhalter = std::string(Dienste::platzhalter(art));
    d.test = std::move(test);
    d.aenderbar = true;
    return d;
}

const HTTPClient& verbindungenTestClient()
{
    static const HTTPClient client;
    return client;
}

} // namespace

std::string KelvaneVerbundeneApp::id() const
{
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
        help.segments().push_back("hilfe");
        hilfeLink = std::string(help.buffer());
        angezeigteAppsBerechnen();
    }
}

void KelvaneVerbindungenModell::angezeigteAppsBerechnen()
{
    Q_EMIT changed();
    angezeigteApps.clear();
    if (!marke.verbund) return;
    for (auto app : KelvaneAppInfo::allCases)
        if (app != eigeneApp) angezeigteApps.push_back(app);
}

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
    auto scheme = hilfeLink.find("://");
    if (scheme == std::string::npos) return "";
    std::string rest = hilfeLink.substr(scheme + 3);
    const auto query = rest.find_first_of("?#");
    if (query != std::string::npos) rest.resize(query);
    return rest;
}

bool KelvaneVerbindungenModell::passwortProblem() const
{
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
    for (auto kind : angezeigt) {
        std::vector<KelvaneVerbundeneApp> mine;
        for (const auto& a : apps)
            if (a.app == kind) mine.push_back(a);
        if (mine.empty()) {
            rows.push_back(KelvaneVerbundeneApp{kind, std::nullopt, std::nullopt,
                                                KelvaneVerbindungsZustand::nichtGefunden, std::nullopt, false});
            continue;
        }
        std::stable_sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) {
            if (a.zustand != b.zustand) return a.zustand < b.zustand;
            return verbindungenNameSchluessel(a) < verbindungenNameSchluessel(b);
        });
        rows.insert(rows.end(), mine.begin(), mine.end());
    }
    return rows;
}

void KelvaneVerbindungenModell::testSetzen(const std::string& id, KelvaneDienstTest test)
{
    auto next = dienste_;
    for (auto& d : next)
        if (d.id == id) {
            d.test = std::move(test);
            setDienste(std::move(next));
            return;
        }
}

void KelvaneVerbindungenModell::anbinden(AppModel& app)
{
    QPointer<AppModel> weak(&app);
    QPointer<KelvaneVerbindungenModell> self(this);
    auto vonHand = std::make_shared<std::map<std::string, std::string>>();
    adresseVonHand = [vonHand](KelvaneApp art) {
        auto it = vonHand->find(std::string(KelvaneAppInfo::rawValue(art)));
        return it == vonHand->end() ? std::string() : it->second;
    };
    aktualisieren = [weak, self, vonHand](Fertig fertig) {
        if (!weak || !self) return;
        weak->call<std::optional<AppZentraleStand>>(
            [](AppEngine& e) { return e.zentraleStand(); },
            [self, vonHand, fertig](AppModel& m, std::exception_ptr error, std::optional<AppZentraleStand> stand) {
                if (!self) return;
                if (error) stand.reset();
                self->setPasswortGesetzt(stand && stand->passwortGesetzt);
                std::optional<std::string> hinweis;
                if (stand && !stand->serverLaeuft)
                    hinweis = verbindungenText("Server ist aus – die Apps werden gesucht, sobald er läuft.");
                else if (stand && !stand->bonjour)
                    hinweis = verbindungenText("Bonjour ist aus – nur Adressen von Hand.");
                self->setAppsHinweis(hinweis);
                std::vector<KelvaneVerbundeneApp> apps;
                if (stand)
                    for (const auto& a : stand->apps) {
                        auto kind = KelvaneAppInfo::fromRawValue(a.art);
                        if (!kind) continue;
                        std::optional<std::string> geraet;
                        if (!a.name.empty() && a.name != a.adresse.value_or("")) geraet = a.name;
                        apps.push_back(KelvaneVerbundeneApp{
                            *kind, geraet, a.adresse, Verbindungszustand::ausZentrale(a.zustand), a.fehler, a.vonHand});
                    }
                self->setApps(std::move(apps));
                *vonHand = stand ? stand->manuellJeArt : std::map<std::string, std::string>{};
                auto dienste = self->dienste();
                for (auto& d : dienste)
                    if (auto art = Dienste::artFromString(d.id))
                        d = verbindungenDienst(*art, m.dienstGesetzt(d.id), d.test);
                std::erase_if(dienste, [](const auto& d) { return !Dienste::artFromString(d.id); });
                self->setDienste(std::move(dienste));
                const bool serverLaeuft = stand ? stand->serverLaeuft : m.serverRunning();
                const std::optional<std::string> hubHinweis = stand ? stand->hinweis : std::nullopt;
                m.call<AppMCPStand>(
                    [](AppEngine& e) { return e.mcpStand(); },
                    [self, fertig, serverLaeuft, hubHinweis](AppModel& m, std::exception_ptr error, AppMCPStand mcp) {
                        if (!self) return;
                        const auto own = m.ownAddresses();
                        if (!error) {
                            const std::string ip = own.empty() ? "127.0.0.1" : own.front().ip;
                            const std::string port = mcp.port == 80 ? "" : ":" + std::to_string(mcp.port);
                            const std::string adresse = "http://" + ip + port + "/mcp";
                            KelvaneClaudeStand claude;
                            QPointer<AppModel> weak(&m);
                            if (serverLaeuft && mcp.tokenGesetzt) {
                                claude = {true,
                                          verbindungenText("Bereit für Claude"),
                                          adresse + " · " + verbindungenText("Token „Alles“") +
                                              (m.kanzelfunk()
                                                   ? " · " + verbindungenText("für Claude Desktop, ohne API-Schlüssel")
                                                   : ""),
                                          verbindungenText("Adresse kopieren"),
                                          "http://127.0.0.1:" + std::to_string(mcp.port) + "/api/v1/docs/mcp",
                                          verbindungenText("Anleitung für Claude (MCP)")};
                                self->claudeAktion = [weak, adresse](Fertig fertig) {
                                    if (weak) weak->platform().copyText(adresse);
                                    if (fertig) fertig();
                                };
                            } else if (serverLaeuft) {
                                claude = {false,
                                          verbindungenText("Noch nicht eingerichtet"),
                                          verbindungenText("Claude braucht das Token „Alles“ – im Admin unter Netzwerk "
                                                           "& Zugang › Erweitert."),
                                          verbindungenText("Admin öffnen"),
                                          std::nullopt,
                                          std::nullopt};
                                self->claudeAktion = [weak](Fertig fertig) {
                                    if (weak) weak->openAdmin("");
                                    if (fertig) fertig();
                                };
                            } else {
                                claude = {false,
                                          verbindungenText("Server ist aus"),
                                          verbindungenText("Claude erreicht die App über") + " " + adresse +
                                              verbindungenText(", sobald der Server läuft."),
                                          std::nullopt,
                                          std::nullopt,
                                          std::nullopt};
                                self->claudeAktion = nullptr;
                            }
                            self->setClaude(std::move(claude));
                        }
                        KelvaneNetzStand netz;
                        for (const auto& a : own) netz.adressen.push_back({a.interface, a.label, a.ip});
                        if (own.empty()) {
                            netz.bewertung = KelvaneNetzStand::Bewertung::fehler;
                            netz.text = verbindungenText("Kein Netzwerk – Kabel oder WLAN prüfen.");
                        } else if (const auto& hint = m.addresses().hint()) {
                            netz.bewertung = hint->severity == AddressHint::Severity::error
                                                 ? KelvaneNetzStand::Bewertung::fehler
                                                 : KelvaneNetzStand::Bewertung::warnung;
                            netz.text = hint->text;
                        } else if (hubHinweis) {
                            netz.bewertung = KelvaneNetzStand::Bewertung::warnung;
                            netz.text = *hubHinweis;
                        } else {
                            netz.bewertung = KelvaneNetzStand::Bewertung::ok;
                            netz.text = verbindungenText("Im Netz über") + " " + own.front().label + ". " +
                                        verbindungenText("Die anderen Apps müssen im selben Netz sein.");
                        }
                        self->setNetz(std::move(netz));
                        if (fertig) fertig();
                    });
            });
    };
    passwortSetzen = [weak](std::optional<std::string> passwort, Antwort antwort) {
        if (!weak) return;
        weak->call<std::optional<std::string>>(
            [passwort](AppEngine& e) { return e.kopplungsPasswortSetzen(passwort); },
            [antwort](AppModel&, std::exception_ptr error, std::optional<std::string> fehler) {
                if (error) fehler = verbindungenText("nicht verfügbar");
                if (antwort) antwort(fehler);
            });
    };
    adresseSetzen = [weak](KelvaneApp art, std::string adresse, Antwort antwort) {
        if (!weak) return;
        if (!weak->serverRunning()) {
            if (antwort) antwort(verbindungenText("Server ist aus"));
            return;
        }
        const std::string kind(KelvaneAppInfo::rawValue(art));
        weak->call<std::optional<std::string>>(
            [kind, adresse](AppEngine& e) { return e.zentraleAdresseSetzen(kind, adresse); },
            [antwort](AppModel&, std::exception_ptr error, std::optional<std::string> fehler) {
                if (error) fehler = verbindungenText("nicht verfügbar");
                if (antwort) antwort(fehler);
            });
    };
    jetztPruefen = [weak](Fertig fertig) {
        if (!weak) return;
        weak->run([](AppEngine& e) { return e.zentralePruefen(); },
                  [fertig](AppModel&, std::exception_ptr) {
                      if (fertig) fertig();
                  });
    };
    einrichtungOeffnen = [weak] {
        if (weak) weak->setEinrichtungZeigen(true);
    };
    schluesselSetzen = [](std::string id, std::string schluessel, Antwort antwort) {
        auto kind = Dienste::artFromString(id);
        std::optional<std::string> fehler = kind ? Dienste::shared().speichern(*kind, schluessel)
                                                 : std::optional<std::string>(verbindungenText("unbekannter Dienst"));
        if (antwort) antwort(fehler);
    };
    dienstTesten = [weak](std::string id, std::function<void(KelvaneDienstTest)> fertig) {
        auto kind = Dienste::artFromString(id);
        if (!kind || !weak) {
            if (fertig) fertig(KelvaneDienstTest::fehler(verbindungenText("unbekannter Dienst")));
            return;
        }
        const Dienste::Art art = *kind;
        weak->call<Dienste::TestErgebnis>(
            [art](AppEngine&) -> boost::asio::awaitable<Dienste::TestErgebnis> {
                auto ergebnis = co_await Dienste::shared().testen(art, verbindungenTestClient());
                co_return ergebnis;
            },
            [fertig](AppModel&, std::exception_ptr error, Dienste::TestErgebnis ergebnis) {
                if (error) ergebnis = {false, verbindungenText("nicht verfügbar")};
                if (fertig)
                    fertig(ergebnis.ok ? KelvaneDienstTest::ok(ergebnis.text)
                                       : KelvaneDienstTest::fehler(ergebnis.text));
            });
    };
    std::vector<KelvaneDienst> dienste;
    if (!app.kanzelfunk())
        for (auto art : Dienste::allCases)
            dienste.push_back(verbindungenDienst(art, app.dienstGesetzt(std::string(Dienste::rawValue(art))), {}));
    setDienste(std::move(dienste));
}

KelvaneAktualisierung::KelvaneAktualisierung(KelvaneVerbindungenModell& modell, AppClockPtr clock, double takt)
    : modell_(modell), clock_(std::move(clock)), takt_(takt)
{
}

void KelvaneAktualisierung::start()
{
    if (laeuft_) return;
    laeuft_ = true;
    runde(++schleife_);
}

void KelvaneAktualisierung::stop()
{
    laeuft_ = false;
    ++schleife_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void KelvaneAktualisierung::runde(std::uint64_t schleife)
{
    ++runden_;
    std::weak_ptr<bool> alive = alive_;
    modell_.aktualisieren([this, alive, schleife] {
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
    if (commandLineHas(argumente, "--ohne-einrichtung")) return false;
    if (commandLineHas(argumente, "--einrichtung")) return true;
    if (defaults.boolValue(erledigtKey).value_or(false)) return false;
    if (noetig) return true;
    defaults.set(erledigtKey, true);
    return false;
}

} // namespace kelvane
