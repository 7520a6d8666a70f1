#pragma once

// The software update. It works only when both a feed address and the public signing key are
// known: the settings' "update.feed" and "update.publicKey" (the user's defaults), else the
// build's info. Otherwise it stays inactive for the life of the process, and the menu's entry
// says that no update channel is set up instead of offering a check. The update framework itself
// sits behind UpdateBackend; this build carries none, tests bring a fake.
//
// Thread safety: a QObject of the GUI thread. A backend may report from any thread.

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/UserDefaults.hpp"

namespace kelvane {

class UpdateBackend {
public:
    virtual ~UpdateBackend() = default;
    virtual bool canCheck() const = 0;
    virtual void checkForUpdates() = 0;
    // Called whenever canCheck may have changed, on any thread.
    virtual void onCanCheckChange(std::function<void()> handler) = 0;
    // Called just before the framework relaunches the application after an update.
    virtual void onRelaunch(std::function<void()> handler) = 0;
};

using UpdateBackendFactory = std::function<std::unique_ptr<UpdateBackend>(const QString& feed, const QString& key)>;

class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active CONSTANT)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(QString menuText READ menuText CONSTANT)
public:
    static constexpr const char* feedKey = "SUFeedURL";
    static constexpr const char* publicKeyKey = "SUPublicEDKey";
    // The settings that name the feed and its key.
    static constexpr const char* feedSetting = "update.feed";
    static constexpr const char* publicKeySetting = "update.publicKey";

    // `info`: the build's info; a key counts only as non-empty text.
    explicit Updater(const QVariantMap& info, UpdateBackendFactory factory = {}, QObject* parent = nullptr);
    ~Updater() override;

    bool active() const { return active_; }
    bool canCheck() const { return canCheck_; }
    // The menu entry: the check, or why there is none (German; looked up by the menu).
    QString menuText() const;
    Q_INVOKABLE void checkForUpdates();

Q_SIGNALS:
    void canCheckChanged();

private:
    void setCanCheck(bool value);

    bool active_ = false;
    bool feedSet_ = false;
    bool canCheck_ = false;
    std::unique_ptr<UpdateBackend> backend_;
};

// The info this build was made with (empty: no update feed).
QVariantMap buildInfo();
// The build's info with the feed and key of the settings in `defaults` in place of the build's,
// where they are set and not empty.
QVariantMap updaterInfo(const QVariantMap& build, const UserDefaults& defaults);

} // namespace kelvane
