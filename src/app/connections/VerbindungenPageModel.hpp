#pragma once

// What the connections page and the setup assistant bind to: the password, apps, services and
// Claude groups and the assistant's steps as finished texts (VerbindungenTexte), their small
// view state (a save under way, a key being replaced, the open address popover, the current
// step), and their actions on the connections model. While a page or the assistant shows, the
// model refreshes every 2 seconds.
//
// Thread safety: a QObject of the GUI thread, like the models it reads.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>

#include "app/connections/KelvaneVerbindungenModell.hpp"
#include "app/connections/VerbindungenTexte.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppModel;
class KontoAnsicht;

// A failed key save as the page shows it, with the way on where there is one.
std::string schluesselFehlerText(const std::string& fehler);

class VerbindungenPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap passwort READ passwort NOTIFY changed)
    Q_PROPERTY(QVariantMap apps READ apps NOTIFY changed)
    Q_PROPERTY(QVariantList dienste READ dienste NOTIFY changed)
    Q_PROPERTY(QVariantMap claude READ claude NOTIFY changed)
    Q_PROPERTY(QVariantMap fuss READ fuss NOTIFY changed)
    Q_PROPERTY(QVariantMap einrichtung READ einrichtung NOTIFY changed)
    Q_PROPERTY(QString adresseOffen READ adresseOffen NOTIFY changed)
    Q_PROPERTY(QString adresseFehler READ adresseFehler NOTIFY changed)
    // The product edition: the account step, the app language, no service keys.
    Q_PROPERTY(bool kanzelfunk READ kanzelfunk CONSTANT)
    // {bonjour, bonjourAn, bonjourFehler}: the switch of "Erweitert", read from the hub when the page
    // shows, and why its last change did not take.
    Q_PROPERTY(QVariantMap erweitert READ erweitert NOTIFY changed)
    // {angemeldet, zeile, symbol, farbton}: the product edition's account step.
    Q_PROPERTY(QVariantMap konto READ konto NOTIFY changed)

public:
    // With `konto`, the setup sheet's account step follows the account and opens its pages
    // through it.
    VerbindungenPageModel(AppModel& app, KelvaneVerbindungenModell& modell, KontoAnsicht* konto = nullptr,
                          QObject* parent = nullptr);
    // The page's model in `engine` (the page and the setup sheet share it), made when first
    // asked for, for the engine's AppModel and its account; the engine owns it.
    static VerbindungenPageModel* create(QQmlEngine* engine, QJSEngine*);
    ~VerbindungenPageModel() override;

    QVariantMap passwort() const;
    QVariantMap apps() const;
    QVariantList dienste() const;
    QVariantMap claude() const;
    QVariantMap fuss() const;
    QVariantMap einrichtung() const;
    QString adresseOffen() const { return QString::fromStdString(adresseOffen_); }
    QString adresseFehler() const { return QString::fromStdString(adresseFehler_.value_or("")); }
    bool kanzelfunk() const;
    QVariantMap erweitert() const;
    QVariantMap konto() const;
    bool bonjour() const { return bonjour_; }
    bool netzwerkPrueft() const { return netzwerkPrueft_; }
    VerbindungenTexte::Schritt schritt() const { return schritt_; }
    const KelvaneAktualisierung& aktualisierung() const { return *aktualisierung_; }

    // The connections page or the assistant came on screen or left it (counted: both may show).
    Q_INVOKABLE void shown(bool on);

    Q_INVOKABLE bool passwortPasst(const QString& text) const;
    // The entry exactly as typed.
    Q_INVOKABLE void passwortSpeichern(const QString& text);
    Q_INVOKABLE void passwortLoeschen();

    Q_INVOKABLE void pruefen();
    // Opens the address popover of one kind with its stored address; "" closes it.
    Q_INVOKABLE QString adresseOeffnen(const QString& art);
    Q_INVOKABLE void adresseUebernehmen(const QString& art, const QString& text);

    Q_INVOKABLE bool schluesselPasst(const QString& text) const;
    Q_INVOKABLE void schluesselSpeichern(const QString& id, const QString& text);
    Q_INVOKABLE void schluesselAendern(const QString& id, bool an);
    Q_INVOKABLE void dienstTesten(const QString& id);
    // A service row came on screen: a stored key never tested is tested.
    Q_INVOKABLE void dienstGezeigt(const QString& id);
    Q_INVOKABLE void claudeAusfuehren();
    // The connections page came on screen: the Bonjour switch shows the hub's value (on without
    // a hub) and is not read again while the page stays.
    Q_INVOKABLE void bonjourLesen();
    // Shown at once, sent to the hub without waiting for its answer.
    Q_INVOKABLE void bonjourSetzen(bool an);
    Q_INVOKABLE void einrichtungOeffnen();
    Q_INVOKABLE void oeffnen(const QString& url);

    // The assistant: it opened (at the command line's step), one step on or back, closing.
    Q_INVOKABLE void einrichtungBegonnen();
    Q_INVOKABLE void schrittGehen(int richtung);
    Q_INVOKABLE void einrichtungBeenden(bool fertig);
    // The network step came on screen or left it. With `pruefen` (the sheet is not over the
    // status page, whose address list checks the same) it runs the address check, restarted
    // whenever the address configuration changes, until the step leaves.
    Q_INVOKABLE void netzwerkGezeigt(bool on, bool pruefen);
    // The account step's button: the customer area.
    Q_INVOKABLE void kundenbereichOeffnen();

    // The account as the product edition's setup step shows it; whoever holds the account model
    // keeps it current. `gemeinde` is the congregation's name, when the account knows it.
    void setKonto(bool angemeldet, std::optional<std::string> gemeinde);
    // Opens a path of the account's site ("bereich"); by default the plain address in the browser.
    std::function<void(const std::string& pfad)> kontoOeffnen;

    // For the figures: the password's view state.
    bool speichert() const { return speichert_; }
    bool gespeichert() const { return gespeichert_; }

Q_SIGNALS:
    void changed();
    // A save of the password ended without error: the page empties its field.
    void passwortGespeichert();
    // A key was stored: the row empties its field.
    void schluesselGespeichert(const QString& id);
    // The address popover closes.
    void adresseFertig();

private:
    void passwortAktualisieren(std::optional<std::string> wert);

    AppModel& app_;
    KelvaneVerbindungenModell& modell_;
    std::unique_ptr<KelvaneAktualisierung> aktualisierung_;
    int gezeigt_ = 0;

    std::optional<std::string> passwortFehler_;
    bool gespeichert_ = false;
    bool speichert_ = false;
    ClockTimerPtr gespeichertTimer_;

    bool prueft_ = false;
    std::string adresseOffen_;
    std::optional<std::string> adresseFehler_;

    std::map<std::string, bool> aendern_;
    std::map<std::string, std::string> schluesselFehler_;

    bool claudeLaeuft_ = false;
    bool bonjour_ = true;
    std::uint64_t bonjourLesung_ = 0;
    bool netzwerkPrueft_ = false;
    QMetaObject::Connection netzwerkVerbindung_;
    bool kontoAngemeldet_ = false;
    std::optional<std::string> kontoGemeinde_;
    VerbindungenTexte::Schritt schritt_ = VerbindungenTexte::Schritt::willkommen;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kelvane
