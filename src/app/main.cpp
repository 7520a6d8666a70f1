// The desktop window opens unless `--headless` is given (app/shell/DesktopApp). Headless:
// builds the session from the command
// line (`--data-dir DIR`) and the engine around it, starts the web server through the engine
// on the settings' port (or `--port N`), so phones open the visitor page, then starts a
// service with the input and recognizer the settings choose. Every log line and pipeline
// event goes to the standard output as one JSON line, and nothing else does: whatever else
// prints (libraries, warnings) goes to the standard error. On SIGINT or SIGTERM the engine stops
// the service, the show-control adapters and the server, in this order. `--no-start` starts
// neither. With `--demo` the window's model runs on the demonstration engine instead: no
// network service, audio device or outside service is touched, and its log lines and events
// are printed the same way until SIGINT or SIGTERM, which quit through the model. The other
// options are accepted and left alone. --help and --version answer without a display; the
// window without one is refused with exit status 2 (app/shell/ProgramStart).

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/demo/DemoEngine.hpp"
#include "app/model/AppModel.hpp"
#include "app/model/QSettingsDefaults.hpp"
#include "app/shell/AppShell.hpp"
#include "app/shell/DesktopApp.hpp"
#include "app/shell/HeadlessEventLine.hpp"
#include "app/shell/JSONLineOutput.hpp"
#include "app/shell/ProgramStart.hpp"
#include "core/coupling/Kopplung.hpp"
#include "core/secrets/Dienste.hpp"
#include "core/util/AppPaths.hpp"
#include "engine/EnginePaths.hpp"
#include "engine/LiveEngine.hpp"
#include "engine/OnlineTunnel.hpp"
#include "engine/SessionFolderRecorder.hpp"
#include "platform/secrets/LibsecretStore.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/system/EspeakNeuralVoice.hpp"

namespace {

namespace fs = std::filesystem;

struct CommandLine {
    std::optional<std::string> dataDir;
    std::optional<int> port;
    bool noStart = false;
    bool demo = false;
};

struct UsageError {
    std::string message;
};

bool isInteger(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

CommandLine parse(const std::vector<std::string>& args)
{
    static const std::set<std::string, std::less<>> flags{
        "--demo", "--headless", "--no-start", "--einrichtung", "--ohne-einrichtung", "--keine-quelle", "--klon-fertig"};
    static const std::set<std::string, std::less<>> withText{"--data-dir", "--page", "--raster", "--sprecher-modus"};
    static const std::set<std::string, std::less<>> withNumber{"--port", "--einrichtung-schritt", "--kachel"};

    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (flags.contains(arg)) {
            if (arg == "--no-start") line.noStart = true;
            if (arg == "--demo") line.demo = true;
            continue;
        }
        const bool text = withText.contains(arg);
        const bool number = withNumber.contains(arg);
        if (!text && !number) throw UsageError{"Unbekannte Option: " + arg};
        if (i + 1 >= args.size()) throw UsageError{"Option " + arg + " braucht einen Wert"};
        const std::string& value = args[++i];
        if (number && !isInteger(value))
            throw UsageError{"Option " + arg + " erwartet eine ganze Zahl, nicht: " + value};
        if (arg == "--data-dir") {
            if (value.empty()) throw UsageError{"Option --data-dir braucht einen Ordner"};
            // The first occurrence counts, as for every option that takes a value.
            if (!line.dataDir) line.dataDir = value;
        } else if (arg == "--port" && !line.port) {
            const long long port = std::stoll(value);
            if (port < 0 || port > 65535) throw UsageError{"Option --port erwartet 0 bis 65535, nicht: " + value};
            line.port = static_cast<int>(port);
        }
    }
    return line;
}

using kelvane::PipelineEvent;

// The model on the demonstration engine, headless: the model's start task starts the simulated
// server, this starts the session once the server runs, as the live engine's run does.
int runDemo(int argc, char** argv, const std::vector<std::string>& args, const CommandLine& line,
            kelvane::JSONLineOutput& lines)
{
    namespace asio = boost::asio;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelvane");
    QCoreApplication::setApplicationName("KelvaneLive");
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread engineThread([&] { io.run(); });

    kelvane::DemoEngineOptions options;
    options.arguments = args;
    options.defaults = std::make_shared<kelvane::QSettingsDefaults>();
    auto engine = kelvane::DemoEngine::create(io.get_executor(), options);

    asio::co_spawn(
        io,
        [&lines, stream = engine->events()]() mutable -> asio::awaitable<void> {
            while (auto event = co_await stream.next())
                if (!event->get<PipelineEvent::Log>() && !event->get<PipelineEvent::InputLevel>())
                    lines.write(kelvane::headlessEventLine(*event));
        },
        asio::detached);

    kelvane::AppModelSetup setup;
    setup.engine = engine;
    setup.executor = io.get_executor();
    setup.port = line.port;
    setup.arguments = args;
    setup.defaults = options.defaults;
    auto model = std::make_unique<kelvane::AppModel>(std::move(setup));
    auto& logRows = model->logRows();
    QObject::connect(&logRows, &QAbstractItemModel::rowsInserted, &app,
                     [&lines, &logRows](const QModelIndex&, int first, int last) {
                         for (int i = first; i <= last; ++i) {
                             const auto& entry = logRows.rows().at(static_cast<std::size_t>(i));
                             lines.write(kelvane::headlessEventLine(PipelineEvent::Log{entry.level, entry.message}));
                         }
                     });
    if (!line.noStart)
        QObject::connect(model.get(), &kelvane::AppModel::serverRunningChanged, &app, [&model] {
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

} // namespace

int main(int argc, char** argv)
{
    namespace asio = boost::asio;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (kelvane::programStart(args)) {
    case kelvane::ProgramStart::help: std::cout << kelvane::programHelpText(); return 0;
    case kelvane::ProgramStart::version: std::cout << kelvane::programVersionText() << "\n"; return 0;
    case kelvane::ProgramStart::noDisplay: std::cerr << kelvane::programNoDisplayLine() << "\n"; return 2;
    case kelvane::ProgramStart::desktop: return kelvane::runDesktop(argc, argv, args);
    case kelvane::ProgramStart::headless: break;
    }
    CommandLine line;
    try {
        line = parse(args);
    } catch (const UsageError& e) {
        std::cerr << "kelvane-live: " << e.message << "\n"
                  << "Aufruf: kelvane-live [--headless] [--data-dir ORDNER] [--demo] [--no-start] [--port N] [--page "
                     "SEITE]\n";
        return 2;
    }
    auto& lines = kelvane::JSONLineOutput::claimStandardOutput();
    if (line.demo) return runDemo(argc, argv, args, line, lines);

    std::optional<kelvane::LiveSessionConfig> config;
    fs::path hlsRoot;
    if (line.dataDir) {
        fs::path dataDir = fs::absolute(kelvane::AppPaths::expandTilde(*line.dataDir));
        std::error_code ignored;
        // A folder that cannot be created is reported by the stores when they read or write.
        // One made here holds passwords and tokens: only the user may enter it.
        if (!fs::exists(dataDir, ignored) && fs::create_directories(dataDir, ignored))
            fs::permissions(dataDir, fs::perms::owner_all, ignored);
        config.emplace(kelvane::LiveSessionConfig::forDataDirectory(dataDir));
        hlsRoot = dataDir / "hls";
        // The speech models the user adds (Whisper's ggml files among them) live in DIR/models.
        kelvane::SpeechModels::setModelsFolder(dataDir / "models");
    } else {
        hlsRoot = kelvane::EnginePaths::hlsRoot();
        config.emplace(kelvane::LiveEngine::defaultSessionConfig(hlsRoot));
    }
    // Online access may run the tunnel with a data folder too: it is this program's usual way.
    config->onlineTunnelEnabled = true;
    // The voice director speaks the lanes: cloud, on-device and system voices.
    config->voiceDirector.emplace();
    config->voiceDirector->neuralEngine = kelvane::EspeakNeuralVoice::factory();
    config->makeRecorder = kelvane::SessionFolderRecorder::factory();
    // A fixed cloud-voice account answer instead of the service, for tests and demonstrations.
    if (const char* account = std::getenv("KELVANELIVE_FAKE_ELEVEN_ACCOUNT"))
        config->elevenAccountFetch = [text = std::string(account)]() -> boost::asio::awaitable<std::string> {
            co_return text;
        };

    kelvane::Dienste::install(
        std::make_shared<kelvane::Dienste>(kelvane::Dienste::processConfig(kelvane::makeKeychainStore())));
    kelvane::Dienste::shared().copyToKeychainIfMissing();

    asio::io_context io;
    auto session = kelvane::LiveSession::create(io.get_executor(), std::move(*config));
    auto engine = kelvane::LiveEngine::create(session, kelvane::EnginePaths::webRoot(), hlsRoot,
                                              std::make_shared<kelvane::Kopplung>());
    bool stopRequested = false; // on the engine's strand
    bool shutDown = false;      // on the engine's strand

    auto shutdownOnce = [&]() -> asio::awaitable<void> {
        if (std::exchange(shutDown, true)) co_return;
        co_await engine->shutdown();
    };

    // The log stream starts with the lines logged while the session was built.
    asio::co_spawn(
        session->strand(),
        [&, stream = engine->logStream()]() mutable -> asio::awaitable<void> {
            while (auto entry = co_await stream.next()) {
                lines.write(kelvane::headlessEventLine(PipelineEvent::Log{entry->level, entry->message}));
                // The stop's last line is printed before the engine winds down.
                if (stopRequested && entry->message.rfind("Sitzung beendet", 0) == 0) co_await shutdownOnce();
            }
        },
        asio::detached);
    asio::co_spawn(
        session->strand(),
        [&lines, stream = engine->events()]() mutable -> asio::awaitable<void> {
            while (auto event = co_await stream.next())
                if (!event->get<PipelineEvent::Log>()) lines.write(kelvane::headlessEventLine(*event));
        },
        asio::detached);

    if (!line.noStart) {
        asio::co_spawn(
            session->strand(),
            [&]() -> asio::awaitable<void> {
                const int port = line.port.value_or(static_cast<int>((co_await engine->networkSettings()).port));
                std::string logLine;
                kelvane::LogLevel level = kelvane::LogLevel::info;
                try {
                    co_await engine->startServer(port);
                    std::optional<int> bound;
                    if (auto server = engine->server()) bound = co_await server->listeningPort();
                    logLine = "Server gestartet auf Port " + std::to_string(bound.value_or(port)) + ", Web-Ordner " +
                              engine->webRoot().filename().string();
                } catch (const kelvane::LiveEngineError& e) {
                    level = kelvane::LogLevel::error;
                    logLine = std::string("Server nicht gestartet: ") + e.what();
                }
                co_await session->noteLine(level, logLine);
                if (stopRequested) co_return;
                co_await engine->start();
            },
            asio::detached);
    }

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& error, int) {
        if (error) return;
        asio::co_spawn(
            session->strand(),
            [&]() -> asio::awaitable<void> {
                stopRequested = true;
                const bool live = session->service().live;
                co_await engine->stopServer();
                // Without a service there is no closing line to wait for.
                if (!live) co_await shutdownOnce();
            },
            asio::detached);
    });

    // Blocking work (file decoding, recognition) runs on threads of its own; two threads keep
    // the engine's strand and the translators' timers moving.
    std::thread helper([&] { io.run(); });
    io.run();
    helper.join();
    // A tunnel helper must not outlive the program.
    kelvane::OnlineTunnel::terminateAll();
    std::cerr << "kelvane-live: beendet\n";
    return 0;
}
