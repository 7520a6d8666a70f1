#pragma once

// The model behind the connections page and the setup assistant: the sibling apps and their
// pairing, the shared password, the keys of the outside services, the network state and the
// actions of those pages. The pages are not built yet; this holds what the app model sets up.
//
// Thread safety: a QObject of the GUI thread.

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/UserDefaults.hpp"

namespace kelvane {

class AppModel;

enum class KelvaneApp { translation, presenter, show, bridge };

struct KelvaneMarke {
    std::optional<std::string> name;
    std::optional<std::string> zusatz;
    std::optional<std::string> rolle;
    bool operator==(const KelvaneMarke&) const = default;
};

struct KelvaneVerbundeneApp {
    std::string art;
    std::string name;
    std::optional<std::string> adresse;
    std::string zustand;
    std::optional<std::string> fehler;
    bool vonHand = false;
    bool operator==(const KelvaneVerbundeneApp&) const = default;
};

struct KelvaneDienst {
    // "claude", "elevenlabs".
    std::string art;
    std::string zweck;
    std::string quelle;
    bool gesetzt = false;
    bool operator==(const KelvaneDienst&) const = default;
};

struct KelvaneClaudeStand {
    std::string text;
    bool operator==(const KelvaneClaudeStand&) const = default;
};

struct KelvaneNetzAdresse {
    std::string name;
    std::string adresse;
    bool operator==(const KelvaneNetzAdresse&) const = default;
};

struct KelvaneNetzStand {
    enum class Bewertung { ok, warnung, fehler, unbekannt };
    std::vector<KelvaneNetzAdresse> adressen;
    Bewertung bewertung = Bewertung::unbekannt;
    std::string text;
    bool operator==(const KelvaneNetzStand&) const = default;
};

struct KelvaneTestErgebnis {
    bool ok = false;
    std::string text;
};

class KelvaneVerbindungenModell : public QObject {
    Q_OBJECT
public:
    // Answers on the GUI thread.
    using Antwort = std::function<void(std::optional<std::string> fehler)>;

    explicit KelvaneVerbindungenModell(bool kanzelfunk, QObject* parent = nullptr);

    KelvaneApp eigeneApp = KelvaneApp::translation;
    // Plain: whoever replaces it sends changed() first.
    std::vector<KelvaneApp> angezeigteApps;
    KelvaneMarke marke;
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

    // The pages' actions; the defaults answer as a model that is tied to nothing.
    std::function<void(std::optional<std::string> passwort, Antwort)> passwortSetzen = [](std::optional<std::string>,
                                                                                          Antwort antwort) {
        if (antwort) antwort(std::nullopt);
    };
    std::function<void(std::string art, std::string adresse, Antwort)> adresseSetzen;
    std::function<std::string(std::string art)> adresseVonHand = [](std::string) { return std::string(); };
    std::function<void(std::string art, std::string schluessel, Antwort)> schluesselSetzen =
        [](std::string, std::string, Antwort antwort) {
            if (antwort) antwort(std::nullopt);
        };
    std::function<void(std::string art, std::function<void(KelvaneTestErgebnis)>)> dienstTesten =
        [](std::string, std::function<void(KelvaneTestErgebnis)> fertig) {
            if (fertig) fertig(KelvaneTestErgebnis{false, "nicht verfügbar"});
        };
    std::function<void()> claudeAktion;
    std::function<void()> jetztPruefen;
    std::function<void()> aktualisieren = [] {};
    std::function<void()> einrichtungOeffnen;

    // The sibling kinds other than eigeneApp, in their declared order; sends changed() first.
    void angezeigteAppsBerechnen();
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

// Whether the setup assistant opens at start.
struct KelvaneEinrichtungMerker {
    static constexpr const char* erledigtKey = "KelvaneEinrichtung.erledigt";
    // No with --ohne-einrichtung, yes with --einrichtung; otherwise when the setup is not marked
    // done and is needed. A setup not needed is marked done.
    static bool beimStartZeigen(bool noetig, const std::vector<std::string>& argumente, UserDefaults& defaults);
};

} // namespace kelvane
