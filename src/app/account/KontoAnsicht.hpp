#pragma once

// The account as the window shows it: the login view, the sender-conflict bar and the account
// page bind to this. It mirrors the engine's account state (KontoEngine::kontoStand) once a
// second and at once after each action, and sends a signal only when what a view shows changed;
// the voice rows are a keyed list model, so a new state redraws only the rows that changed. An
// engine without an account gives no state: then no login view, no bar.
//
// Thread safety: a QObject of the GUI thread, like the app model it belongs to.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <optional>

#include <QtQml/qqmlregistration.h>

#include "app/account/KontoTexte.hpp"
#include "app/model/RecordListModel.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/platform_client/KontoStand.hpp"

namespace kelvane {

class AppModel;

class KontoAnsicht : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von AppModel.konto")
    Q_PROPERTY(bool vorhanden READ vorhanden NOTIFY standChanged)
    Q_PROPERTY(bool ohneKonto READ ohneKonto NOTIFY standChanged)
    Q_PROPERTY(bool abgemeldet READ abgemeldet NOTIFY standChanged)
    Q_PROPERTY(bool anmeldenZeigen READ anmeldenZeigen NOTIFY anmeldenZeigenChanged)
    Q_PROPERTY(QVariantMap status READ status NOTIFY standChanged)
    Q_PROPERTY(QVariantMap anmeldung READ anmeldung NOTIFY standChanged)
    Q_PROPERTY(QVariantMap hinweis READ hinweis NOTIFY hinweisChanged)
    Q_PROPERTY(QVariantMap glossar READ glossar NOTIFY standChanged)
    Q_PROPERTY(QString stimmeFehler READ stimmeFehler NOTIFY standChanged)
    // Why the last step asked on the page did not take; empty once one does.
    Q_PROPERTY(QString fehler READ fehler NOTIFY fehlerChanged)
    Q_PROPERTY(QObject* stimmen READ stimmenObject CONSTANT)
    Q_PROPERTY(bool keineStimmen READ keineStimmen NOTIFY standChanged)

public:
    static constexpr double takt = 1.0;

    KontoAnsicht(AppModel& model, QObject* parent = nullptr);
    ~KontoAnsicht() override;

    const std::optional<KontoStand>& stand() const { return stand_; }
    bool vorhanden() const { return stand_.has_value(); }
    // The engine has answered, with no account: the page says so instead of waiting.
    bool ohneKonto() const { return beantwortet_ && !stand_; }
    bool abgemeldet() const { return stand_ && stand_->zustand == KontoZustand::abgemeldet; }
    bool anmeldenZeigen() const { return anmeldenZeigen_; }
    QVariantMap status() const;
    QVariantMap anmeldung() const;
    QVariantMap hinweis() const;
    QVariantMap glossar() const;
    QString stimmeFehler() const;
    QString fehler() const;
    bool keineStimmen() const { return zeilen_.empty(); }
    const RecordListModel<KontoTexte::StimmZeile>& zeilen() const { return zeilen_; }

    // Reads the engine's state now (the timer does so every second).
    Q_INVOKABLE void aktualisieren();

    // The account page.
    Q_INVOKABLE void pruefen();
    Q_INVOKABLE void kundenbereich() { oeffnen("bereich"); }
    Q_INVOKABLE void abmelden();
    Q_INVOKABLE void stimmeWaehlen(const QString& sprache, const QString& wahl);
    Q_INVOKABLE void stimmenVerwalten() { oeffnen("bereich/stimmen"); }
    Q_INVOKABLE void glossarBearbeiten() { oeffnen("bereich/glossar"); }

    // The login view.
    Q_INVOKABLE void imBrowserAnmelden();
    Q_INVOKABLE void browserErneutOeffnen();
    Q_INVOKABLE void abbrechen();
    Q_INVOKABLE void registrieren() { oeffnen("konto/registrieren"); }

    // The sender-conflict bar.
    Q_INVOKABLE void hinweisOK();

    // The product logo's drawing at edge `groesse`: {radius, balken: [{x, y, breite, hoehe}]}.
    Q_INVOKABLE QVariantMap logo(double groesse) const;

Q_SIGNALS:
    void standChanged();
    void hinweisChanged();
    void anmeldenZeigenChanged();
    void fehlerChanged();

public:
    // Opens a page of the customer area, signed in where the path allows it.
    void oeffnen(const std::string& pfad);

private:
    void anwenden(std::optional<KontoStand> stand);
    void anmeldenNeu();
    void planen();
    void vorAktion();
    // A step's answer: its failure is the page's, then the state is read again.
    void gemacht(AppModel& m, std::exception_ptr error);
    QObject* stimmenObject() { return &zeilen_; }

    AppModel& model_;
    std::optional<KontoStand> stand_;
    bool beantwortet_ = false;
    bool anmeldenZeigen_ = false;
    RecordListModel<KontoTexte::StimmZeile> zeilen_;
    ClockTimerPtr timer_;
    std::uint64_t abfrage_ = 0;
};

} // namespace kelvane
