#include "app/shell/DesktopApp.hpp"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "app/model/AppModel.hpp"
#include "app/model/QSettingsDefaults.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/AppLanguage.hpp"
#include "app/shell/EngineFactory.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ProgramStart.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/shell/QuickRenderer.hpp"
#include "app/shell/RunningWindow.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/SymbolImageProvider.hpp"
#include "app/shell/TrayMenu.hpp"
#include "app/shell/UndoKeys.hpp"
#include "app/shell/Updater.hpp"
#include "core/edition/Edition.hpp"
#include "core/util/AppPaths.hpp"
#include "engine/online/OnlineTunnel.hpp"

namespace kelvane {

DesktopShell::DesktopShell(std::vector<std::string> arguments, boost::asio::any_io_executor executor,
                           UserDefaultsPtr defaults, std::string runningLanguage, AppEnginePtr engine)
    : arguments_(std::move(arguments))
{
    const bool kanzelfunk = Edition::isKanzelfunkEdition();
    if (!engine) engine = makeEngine(arguments_, executor, defaults).engine;

    AppModelSetup setup;
    setup.engine = std::move(engine);
    setup.executor = executor;
    if (auto port = commandLinePort(arguments_);
        port && *port >= std::numeric_limits<int>::min() && *port <= std::numeric_limits<int>::max())
        setup.port = static_cast<int>(*port);
    setup.resumeStore = makeResumeStore(arguments_);
    setup.arguments = arguments_;
    setup.defaults = defaults;
    model_ = std::make_unique<AppModel>(std::move(setup));

    delegate_ = std::make_unique<AppDelegate>();
    updater_ = std::make_unique<Updater>(defaults ? updaterInfo(buildInfo(), *defaults) : buildInfo());
    navigation_ = std::make_unique<Navigation>(model_.get(), arguments_, kanzelfunk);
    shell_ =
        std::make_unique<ShellController>(model_.get(), navigation_.get(), delegate_.get(), updater_.get(), kanzelfunk);
    language_ = std::make_unique<AppLanguageModel>(defaults, std::move(runningLanguage), model_.get(), delegate_.get());
    tray_ = std::make_unique<TrayMenu>(model_.get(), shell_.get());
    shell_->setTrayAvailable(tray_->showIcon());
    // The text fields of every window of the shell hand Ctrl+Z on to the menu when they have
    // nothing to undo.
    undoKeys_ = std::make_unique<UndoKeys>();
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(undoKeys_.get());
}

DesktopShell::~DesktopShell()
{
    // The views go before the objects they show.
    qml_.reset();
}

bool DesktopShell::load()
{
    qml_ = std::make_unique<QQmlApplicationEngine>();
    prepareQmlEngine(*qml_, {model_.get(), navigation_.get(), shell_.get(), language_.get()});
    qml_->load(qmlModuleURL("Main.qml"));
    if (!mainWindow()) return false;
    // The main window is on screen: from now on quitting saves and stops through the model.
    delegate_->setModel(model_.get());
    mainWindowShown();
    // Once per process, a second after launch: a main window closed before then comes back.
    QTimer::singleShot(1000, mainWindow(), [this] {
        if (QQuickWindow* window = mainWindow(); window && !window->isVisible()) {
            // As it was: show() would make a maximised window normal.
            window->setVisible(true);
            if (!isBackgroundLaunch()) window->requestActivate();
        }
    });
    return true;
}

void DesktopShell::mainWindowShown() { model_->checkSetupAssistant(); }

QQuickWindow* DesktopShell::mainWindow() const
{
    if (!qml_ || qml_->rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow*>(qml_->rootObjects().front());
}

QQuickWindow* DesktopShell::logWindow() const
{
    auto* main = mainWindow();
    return main ? main->findChild<QQuickWindow*>("logWindow") : nullptr;
}

namespace {

// A display that is named but does not answer (DISPLAY=:99 without a server) lets Qt's platform
// fail while the application object is built, and Qt ends that with an abort. Meanwhile its
// warnings are held back, and the fatal line about the platform becomes the program's own.
QStringList& desktopStartWarnings()
{
    static QStringList warnings;
    return warnings;
}

void desktopStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        if (message.contains("platform plugin")) {
            std::fprintf(stderr, "%s\n", programNoDisplayLine().c_str());
            std::_Exit(2);
        }
        for (const QString& warning : desktopStartWarnings()) std::fprintf(stderr, "%s\n", qPrintable(warning));
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
    if (type != QtDebugMsg && type != QtInfoMsg) desktopStartWarnings() << message;
}

} // namespace

int runDesktop(int argc, char** argv, const std::vector<std::string>& arguments)
{
    namespace asio = boost::asio;
    const QtMessageHandler previousHandler = qInstallMessageHandler(&desktopStartMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const QString& warning : desktopStartWarnings()) std::fprintf(stderr, "%s\n", qPrintable(warning));
    desktopStartWarnings().clear();
    QCoreApplication::setOrganizationName("Kelvane");
    QCoreApplication::setApplicationName("KelvaneLive");
    // Closing the main window quits only without a tray (ShellController::mainWindowClosing).
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(QPixmap::fromImage(renderSymbol("app.icon", Qt::white, 256))));
    // Before the first window: without a graphics card the window repaints only what changed.
    chooseQuickRenderer();

    auto defaults = std::make_shared<QSettingsDefaults>();
    AppLanguageTranslator language(defaults);
    language.install(app);

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    // Two threads keep the engine's strand and the translators' timers moving while a
    // blocking step runs.
    std::thread engineThread([&] { io.run(); });
    std::thread helperThread([&] { io.run(); });

    auto desktop = std::make_unique<DesktopShell>(arguments, io.get_executor(), defaults, language.runningCode());

    // SIGINT and SIGTERM quit through the delegate, as the menu does.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    std::function<void()> waitForSignal;
    waitForSignal = [&] {
        signals.async_wait([&](const boost::system::error_code& error, int) {
            if (error) return;
            QMetaObject::invokeMethod(
                &app, [&] { desktop->delegate().applicationShouldTerminate(); }, Qt::QueuedConnection);
            waitForSignal();
        });
    };
    waitForSignal();

    if (!desktop->load()) {
        std::cerr << "kelvane-live: Hauptfenster lässt sich nicht laden\n";
        std::_Exit(1);
    }
    // A second program on this folder asks here for the window (main.cpp); the demo holds no folder.
    std::optional<RunningWindow> running;
    if (const auto request = windowEngineRequest(arguments); !request.demo)
        running.emplace(io.get_executor(), request.dataDir.value_or(AppPaths::supportDirectory()), [&] {
            QMetaObject::invokeMethod(
                &app,
                [&] {
                    if (QQuickWindow* window = desktop->mainWindow()) {
                        if (window->visibility() == QWindow::Minimized || !window->isVisible()) window->showNormal();
                        window->raise();
                        window->requestActivate();
                    }
                },
                Qt::QueuedConnection);
        });
    const int code = app.exec();
    running.reset();

    // Whatever an engine task still waits for, the process ends: the model has had its
    // 5 seconds, and a hanging step must not keep the process alive.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::cerr << "kelvane-live: beendet\n";
        std::_Exit(0);
    }).detach();
    OnlineTunnel::terminateAll();
    desktop.reset();
    signals.cancel();
    work.reset();
    io.stop();
    engineThread.join();
    helperThread.join();
    std::cerr << "kelvane-live: beendet\n";
    return code;
}

} // namespace kelvane
