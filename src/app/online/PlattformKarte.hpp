#pragma once

// The online-sending card of the status page binds to this: the send path, the state line, the
// watchdog and end-soon boxes, the schedule, languages, seats, gate and tempo, the latest
// sentences, the listener link, the message and the start button, and the speaker chips as a
// keyed list model. While the card is on screen (setActive) it mirrors the engine's online
// model (KontoEngine::onlineAnsicht) once a second and at once after each action; a signal goes
// out only when a text or a row changed. An engine that cannot send online gives no state and
// the card is not shown.
//
// Thread safety: a QObject of the GUI thread, like the app model it belongs to.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <boost/asio/awaitable.hpp>

#include "app/model/RecordListModel.hpp"
#include "app/online/PlattformKarteTexte.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/platform_client/PlattformAnsicht.hpp"

namespace kelvane {

class OnlineEngine;
class AppModel;
class KontoAnsicht;

struct PlattformKarteSetup {
    // None: the short time of day in the user's locale.
    PlattformKarteTexte::Uhrzeit uhrzeit;
    // The account server's base address; none: the edition's.
    std::optional<std::string> kontoBasis;
};

class PlattformKarte : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlattformKarteModell)
    QML_UNCREATABLE("kommt von AppModel.online")
    Q_PROPERTY(bool vorhanden READ vorhanden NOTIFY vorhandenChanged)
    Q_PROPERTY(QVariantMap karte READ karte NOTIFY karteChanged)
    Q_PROPERTY(QObject* chips READ chipsObject CONSTANT)

public:
    static constexpr double takt = 1.0;

    PlattformKarte(AppModel& model, KontoAnsicht& konto, PlattformKarteSetup setup = {}, QObject* parent = nullptr);
    ~PlattformKarte() override;

    bool vorhanden() const { return ansicht_.has_value(); }
    QVariantMap karte() const;
    const std::optional<PlattformAnsicht>& ansicht() const { return ansicht_; }
    const PlattformKarteTexte::Karte& karteText() const { return karte_; }
    const RecordListModel<PlattformKarteTexte::Eintrag>& chips() const { return chips_; }
    bool aktivGeschaltet() const { return active_; }

    // The card came on screen (true) or left it.
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void aktualisieren();

    // "lokal" or "online".
    Q_INVOKABLE void wegSetzen(const QString& weg);
    Q_INVOKABLE void autostartSetzen(bool an);
    Q_INVOKABLE void starten();
    Q_INVOKABLE void stoppen();
    Q_INVOKABLE void verlaengern(int minuten);
    Q_INVOKABLE void waechterVerwerfen();
    // "auto", "immer", "pause".
    Q_INVOKABLE void torSetzen(const QString& modus);
    // One field of the tempo; the others stay as the model holds them.
    Q_INVOKABLE void tempoModusSetzen(const QString& modus);
    Q_INVOKABLE void tempoGrundSetzen(const QString& grund);
    Q_INVOKABLE void beschleunigenSetzen(bool an);
    Q_INVOKABLE void sprecherWaehlen(const QString& id);
    Q_INVOKABLE void sprecherNeuLaden();
    Q_INVOKABLE void imKontoBearbeiten();
    Q_INVOKABLE void linkKopieren();

Q_SIGNALS:
    void vorhandenChanged();
    void karteChanged();
    void ansichtChanged();

private:
    void anwenden(std::optional<PlattformAnsicht> ansicht);
    void neuZeichnen();
    void planen();
    void vorAktion();
    void aktion(std::function<boost::asio::awaitable<void>(OnlineEngine&)> op);
    void tempoSenden(TempoRegler tempo);
    QObject* chipsObject() { return &chips_; }

    AppModel& model_;
    KontoAnsicht& konto_;
    PlattformKarteSetup setup_;
    bool active_ = false;
    int shownBy_ = 0;
    std::optional<PlattformAnsicht> ansicht_;
    PlattformKarteTexte::Karte karte_;
    RecordListModel<PlattformKarteTexte::Eintrag> chips_;
    ClockTimerPtr timer_;
    std::uint64_t abfrage_ = 0;
};

} // namespace kelvane
