#include "app/shell/DesktopApp.hpp"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "app/model/AppModel.hpp"
#include "app/model/QSettingsDefaults.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/AppSprache.hpp"
#include "app/shell/EngineFactory.hpp"
#include "app/shell/LogFilterModel.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/SymbolImageProvider.hpp"
#include "app/shell/TrayMenu.hpp"
#include "app/shell/Updater.hpp"
#include "core/settings/Produkt.hpp"
#include "engine/OnlineTunnel.hpp"

namespace kelvane {

void registerShellQmlTypes() { qmlRegisterType<LogFilterModel>("Kelvane", 1, 0, "LogFilterModel"); }

int runDesktop(int argc, char** argv, const std::vector<std::string>& arguments)
{
    namespace asio = boost::asio;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelvane");
    QCoreApplication::setApplicationName("KelvaneLive");
    // Closing the main window quits only without a tray (ShellController::mainWindowClosed).
    app.setQuitOnLastWindowClosed(false);

    auto defaults = std::make_shared<QSettingsDefaults>();
    AppSpracheTranslator language(defaults);
    language.install(app);

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    // Two threads keep the engine's strand and the translators' timers moving while a
    // blocking step runs.
    std::thread engineThread([&] { io.run(); });
    std::thread helperThread([&] { io.run(); });

    const bool kanzelfunk = Produkt::istKanzelfunk();
    ShellEngine shellEngine = makeEngine(arguments, io.get_executor(), defaults);

    AppModelSetup setup;
    setup.engine = shellEngine.engine;
    setup.executor = io.get_executor();
    if (auto port = commandLinePort(arguments);
        port && *port >= std::numeric_limits<int>::min() && *port <= std::numeric_limits<int>::max())
        setup.port = static_cast<int>(*port);
    setup.resumeStore = makeResumeStore(arguments);
    setup.arguments = arguments;
    setup.defaults = defaults;
    auto model = std::make_unique<AppModel>(std::move(setup));

    AppDelegate delegate;
    Updater updater(buildInfo());
    Navigation navigation(model.get(), arguments, kanzelfunk);
    ShellController shell(model.get(), &navigation, &delegate, &updater, kanzelfunk);
    AppSpracheModell sprache(defaults, language.runningCode(), model.get(), &delegate);
    TrayMenu tray(model.get(), &shell);
    shell.setTrayAvailable(tray.showIcon());

    // SIGINT and SIGTERM quit through the delegate, as the menu does.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    std::function<void()> waitForSignal;
    waitForSignal = [&] {
        signals.async_wait([&](const boost::system::error_code& error, int) {
            if (error) return;
            QMetaObject::invokeMethod(&app, [&] { delegate.applicationShouldTerminate(); }, Qt::QueuedConnection);
            waitForSignal();
        });
    };
    waitForSignal();

    registerShellQmlTypes();
    auto qmlEngine = std::make_unique<QQmlApplicationEngine>();
    QQmlApplicationEngine& qml = *qmlEngine;
    qml.addImageProvider("symbol", new SymbolImageProvider);
    qml.rootContext()->setContextProperty("appModel", model.get());
    qml.rootContext()->setContextProperty("nav", &navigation);
    qml.rootContext()->setContextProperty("shell", &shell);
    qml.rootContext()->setContextProperty("sprache", &sprache);
    qml.rootContext()->setContextProperty("updater", &updater);
    qml.rootContext()->setContextProperty("backgroundLaunch", isBackgroundLaunch());
    qml.load(QUrl("qrc:/qml/Main.qml"));
    if (qml.rootObjects().isEmpty()) {
        std::cerr << "kelvane-live: Hauptfenster lässt sich nicht laden\n";
        std::_Exit(1);
    }
    // The main window is on screen: from now on quitting saves and stops through the model.
    delegate.setModel(model.get());

    const int code = app.exec();

    // Whatever an engine task still waits for, the process ends: the model has had its
    // 5 seconds, and a hanging step must not keep the window's process alive.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::cerr << "kelvane-live: beendet\n";
        std::_Exit(0);
    }).detach();
    OnlineTunnel::terminateAll();
    // The views go before the model they show.
    qmlEngine.reset();
    model.reset();
    signals.cancel();
    work.reset();
    io.stop();
    engineThread.join();
    helperThread.join();
    std::cerr << "kelvane-live: beendet\n";
    return code;
}

} // namespace kelvane
