// The model's clock and desktop services on Qt.

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "app/model/AppPlatform.hpp"
#include "core/pipeline/TimerClock.hpp"

namespace kelvane {

namespace {

// Tells of every window's exposure or hiding, once the window has taken it in.
class DesktopExposeWatch final : public QObject {
public:
    DesktopExposeWatch(std::function<void()> handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched))
            QMetaObject::invokeMethod(this, [this] { handler_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> handler_;
};

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(double seconds, std::function<void()> callback) : timer_(new QTimer)
    {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [timer = timer_, callback = std::move(callback)] {
            timer->deleteLater();
            callback();
        });
        timer_->start(static_cast<int>(seconds * 1000));
    }
    ~QtClockTimer() override = default;
    void cancel() override
    {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

class QtTimerClock final : public TimerClock {
public:
    double now() const override { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
    ClockTimerPtr after(double seconds, std::function<void()> callback) override
    {
        return std::make_shared<QtClockTimer>(seconds, std::move(callback));
    }
};

class QtAppPlatform final : public AppPlatform {
public:
    void openURL(const std::string& url) override
    {
        if (!isOpenableURL(url) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
    void copyText(const std::string& text) override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        auto* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    }
    void beep() override
    {
        // The desktop's own bell; a bell character on the standard error would reach only a
        // terminal, and in a headless run it would be noise in the log.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    }
    bool visible() const override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
        for (auto* window : QGuiApplication::topLevelWindows())
            if (window->isExposed()) return true;
        return false;
    }
    void onVisibilityChange(std::function<void()> handler) override
    {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) return;
        // Heard only while this desktop exists: a handler's captures may not outlive it.
        QObject* watch = watch_.get();
        QObject::connect(app, &QGuiApplication::applicationStateChanged, watch,
                         [handler](Qt::ApplicationState) { handler(); });
        QObject::connect(app, &QGuiApplication::focusWindowChanged, watch, [handler](QWindow*) { handler(); });
        // Without a window manager (a kiosk, Xvfb) no window ever gets the focus, so the first
        // showing of the window is heard only as its exposure. Deleted with the watch's parent,
        // the filter leaves the application by itself.
        app->installEventFilter(new DesktopExposeWatch(handler, watch));
    }
    // Qt's dialog, as for a card's photo and a sample; without a widget application (a
    // headless run) there is none to show.
    std::optional<std::string> chooseAudioFile(const std::string& message, const std::string& folder) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
        const QString chosen =
            QFileDialog::getOpenFileName(nullptr, QString::fromStdString(message), QString::fromStdString(folder),
                                         QCoreApplication::translate("Kelvane", "WAV-Datei") + " (*.wav *.WAV);;" +
                                             QCoreApplication::translate("Kelvane", "Alle Dateien") + " (*)");
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    }

private:
    // The context of the visibility handlers' connections and the parent of their watch.
    std::unique_ptr<QObject> watch_ = std::make_unique<QObject>();
};

} // namespace

bool isOpenableURL(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

TimerClockPtr makeQtTimerClock() { return std::make_shared<QtTimerClock>(); }
AppPlatformPtr makeQtAppPlatform() { return std::make_shared<QtAppPlatform>(); }

} // namespace kelvane
