#pragma once

// The model behind the connections page and the setup assistant: the sibling apps and their
// pairing, the shared password, the keys of the outside services, Claude's access over MCP,
// the network state and the brand. It does no work of its own: every action is a function
// that anbinden() fills from the app model and its engine; a page calls only these and reads
// only the fields. The fields change through aktualisieren(), which assigns the lists only
// when they differ, so a steady state redraws nothing.
//
// Thread safety: a QObject of the GUI thread; every function answers there.

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/UserDefaults.hpp"
#include "app/connections/KelvaneVerbindung.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/secrets/Dienste.hpp"
#include "engine/online/AddressCheck.hpp"
#include "engine/online/OwnAddress.hpp"
#include "engine/window/KopplungEngine.hpp"

namespace kelvane {

class AppModel;

struct KelvaneVerbundeneApp {
    KelvaneApp app = KelvaneApp::presenter;
    // The computer it runs on; absent when the hub knows no name but the address.
    std::optional<std::string> geraet;
    // "host:port".
    std::optional<std::string> adresse;
    KelvaneVerbindungsZustand zustand = KelvaneVerbindungsZustand::nichtGefunden;
    std::optional<std::string> detail;
    bool vonHand = false;

    std::string id() const;
    bool operator==(const KelvaneVerbundeneApp&) const = default;
};

struct KelvaneDienstTest {
    enum class Art { ok, fehler, nie, laeuft };
    Art art = Art::nie;
    std::string text;
    static KelvaneDienstTest ok(std::string t) { return {Art::ok, std::move(t)}; }
    static KelvaneDienstTest fehler(std::string t) { return {Art::fehler, std::move(t)}; }
    bool operator==(const KelvaneDienstTest&) const = default;
};

struct KelvaneDienst {
    // "claude", "elevenlabs".
    std::string id;
    std::string name;
    std::string zweck;
    std::string symbol;
    // "#rrggbb".
    std::string farbe;
    bool gesetzt = false;
    std::optional<std::string> hinweis;
    std::optional<std::string> link;
    std::string platzhalter;
    KelvaneDienstTest test;
    bool aenderbar = true;
    bool operator==(const KelvaneDienst&) const = default;
};

struct KelvaneClaudeStand {
    bool verbunden = false;
    std::string text;
    std::optional<std::string> detail;
    std::optional<std::string> knopf;
    std::optional<std::string> link;
    std::optional<std::string> linkTitel;
    bool operator==(const KelvaneClaudeStand&) const = default;
};

class KelvaneVerbindungenModell : public QObject {
    Q_OBJECT
public:
    // Answers on the GUI thread: none on success, else the German text to show.
    using Antwort = std::function<void(std::optional<std::string> fehler)>;
    using Fertig = std::function<void()>;

    explicit KelvaneVerbindungenModell(bool kanzelfunk, QObject* parent = nullptr);

    const KelvaneApp eigeneApp = KelvaneApp::translation;
    // Plain: whoever replaces it sends changed() first.
    std::vector<KelvaneApp> angezeigteApps;
    KelvaneMarke marke = KelvaneMarke::kelvane();
    std::string hilfeLink;

    bool passwortGesetzt() const { return passwortGesetzt_; }
    const std::vector<KelvaneVerbundeneApp>& apps() const { return apps_; }
    const std::vector<KelvaneDienst>& dienste() const { return dienste_; }
    const std::optional<KelvaneClaudeStand>& claude() const { return claude_; }
    const KelvaneNetzStand& netz() const { return netz_; }
    const std::optional<std::string>& appsHinweis() const { return appsHinweis_; }
    void setPasswortGesetzt(bool v);
    void setApps(std::vector<KelvaneVerbundeneApp> v);
    void setDienste(std::vector<KelvaneDienst> v);
    void setClaude(std::optional<KelvaneClaudeStand> v);
    void setNetz(KelvaneNetzStand v);
    void setAppsHinweis(std::optional<std::string> v);

    // marke.name, else the own app's full name.
    std::string eigenerName() const;
    // Host and path of hilfeLink, the visible text of help links.
    std::string hilfeText() const;
    bool passwortProblem() const;
    bool irgendwasVerbunden() const;
    std::vector<KelvaneVerbundeneApp> appZeilen() const { return zeilen(apps_, angezeigteApps); }
    // The apps group's rows: per shown kind its entries by state, then by name, or one
    // "nicht gefunden" placeholder.
    static std::vector<KelvaneVerbundeneApp> zeilen(const std::vector<KelvaneVerbundeneApp>& apps,
                                                    const std::vector<KelvaneApp>& angezeigt);
    // The test state of one service; an unknown id changes nothing.
    void testSetzen(const std::string& id, KelvaneDienstTest test);

    // The pages' actions. The defaults answer as a model tied to nothing; an empty one hides
    // the control that needs it.
    std::function<void(std::optional<std::string> passwort, Antwort)> passwortSetzen = [](std::optional<std::string>,
                                                                                          Antwort antwort) {
        if (antwort) antwort(std::nullopt);
    };
    std::function<void(KelvaneApp, std::string adresse, Antwort)> adresseSetzen;
    std::function<std::string(KelvaneApp)> adresseVonHand = [](KelvaneApp) { return std::string(); };
    std::function<void(std::string id, std::string schluessel, Antwort)> schluesselSetzen = [](std::string, std::string,
                                                                                               Antwort antwort) {
        if (antwort) antwort(std::nullopt);
    };
    std::function<void(std::string id, std::function<void(KelvaneDienstTest)>)> dienstTesten;
    std::function<void(Fertig)> claudeAktion;
    std::function<void(Fertig)> jetztPruefen;
    std::function<void(Fertig)> aktualisieren = [](Fertig fertig) {
        if (fertig) fertig();
    };
    std::function<void()> einrichtungOeffnen;

    // The sibling kinds other than eigeneApp, in their declared order; sends changed() first.
    void angezeigteAppsBerechnen();

    // What a refresh makes of the engine's answers; pure, so the tests read them as tables.
    // No hub answer: no hint, no rows.
    static std::optional<std::string> appsHinweisAus(const std::optional<AppZentraleStand>& stand);
    // Entries of an unknown kind are left out; a name equal to the address is no device name.
    static std::vector<KelvaneVerbundeneApp> appsAus(const std::optional<AppZentraleStand>& stand);
    // "http://" + the first own address (127.0.0.1 without one) + ":port" unless 80 + "/mcp".
    static std::string mcpAdresse(const std::vector<OwnAddress>& eigene, std::int64_t port);
    static KelvaneClaudeStand claudeStand(bool serverLaeuft, const AppMCPStand& mcp, const std::string& adresse,
                                          bool kanzelfunk);
    // The monitor's hint before the hub's; never unbekannt.
    static KelvaneNetzStand netzStand(const std::vector<OwnAddress>& eigene, const std::optional<AddressHint>& monitor,
                                      const std::optional<std::string>& zentraleHinweis);
    // The row of one outside service.
    static KelvaneDienst dienst(Dienste::Art art, bool gesetzt, Dienste::Quelle quelle, KelvaneDienstTest test);
    // Where a service's key comes from; the key store's answer unless a test says otherwise.
    std::function<Dienste::Quelle(Dienste::Art)> dienstQuelle = [](Dienste::Art art) {
        return Dienste::shared().quelle(art);
    };
    // Ties the actions to the app model (held weakly) and its engine, and lists the services.
    void anbinden(AppModel& app);

Q_SIGNALS:
    void changed();
    void passwortGesetztChanged();
    void appsChanged();
    void diensteChanged();
    void claudeChanged();
    void netzChanged();
    void appsHinweisChanged();

private:
    bool passwortGesetzt_ = false;
    std::vector<KelvaneVerbundeneApp> apps_;
    std::vector<KelvaneDienst> dienste_;
    std::optional<KelvaneClaudeStand> claude_;
    KelvaneNetzStand netz_;
    std::optional<std::string> appsHinweis_;
};

// Keeps a connections model fresh while a view shows it: the first refresh at once, each
// next one `takt` seconds after the previous one finished, so two never overlap.
class KelvaneAktualisierung {
public:
    KelvaneAktualisierung(KelvaneVerbindungenModell& modell, TimerClockPtr clock, double takt = 2.0);
    ~KelvaneAktualisierung() { stop(); }
    void start();
    // Ends the loop; a refresh under way finishes but schedules none.
    void stop();
    bool laeuft() const { return laeuft_; }
    std::uint64_t runden() const { return runden_; }

private:
    void runde(std::uint64_t schleife);

    KelvaneVerbindungenModell& modell_;
    TimerClockPtr clock_;
    double takt_;
    bool laeuft_ = false;
    std::uint64_t schleife_ = 0;
    std::uint64_t runden_ = 0;
    ClockTimerPtr timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Whether the setup assistant opens at start.
struct KelvaneEinrichtungMerker {
    static constexpr const char* erledigtKey = "KelvaneEinrichtung.erledigt";
    // No with --ohne-einrichtung, yes with --einrichtung; otherwise when the setup is not marked
    // done and is needed. A setup not needed is marked done.
    static bool beimStartZeigen(bool noetig, const std::vector<std::string>& argumente, UserDefaults& defaults);
};

} // namespace kelvane
