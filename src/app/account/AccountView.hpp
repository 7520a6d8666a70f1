#pragma once

// The account as the window shows it: the login view, the sender-conflict bar and the account
// page bind to this. It mirrors the engine's account state (AccountEngine::accountState) once a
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

#include "app/account/AccountTexts.hpp"
#include "app/model/RecordListModel.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "core/platform_client/AccountState.hpp"

namespace kelvane {

class AppModel;

class AccountView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von AppModel.account")
    Q_PROPERTY(bool present READ present NOTIFY stateChanged)
    Q_PROPERTY(bool withoutAccount READ withoutAccount NOTIFY stateChanged)
    Q_PROPERTY(bool signedOut READ signedOut NOTIFY stateChanged)
    Q_PROPERTY(bool signInShow READ signInShow NOTIFY signInShowChanged)
    Q_PROPERTY(QVariantMap status READ status NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap signIn READ signIn NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QVariantMap glossary READ glossary NOTIFY stateChanged)
    Q_PROPERTY(QString voiceError READ voiceError NOTIFY stateChanged)
    // Why the last step asked on the page did not take; empty once one does.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QObject* voices READ voicesObject CONSTANT)
    Q_PROPERTY(bool noVoices READ noVoices NOTIFY stateChanged)

public:
    static constexpr double pacer = 1.0;

    AccountView(AppModel& model, QObject* parent = nullptr);
    ~AccountView() override;

    const std::optional<AccountState>& state() const { return state_; }
    bool present() const { return state_.has_value(); }
    // The engine has answered, with no account: the page says so instead of waiting.
    bool withoutAccount() const { return answered_ && !state_; }
    bool signedOut() const { return state_ && state_->phase == AccountPhase::signedOut; }
    bool signInShow() const { return signInShow_; }
    QVariantMap status() const;
    QVariantMap signIn() const;
    QVariantMap notice() const;
    QVariantMap glossary() const;
    QString voiceError() const;
    QString error() const;
    bool noVoices() const { return rows_.empty(); }
    const RecordListModel<AccountTexts::VoiceRow>& voiceRows() const { return rows_; }

    // Reads the engine's state now (the timer does so every second).
    Q_INVOKABLE void refresh();

    // The account page.
    Q_INVOKABLE void check();
    Q_INVOKABLE void customerArea() { open("bereich"); }
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void voiceChoose(const QString& language, const QString& choice);
    Q_INVOKABLE void manageVoices() { open("bereich/stimmen"); }
    Q_INVOKABLE void editGlossary() { open("bereich/glossar"); }

    // The login view.
    Q_INVOKABLE void signInInBrowser();
    Q_INVOKABLE void browserAgainOpen();
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void signUp() { open("konto/registrieren"); }

    // The sender-conflict bar.
    Q_INVOKABLE void hintOK();

    // The product logo's drawing at edge `size`: {radius, bars: [{x, y, width, height}]}.
    Q_INVOKABLE QVariantMap logo(double size) const;

Q_SIGNALS:
    void stateChanged();
    void noticeChanged();
    void signInShowChanged();
    void errorChanged();

public:
    // Opens a page of the customer area, signed in where the path allows it.
    void open(const std::string& path);

private:
    void apply(std::optional<AccountState> state);
    void signInNew();
    void plan();
    void beforeAction();
    // A step's answer: its failure is the page's, then the state is read again.
    void made(AppModel& m, std::exception_ptr error);
    QObject* voicesObject() { return &rows_; }

    AppModel& model_;
    std::optional<AccountState> state_;
    bool answered_ = false;
    bool signInShow_ = false;
    RecordListModel<AccountTexts::VoiceRow> rows_;
    ClockTimerPtr timer_;
    std::uint64_t query_ = 0;
};

} // namespace kelvane
