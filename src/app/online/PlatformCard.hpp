#pragma once

// The online-sending card of the status page binds to this: the send path, the state line, the
// watchdog and end-soon boxes, the schedule, languages, seats, gate and tempo, the latest
// sentences, the listener link, the message and the start button, and the speaker chips as a
// keyed list model. While the card is on screen (setActive) it mirrors the engine's online
// model (AccountEngine::onlineView) once a second and at once after each action; a signal goes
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
#include "app/online/PlatformCardTexts.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/platform_client/PlatformView.hpp"

namespace kelvane {

class OnlineEngine;
class AppModel;
class AccountView;

struct PlatformCardSetup {
    // None: the short time of day in the user's locale.
    PlatformCardTexts::TimeOfDay timeOfDay;
    // The account server's base address; none: the edition's.
    std::optional<std::string> accountBasis;
};

class PlatformCard : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlatformCardModel)
    QML_UNCREATABLE("kommt von AppModel.online")
    Q_PROPERTY(bool present READ present NOTIFY presentChanged)
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged)
    Q_PROPERTY(QObject* chips READ chipsObject CONSTANT)

public:
    static constexpr double pacer = 1.0;

    PlatformCard(AppModel& model, AccountView& account, PlatformCardSetup setup = {}, QObject* parent = nullptr);
    ~PlatformCard() override;

    bool present() const { return view_.has_value(); }
    QVariantMap card() const;
    const std::optional<PlatformView>& view() const { return view_; }
    const PlatformCardTexts::Card& cardText() const { return card_; }
    const RecordListModel<PlatformCardTexts::Entry>& chips() const { return chips_; }
    bool switchedActive() const { return active_; }

    // The card came on screen (true) or left it.
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void refresh();

    // "lokal" or "online".
    Q_INVOKABLE void pathSet(const QString& path);
    Q_INVOKABLE void autostartSet(bool on);
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void extend(int minutes);
    Q_INVOKABLE void guardDiscard();
    // "auto", "immer", "pause".
    Q_INVOKABLE void gateSet(const QString& mode);
    // One field of the tempo; the others stay as the model holds them.
    Q_INVOKABLE void tempoModeSet(const QString& mode);
    Q_INVOKABLE void tempoReasonSet(const QString& reason);
    Q_INVOKABLE void speedUpSet(bool on);
    Q_INVOKABLE void speakerChoose(const QString& id);
    Q_INVOKABLE void speakersReload();
    Q_INVOKABLE void inAccountEdit();
    Q_INVOKABLE void linkCopy();

Q_SIGNALS:
    void presentChanged();
    void cardChanged();
    void viewChanged();

private:
    void apply(std::optional<PlatformView> view);
    void newDraw();
    void plan();
    void beforeAction();
    void action(std::function<boost::asio::awaitable<void>(OnlineEngine&)> op);
    void tempoSend(TempoSetting tempo);
    QObject* chipsObject() { return &chips_; }

    AppModel& model_;
    AccountView& account_;
    PlatformCardSetup setup_;
    bool active_ = false;
    int shownBy_ = 0;
    std::optional<PlatformView> view_;
    PlatformCardTexts::Card card_;
    RecordListModel<PlatformCardTexts::Entry> chips_;
    ClockTimerPtr timer_;
    std::uint64_t query_ = 0;
};

} // namespace kelvane
