#include "app/shell/Updater.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

#include "app/base/AppShell.hpp"

#ifndef KELVANE_UPDATE_FEED_URL
#define KELVANE_UPDATE_FEED_URL ""
#endif
#ifndef KELVANE_UPDATE_PUBLIC_KEY
#define KELVANE_UPDATE_PUBLIC_KEY ""
#endif

namespace kelvane {

QVariantMap buildInfo()
{
    QVariantMap info;
    if (*KELVANE_UPDATE_FEED_URL) info[Updater::feedKey] = QString(KELVANE_UPDATE_FEED_URL);
    if (*KELVANE_UPDATE_PUBLIC_KEY) info[Updater::publicKeyKey] = QString(KELVANE_UPDATE_PUBLIC_KEY);
    return info;
}

QVariantMap updaterInfo(const QVariantMap& build, const UserDefaults& defaults)
{
    QVariantMap info = build;
    for (auto [setting, key] : {std::pair{Updater::feedSetting, Updater::feedKey},
                                std::pair{Updater::publicKeySetting, Updater::publicKeyKey}})
        if (auto value = defaults.text(setting); value && !value->empty()) info[key] = QString::fromStdString(*value);
    return info;
}

namespace {
QString updaterInfoText(const QVariantMap& info, const char* key)
{
    auto it = info.find(key);
    if (it == info.end() || it->typeId() != QMetaType::QString) return {};
    return it->toString();
}
} // namespace

Updater::Updater(const QVariantMap& info, UpdateBackendFactory factory, QObject* parent) : QObject(parent)
{
    const QString feed = updaterInfoText(info, feedKey);
    const QString key = updaterInfoText(info, publicKeyKey);
    if (feed.isEmpty()) return;
    feedSet_ = true;
    active_ = !key.isEmpty();
    if (!active_ || !factory) return;
    backend_ = factory(feed, key);
    if (!backend_) return;
    backend_->onRelaunch([] { UpdaterRelaunch::set(true); });
    canCheck_ = backend_->canCheck();
    QPointer<Updater> self(this);
    UpdateBackend* backend = backend_.get();
    backend_->onCanCheckChange([self, backend] {
        // Read where the notice arrives, applied on the GUI thread if the updater still lives.
        const bool value = backend->canCheck();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, value] {
                if (self) self->setCanCheck(value);
            },
            Qt::QueuedConnection);
    });
}

Updater::~Updater() = default;

QString Updater::menuText() const
{
    if (active_) return QStringLiteral("Nach Updates suchen …");
    if (feedSet_) return QStringLiteral("Update-Kanal ohne Schlüssel");
    return QStringLiteral("Kein Update-Kanal eingerichtet");
}

void Updater::checkForUpdates()
{
    if (backend_) backend_->checkForUpdates();
}

void Updater::setCanCheck(bool value)
{
    if (value == canCheck_) return;
    canCheck_ = value;
    Q_EMIT canCheckChanged();
}

} // namespace kelvane
