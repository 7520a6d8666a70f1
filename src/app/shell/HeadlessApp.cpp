#include "app/shell/HeadlessApp.hpp"

#include <pthread.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/model/AppModel.hpp"
#include "app/model/QSettingsDefaults.hpp"
#include "app/shell/EngineFactory.hpp"
#include "app/shell/HeadlessEventLine.hpp"
#include "app/shell/JSONLineOutput.hpp"
#include "core/control/SessionLogController.hpp"
#include "engine/online/OnlineTunnel.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/window/LiveEngine.hpp"
#include "server/LiveServer.hpp"

namespace kelvane {

namespace {

namespace asio = boost::asio;

// How long a stop waits for its closing line before the program ends without it.
constexpr std::chrono::milliseconds closingLineWait{1500};

// The model on the demonstration engine: the model's start task starts the simulated server,
// this starts the session once the server runs, as the live engine's run does.
int runHeadlessDemo(int argc, char** argv, const CommandLine& line, JSONLineOutput& lines)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelvane");
    QCoreApplication::setApplicationName("KelvaneLive");
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread engineThread([&] { io.run(); });

    auto defaults = std::make_shared<QSettingsDefaults>();
    auto engine = makeEngine(headlessEngineRequest(line), io.get_executor(), defaults).engine;

    asio::co_spawn(
        io,
        [&lines, stream = engine->statusEngine().events()]() mutable -> asio::awaitable<void> {
            while (auto event = co_await stream.next())
                if (!event->get<PipelineEvent::Log>() && !event->get<PipelineEvent::InputLevel>())
                    lines.write(headlessEventLine(*event));
        },
        asio::detached);

    AppModelSetup setup;
    setup.engine = engine;
    setup.executor = io.get_executor();
    setup.port = line.port;
    setup.arguments = line.arguments;
    setup.defaults = defaults;
    auto model = std::make_unique<AppModel>(std::move(setup));
    auto& logRows = model->logRows();
    QObject::connect(&logRows, &QAbstractItemModel::rowsInserted, &app,
                     [&lines, &logRows](const QModelIndex&, int first, int last) {
                         for (int i = first; i <= last; ++i) {
                             const auto& entry = logRows.rows().at(static_cast<std::size_t>(i));
                             lines.write(headlessEventLine(PipelineEvent::Log{entry.level, entry.message}));
                         }
                     });
    if (!line.noStart)
        QObject::connect(model.get(), &AppModel::serverRunningChanged, &app, [&model] {
            if (model->serverRunning() && !model->sessionLive()) model->startSession();
        });

    bool quitting = false;
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& error, int) {
        if (error) return;
        QMetaObject::invokeMethod(&app, [&] {
            if (std::exchange(quitting, true)) return;
            model->shutdown([] { QCoreApplication::quit(); });
        });
    });

    const int code = app.exec();
    model.reset();
    signals.cancel();
    work.reset();
    io.stop();
    engineThread.join();
    std::cerr << "kelvane-live: beendet\n";
    return code;
}

int runHeadlessLive(const CommandLine& line, JSONLineOutput& lines)
{
    asio::io_context io;
    auto engine = makeEngine(headlessEngineRequest(line), io.get_executor(), nullptr).live;
    const auto& session = engine->session();
    bool stopRequested = false; // on the engine's strand
    bool shutDown = false;      // on the engine's strand

    // Both are used on the engine's strand only; neither may keep the runtime busy once the
    // engine has shut down.
    asio::steady_timer closingLine(session->strand());
    asio::signal_set signals(io, SIGINT, SIGTERM);
    auto shutdownOnce = [&]() -> asio::awaitable<void> {
        if (std::exchange(shutDown, true)) co_return;
        closingLine.cancel();
        signals.cancel();
        co_await engine->shutdown();
    };

    // The log stream starts with the lines logged while the session was built.
    asio::co_spawn(
        session->strand(),
        [&, stream = engine->statusEngine().logStream()]() mutable -> asio::awaitable<void> {
            while (auto entry = co_await stream.next()) {
                lines.write(headlessEventLine(PipelineEvent::Log{entry->level, entry->message}));
                // The stop's last line is printed before the engine winds down.
                if (stopRequested && entry->message.rfind("Sitzung beendet", 0) == 0) co_await shutdownOnce();
            }
        },
        asio::detached);
    asio::co_spawn(
        session->strand(),
        [&lines, stream = engine->statusEngine().events()]() mutable -> asio::awaitable<void> {
            while (auto event = co_await stream.next())
                if (!event->get<PipelineEvent::Log>()) lines.write(headlessEventLine(*event));
        },
        asio::detached);

    // The stop's closing line is waited for so it is printed before the engine winds down; but
    // no line may hold the program: a service that ended by itself meanwhile, or a line lost to
    // the log's buffer, would otherwise leave it running after the signal.
    auto stopAndShutdown = [&]() -> asio::awaitable<void> {
        const bool live = session->service().live;
        co_await engine->serverEngine().stopServer();
        if (!live) {
            // Without a service there is no closing line to wait for.
            co_await shutdownOnce();
            co_return;
        }
        if (shutDown) co_return;
        closingLine.expires_after(closingLineWait);
        try {
            co_await closingLine.async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            // Cancelled: the line came, or the program ends anyway.
        }
        co_await shutdownOnce();
    };

    // A signal while the server or the service is still starting is carried out once the start
    // is through: stopped before, a server or service that comes up afterwards would keep the
    // program running.
    bool starting = !line.noStart; // on the engine's strand
    if (!line.noStart) {
        asio::co_spawn(
            session->strand(),
            [&]() -> asio::awaitable<void> {
                const int port =
                    line.port.value_or(static_cast<int>((co_await engine->serverEngine().networkSettings()).port));
                std::string logLine;
                LogLevel level = LogLevel::info;
                try {
                    co_await engine->serverEngine().startServer(port);
                    std::optional<int> bound;
                    if (auto server = engine->server()) bound = co_await server->listeningPort();
                    logLine = "Server gestartet auf Port " + std::to_string(bound.value_or(port)) + ", Web-Ordner " +
                              engine->webRoot().filename().string();
                } catch (const LiveEngineError& e) {
                    level = LogLevel::error;
                    logLine = std::string("Server nicht gestartet: ") + e.what();
                }
                co_await session->roles().get<SessionLogController>()->noteLine(level, logLine);
                if (!stopRequested) {
                    std::optional<std::string> failure;
                    try {
                        co_await engine->serviceEngine().start();
                    } catch (const std::exception& e) {
                        failure = e.what();
                    }
                    if (failure)
                        co_await session->roles().get<SessionLogController>()->noteLine(
                            LogLevel::error, "Sitzung nicht gestartet: " + *failure);
                }
                starting = false;
                if (stopRequested && !shutDown) co_await stopAndShutdown();
            },
            asio::detached);
    }

    std::function<void(const boost::system::error_code&, int)> onSignal;
    onSignal = [&](const boost::system::error_code& error, int) {
        if (error || shutDown) return;
        // A second signal waits for nothing.
        signals.async_wait(asio::bind_executor(session->strand(), onSignal));
        asio::co_spawn(
            session->strand(),
            [&]() -> asio::awaitable<void> {
                if (std::exchange(stopRequested, true)) {
                    co_await shutdownOnce();
                    co_return;
                }
                if (!starting) co_await stopAndShutdown();
            },
            asio::detached);
    };
    signals.async_wait(asio::bind_executor(session->strand(), onSignal));

    // Blocking work (file decoding, recognition) runs on threads of its own; two threads keep
    // the engine's strand and the translators' timers moving.
    std::thread helper([&] {
        // The main thread keeps the program's name; the helper is named for per-thread CPU readings.
        pthread_setname_np(pthread_self(), "kl-runtime");
        io.run();
    });
    io.run();
    helper.join();
    // A tunnel helper must not outlive the program.
    OnlineTunnel::terminateAll();
    std::cerr << "kelvane-live: beendet\n";
    return 0;
}

} // namespace

int runHeadless(int argc, char** argv, const CommandLine& line)
{
    auto& lines = JSONLineOutput::claimStandardOutput();
    return line.demo ? runHeadlessDemo(argc, argv, line, lines) : runHeadlessLive(line, lines);
}

} // namespace kelvane
