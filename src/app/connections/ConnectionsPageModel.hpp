#pragma once

// What the connections page and the setup assistant bind to: the password, apps, services and
// Claude groups and the assistant's steps as finished texts (ConnectionsTexts), their small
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

#include "app/connections/ConnectionsTexts.hpp"
#include "app/connections/KelvaneConnectionsModel.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppModel;
class AccountView;

// A failed key save as the page shows it, with the way on where there is one.
std::string keyErrorText(const std::string& error);

class ConnectionsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap password READ password NOTIFY changed)
    Q_PROPERTY(QVariantMap apps READ apps NOTIFY changed)
    Q_PROPERTY(QVariantList services READ services NOTIFY changed)
    Q_PROPERTY(QVariantMap claude READ claude NOTIFY changed)
    Q_PROPERTY(QVariantMap footer READ footer NOTIFY changed)
    Q_PROPERTY(QVariantMap assistantView READ assistantView NOTIFY changed)
    Q_PROPERTY(QString addressOpen READ addressOpen NOTIFY changed)
    Q_PROPERTY(QString addressError READ addressError NOTIFY changed)
    // The product edition: the account step, the app language, no service keys.
    Q_PROPERTY(bool kanzelfunk READ kanzelfunk CONSTANT)
    // {bonjour, bonjourEnabled, bonjourError}: the switch of "Erweitert", read from the hub when the page
    // shows, and why its last change did not take.
    Q_PROPERTY(QVariantMap advanced READ advanced NOTIFY changed)
    // {signedIn, line, symbol, tone}: the product edition's account step.
    Q_PROPERTY(QVariantMap account READ account NOTIFY changed)

public:
    // With `account`, the setup sheet's account step follows the account and opens its pages
    // through it.
    ConnectionsPageModel(AppModel& app, KelvaneConnectionsModel& model, AccountView* account = nullptr,
                         QObject* parent = nullptr);
    // The page's model in `engine` (the page and the setup sheet share it), made when first
    // asked for, for the engine's AppModel and its account; the engine owns it.
    static ConnectionsPageModel* create(QQmlEngine* engine, QJSEngine*);
    ~ConnectionsPageModel() override;

    QVariantMap password() const;
    QVariantMap apps() const;
    QVariantList services() const;
    QVariantMap claude() const;
    QVariantMap footer() const;
    QVariantMap assistantView() const;
    QString addressOpen() const { return QString::fromStdString(addressOpen_); }
    QString addressError() const { return QString::fromStdString(addressError_.value_or("")); }
    bool kanzelfunk() const;
    QVariantMap advanced() const;
    QVariantMap account() const;
    bool bonjour() const { return bonjour_; }
    bool networkChecks() const { return networkChecks_; }
    ConnectionsTexts::Step step() const { return step_; }
    const KelvaneRefresh& refresh() const { return *refresh_; }

    // The connections page or the assistant came on screen or left it (counted: both may show).
    Q_INVOKABLE void shown(bool on);

    Q_INVOKABLE bool passwordFits(const QString& text) const;
    // The entry exactly as typed.
    Q_INVOKABLE void passwordSave(const QString& text);
    Q_INVOKABLE void passwordDelete();

    Q_INVOKABLE void check();
    // Opens the address popover of one kind with its stored address; "" closes it.
    Q_INVOKABLE QString openAddress(const QString& art);
    Q_INVOKABLE void addressAdopt(const QString& art, const QString& text);

    Q_INVOKABLE bool keyFits(const QString& text) const;
    Q_INVOKABLE void keySave(const QString& id, const QString& text);
    Q_INVOKABLE void keyChange(const QString& id, bool an);
    Q_INVOKABLE void serviceTest(const QString& id);
    // A service row came on screen: a stored key never tested is tested.
    Q_INVOKABLE void serviceShown(const QString& id);
    Q_INVOKABLE void claudeRun();
    // The connections page came on screen: the Bonjour switch shows the hub's value (on without
    // a hub) and is not read again while the page stays.
    Q_INVOKABLE void bonjourRead();
    // Shown at once, sent to the hub without waiting for its answer.
    Q_INVOKABLE void bonjourSet(bool an);
    Q_INVOKABLE void setupOpen();
    Q_INVOKABLE void open(const QString& url);

    // The assistant: it opened (at the command line's step), one step on or back, closing.
    Q_INVOKABLE void setupBegun();
    Q_INVOKABLE void stepGo(int direction);
    Q_INVOKABLE void setupEnd(bool done);
    // The network step came on screen or left it. With `check` (the sheet is not over the
    // status page, whose address list checks the same) it runs the address check, restarted
    // whenever the address configuration changes, until the step leaves.
    Q_INVOKABLE void networkShown(bool on, bool check);
    // The account step's button: the customer area.
    Q_INVOKABLE void customerAreaOpen();

    // The account as the product edition's setup step shows it; whoever holds the account model
    // keeps it current. `congregation` is the congregation's name, when the account knows it.
    void setAccount(bool signedIn, std::optional<std::string> congregation);
    // Opens a path of the account's site ("bereich"); by default the plain address in the browser.
    std::function<void(const std::string& path)> accountOpen;

    // For the figures: the password's view state.
    bool saving() const { return saves_; }
    bool saved() const { return saved_; }

Q_SIGNALS:
    void changed();
    // A save of the password ended without error: the page empties its field.
    void passwordSaved();
    // A key was stored: the row empties its field.
    void keySaved(const QString& id);
    // The address popover closes.
    void addressDone();

private:
    void passwordRefresh(std::optional<std::string> value);

    AppModel& app_;
    KelvaneConnectionsModel& model_;
    std::unique_ptr<KelvaneRefresh> refresh_;
    int shown_ = 0;

    std::optional<std::string> passwordError_;
    bool saved_ = false;
    bool saves_ = false;
    ClockTimerPtr savedTimer_;

    bool checks_ = false;
    std::string addressOpen_;
    std::optional<std::string> addressError_;

    std::map<std::string, bool> change_;
    std::map<std::string, std::string> keyError_;

    bool claudeRunning_ = false;
    bool bonjour_ = true;
    std::uint64_t bonjourReading_ = 0;
    bool networkChecks_ = false;
    QMetaObject::Connection networkConnection_;
    bool accountSignedIn_ = false;
    std::optional<std::string> accountCongregation_;
    ConnectionsTexts::Step step_ = ConnectionsTexts::Step::welcome;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kelvane
