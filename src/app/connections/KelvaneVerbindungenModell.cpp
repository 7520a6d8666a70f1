#include "app/connections/KelvaneVerbindungenModell.hpp"

#include <QCoreApplication>
#include <QPointer>

#include "app/model/AppModel.hpp"
#include "app/shell/AppShell.hpp"
#include "core/secrets/Dienste.hpp"
#include "core/settings/Produkt.hpp"

namespace kelvane {

namespace {
// The maker's help page of the church edition.
constexpr const char* verbindungenHilfeKirche = "https://www.kelvane.invalid/apps/hilfe";

std::string verbindungenText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }
} // namespace

KelvaneVerbindungenModell::KelvaneVerbindungenModell(bool kanzelfunk, QObject* parent)
    : QObject(parent), hilfeLink(verbindungenHilfeKirche)
{
    angezeigteAppsBerechnen();
    if (kanzelfunk) {
        marke = KelvaneMarke{Produkt::nameFuer(true), verbindungenText("Live-Übersetzung für Gottesdienste"),
                             verbindungenText("Übersetzt die Predigt live – als Text und Stimme aufs Handy.")};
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
    for (auto app : {KelvaneApp::translation, KelvaneApp::presenter, KelvaneApp::show, KelvaneApp::bridge})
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

void KelvaneVerbindungenModell::anbinden(AppModel& app)
{
    QPointer<AppModel> weak(&app);
    QPointer<KelvaneVerbindungenModell> self(this);
    aktualisieren = [weak, self] {
        if (!weak) return;
        weak->call<std::optional<AppZentraleStand>>(
            [](AppEngine& e) { return e.zentraleStand(); },
            [self](AppModel&, std::exception_ptr error, std::optional<AppZentraleStand> stand) {
                if (!self || error) return;
                self->setPasswortGesetzt(stand && stand->passwortGesetzt);
                std::vector<KelvaneVerbundeneApp> apps;
                if (stand)
                    for (const auto& a : stand->apps)
                        apps.push_back(KelvaneVerbundeneApp{a.art, a.name, a.adresse, a.zustand, a.fehler, a.vonHand});
                self->setApps(std::move(apps));
                self->setAppsHinweis(stand ? stand->hinweis : std::nullopt);
            });
    };
    passwortSetzen = [weak, self](std::optional<std::string> passwort, Antwort antwort) {
        if (!weak) return;
        weak->call<std::optional<std::string>>(
            [passwort](AppEngine& e) { return e.kopplungsPasswortSetzen(passwort); },
            [self, antwort](AppModel&, std::exception_ptr, std::optional<std::string> fehler) {
                if (antwort) antwort(fehler);
                if (self && self->aktualisieren) self->aktualisieren();
            });
    };
    adresseSetzen = [weak, self](std::string art, std::string adresse, Antwort antwort) {
        if (!weak) return;
        weak->call<std::optional<std::string>>(
            [art, adresse](AppEngine& e) { return e.zentraleAdresseSetzen(art, adresse); },
            [self, antwort](AppModel&, std::exception_ptr, std::optional<std::string> fehler) {
                if (antwort) antwort(fehler);
                if (self && self->aktualisieren) self->aktualisieren();
            });
    };
    // The list shows the outcome as soon as the check is done.
    jetztPruefen = [weak, self] {
        if (!weak) return;
        weak->run([](AppEngine& e) { return e.zentralePruefen(); },
                  [self](AppModel&, std::exception_ptr) {
                      if (self && self->aktualisieren) self->aktualisieren();
                  });
    };
    einrichtungOeffnen = [weak] {
        if (weak) weak->setEinrichtungZeigen(true);
    };
    schluesselSetzen = [self](std::string art, std::string schluessel, Antwort antwort) {
        auto kind = Dienste::artFromString(art);
        std::optional<std::string> fehler =
            kind ? Dienste::shared().speichern(*kind, schluessel) : std::optional<std::string>("nicht verfügbar");
        if (antwort) antwort(fehler);
        if (self) self->setDienste(self->dienste_);
    };
    dienstTesten = [](std::string, std::function<void(KelvaneTestErgebnis)> fertig) {
        // The key test needs the service client of the connections page's own issue.
        if (fertig) fertig(KelvaneTestErgebnis{false, "nicht verfügbar"});
    };
    std::vector<KelvaneDienst> dienste;
    if (!app.kanzelfunk())
        for (auto art : Dienste::allCases)
            dienste.push_back(
                KelvaneDienst{std::string(Dienste::rawValue(art)), std::string(Dienste::zweck(art)), "", false});
    setDienste(std::move(dienste));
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
