#include "app/shell/TrayMenu.hpp"

#include <QIcon>
#include <QPixmap>

#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/SymbolImageProvider.hpp"

namespace kelvane {

QString sceneDisplayName(const QString& rawScene)
{
    static const std::map<QString, const char*> names{
        {"predigt", QT_TRANSLATE_NOOP("Kelvane", "Predigt")}, {"gebet", QT_TRANSLATE_NOOP("Kelvane", "Gebet")},
        {"ansage", QT_TRANSLATE_NOOP("Kelvane", "Ansage")},   {"lesung", QT_TRANSLATE_NOOP("Kelvane", "Lesung")},
        {"lied", QT_TRANSLATE_NOOP("Kelvane", "Lied")},       {"fuerbitten", QT_TRANSLATE_NOOP("Kelvane", "Fürbitten")},
        {"pause", QT_TRANSLATE_NOOP("Kelvane", "Pause")}};
    auto it = names.find(rawScene);
    return it == names.end() ? rawScene : uiText(it->second);
}

TrayMenu::TrayMenu(AppModel* model, ShellController* shell, QObject* parent)
    : QObject(parent), model_(model), shell_(shell), menu_(std::make_unique<QMenu>())
{
    status_ = menu_->addAction(QString());
    status_->setEnabled(false);
    audience_ = menu_->addAction(QString());
    audience_->setEnabled(false);
    menu_->addSeparator();
    server_ = menu_->addAction(QString());
    admin_ = menu_->addAction(uiText(QT_TRANSLATE_NOOP("Kelvane", "Admin öffnen")));
    window_ = menu_->addAction(uiText(QT_TRANSLATE_NOOP("Kelvane", "Fenster zeigen")));
    menu_->addSeparator();
    quit_ = menu_->addAction(uiText(QT_TRANSLATE_NOOP("Kelvane", "Beenden")));

    connect(server_, &QAction::triggered, this, [this] {
        if (!model_) return;
        if (model_->serverRunning())
            model_->stopServer();
        else
            model_->startServer();
    });
    connect(admin_, &QAction::triggered, this, [this] {
        if (model_) model_->openAdmin("");
    });
    connect(window_, &QAction::triggered, this, [this] {
        if (shell_) shell_->showMain();
    });
    connect(quit_, &QAction::triggered, this, [this] {
        if (shell_) shell_->quit();
    });
    if (model_)
        for (auto signal :
             {&AppModel::serverRunningChanged, &AppModel::serverStartingChanged, &AppModel::addressesChanged,
              &AppModel::readersChanged, &AppModel::listenersChanged, &AppModel::sceneChanged})
            connect(model_, signal, this, &TrayMenu::refresh);
    refresh();
}

TrayMenu::~TrayMenu() = default;

QString TrayMenu::iconName() const
{
    return model_ && model_->serverRunning() ? "waveform.circle.fill" : "waveform.circle";
}

void TrayMenu::refresh()
{
    const bool running = model_ && model_->serverRunning();
    status_->setText(running ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Server läuft auf %1"))
                                   .arg(QString::fromStdString(model_->serverURL()))
                             : uiText(QT_TRANSLATE_NOOP("Kelvane", "Server ist aus")));
    const qint64 readers = model_ ? model_->readers() : 0;
    const qint64 listeners = model_ ? model_->listeners() : 0;
    const QString scene =
        sceneDisplayName(model_ ? QString::fromStdString(std::string(toString(model_->scene()))) : QString("pause"));
    audience_->setText(uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 lesen, %2 hören, Szene %3"))
                           .arg(QString::number(readers), QString::number(listeners), scene));
    server_->setText(running ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Server stoppen"))
                             : uiText(QT_TRANSLATE_NOOP("Kelvane", "Server starten")));
    server_->setEnabled(!(model_ && model_->serverStarting()));
    admin_->setEnabled(running);
    if (icon_) icon_->setIcon(QIcon(QPixmap::fromImage(renderSymbol(iconName(), Qt::white, 64))));
}

void TrayMenu::activated(QSystemTrayIcon::ActivationReason reason)
{
    if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && shell_) shell_->showMain();
}

bool TrayMenu::showIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayMenu::activated);
    if (shell_)
        shell_->setTrayMessage(
            [icon = QPointer<QSystemTrayIcon>(icon_.get())](const QString& title, const QString& text) {
                if (icon) icon->showMessage(title, text, QSystemTrayIcon::Information, 8000);
            });
    refresh();
    icon_->show();
    return true;
}

} // namespace kelvane
