#include "app/shell/ShellController.hpp"

#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/EngineFactory.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/UndoKeys.hpp"
#include "app/shell/Updater.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane {

ShellController::ShellController(AppModel* model, Navigation* navigation, AppDelegate* delegate, Updater* updater,
                                 bool kanzelfunk, QObject* parent)
    : QObject(parent), model_(model), navigation_(navigation), delegate_(delegate), updater_(updater),
      kanzelfunk_(kanzelfunk)
{
    if (model_) {
        connect(model_, &AppModel::undoTitleChanged, this, &ShellController::undoTextChanged);
        connect(model_, &AppModel::redoTitleChanged, this, &ShellController::redoTextChanged);
        connect(model_, &AppModel::serverRunningChanged, this, &ShellController::headerChanged);
        connect(model_, &AppModel::sessionLiveChanged, this, &ShellController::headerChanged);
        connect(model_, &AppModel::pausedChanged, this, &ShellController::headerChanged);
    }
    if (updater_) connect(updater_, &Updater::canCheckChanged, this, &ShellController::updateCanCheckChanged);
}

QString ShellController::productName() const { return QString::fromStdString(Edition::nameFor(kanzelfunk_)); }

QString ShellController::shortName() const
{
    return kanzelfunk_ ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Übersetzer"))
                       : uiText(QT_TRANSLATE_NOOP("Kelvane", "Live Translation"));
}

void ShellController::setTrayAvailable(bool available)
{
    if (available == trayAvailable_) return;
    trayAvailable_ = available;
    Q_EMIT trayAvailableChanged();
}

bool ShellController::updateActive() const { return updater_ && updater_->active(); }
bool ShellController::updateCanCheck() const { return updater_ && updater_->canCheck(); }

QString ShellController::updateText() const
{
    // The three texts the updater gives, marked for the English file.
    static const char* const texts[] = {QT_TRANSLATE_NOOP("Kelvane", "Nach Updates suchen …"),
                                        QT_TRANSLATE_NOOP("Kelvane", "Update-Kanal ohne Schlüssel"),
                                        QT_TRANSLATE_NOOP("Kelvane", "Kein Update-Kanal eingerichtet")};
    (void)texts;
    const QString text = updater_ ? updater_->menuText() : QStringLiteral("Kein Update-Kanal eingerichtet");
    return uiText(text.toStdString());
}

QString ShellController::undoText() const
{
    if (model_ && model_->undoTitle())
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "Widerrufen: %1")).arg(QString::fromStdString(*model_->undoTitle()));
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "Widerrufen"));
}

QString ShellController::redoText() const
{
    if (model_ && model_->redoTitle())
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "Wiederholen: %1"))
            .arg(QString::fromStdString(*model_->redoTitle()));
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "Wiederholen"));
}

QString ShellController::serverLine() const
{
    return model_ && model_->serverRunning() ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Server läuft"))
                                             : uiText(QT_TRANSLATE_NOOP("Kelvane", "Server ist aus"));
}

QString ShellController::sessionLine() const
{
    if (!model_ || !model_->sessionLive()) return uiText(QT_TRANSLATE_NOOP("Kelvane", "Keine Sitzung"));
    return model_->paused() ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Sitzung: Pause"))
                            : uiText(QT_TRANSLATE_NOOP("Kelvane", "Sitzung läuft"));
}

bool ShellController::textStep(QObject* focusItem, bool redo)
{
    if (!UndoKeys::textCanStep(focusItem, redo)) return false;
    return QMetaObject::invokeMethod(focusItem, redo ? "redo" : "undo");
}

bool ShellController::undo(QObject* focusItem)
{
    if (textStep(focusItem, false)) return true;
    if (model_) model_->undo();
    return false;
}

bool ShellController::redo(QObject* focusItem)
{
    if (textStep(focusItem, true)) return true;
    if (model_) model_->repeat();
    return false;
}

void ShellController::showMain() { Q_EMIT mainWindowRequested(true); }

void ShellController::openLog() { Q_EMIT logWindowRequested(); }

void ShellController::openSettings()
{
    if (model_) model_->setPageWish(AppPage::connections);
    Q_EMIT mainWindowRequested(true);
}

void ShellController::openSetupAssistant()
{
    Q_EMIT mainWindowRequested(true);
    if (model_) model_->setSetupShow(true);
}

void ShellController::resetAdminPassword()
{
    if (model_) model_->resetAdminPassword();
}

void ShellController::checkForUpdates()
{
    if (updater_) updater_->checkForUpdates();
}

void ShellController::quit()
{
    if (endAsk_) return;
    if (model_ && model_->sessionLive() && !model_->defaults().boolValue(withoutQuestionKey).value_or(false)) {
        endAsk_ = true;
        Q_EMIT endAskChanged();
        // From the tray the window may be hidden: the question needs it.
        Q_EMIT mainWindowRequested(true);
        return;
    }
    if (delegate_) delegate_->applicationShouldTerminate();
}

void ShellController::quitConfirm(bool notMoreAsk)
{
    if (!endAsk_) return;
    endAsk_ = false;
    Q_EMIT endAskChanged();
    if (notMoreAsk && model_) model_->defaults().set(withoutQuestionKey, true);
    if (delegate_) delegate_->applicationShouldTerminate();
}

void ShellController::quitCancel()
{
    if (!endAsk_) return;
    endAsk_ = false;
    Q_EMIT endAskChanged();
}

bool ShellController::mainWindowClosing()
{
    if (!trayAvailable_) {
        quit();
        return !endAsk_;
    }
    if (!std::exchange(backgroundSaid_, true) && trayMessage_)
        trayMessage_(productName(), uiText(QT_TRANSLATE_NOOP(
                                        "Kelvane", "Läuft im Hintergrund weiter: Server und Übersetzung bleiben an. "
                                                   "Das Fenster kommt über dieses Symbol zurück, Beenden steht in "
                                                   "seinem Menü.")));
    return true;
}

void ShellController::setTrayMessage(std::function<void(const QString&, const QString&)> show)
{
    trayMessage_ = std::move(show);
}

ShellController::~ShellController() = default;

} // namespace kelvane
