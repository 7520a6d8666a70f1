// The headless program's engine for bench/cost, without the desktop shell's library: the same
// session (data folder, espeak voices for the lanes, the recorder), the same server and the
// same two runtime threads as `kelvane-live --headless`, built from the bench preset's
// libraries alone. Leaves out what the cost table does not measure: the key chain (the
// translator is the test translator), the coupling hub, DNS-SD and the account.
//
//   kelvane_cost_program --data-dir DIR --port N
//
// Prints "bereit PORT" once the server listens and the service has started, then every 10 s
// "zaehler SENTENCES TRANSLATIONS SPOKEN" (events since the start); SIGTERM or SIGINT ends the
// service and the program.

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/records/PipelineEvent.hpp"
#include "engine/recording/ServiceFolderRecorder.hpp"
#include "engine/session/EnginePaths.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/window/LiveEngine.hpp"
#include "platform/system/EspeakNeuralVoice.hpp"
#include "server/LiveServer.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;

int usage()
{
    std::cerr << "Aufruf: kelvane_cost_program --data-dir ORDNER --port N\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<fs::path> dataDir;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view key = argv[i];
        if (key == "--data-dir")
            dataDir = argv[i + 1];
        else if (key == "--port")
            port = std::atoi(argv[i + 1]);
        else
            return usage();
    }
    if (!dataDir) return usage();
    fs::create_directories(*dataDir);

    asio::io_context io;
    auto config = LiveSessionConfig::forDataDirectory(*dataDir);
    config.voiceDirector.emplace();
    config.voiceDirector->neuralEngine = EspeakNeuralVoice::factory();
    config.makeRecorder = ServiceFolderRecorder::factory();
    const fs::path hlsRoot = config.hlsRoot;
    auto session = LiveSession::create(io.get_executor(), std::move(config));
    auto engine = LiveEngine::create(session, EnginePaths::webRoot(), hlsRoot, nullptr);

    asio::co_spawn(
        session->strand(),
        [&]() -> asio::awaitable<void> {
            co_await engine->serverEngine().startServer(port);
            std::optional<int> bound;
            if (auto server = engine->server()) bound = co_await server->listeningPort();
            co_await engine->serviceEngine().start();
            std::cout << "bereit " << bound.value_or(port) << std::endl;
        },
        [](std::exception_ptr error) {
            if (!error) return;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                std::cerr << "kelvane_cost_program: " << e.what() << "\n";
            }
            std::exit(1);
        });

    // What the service did, so a reading can say how much work its CPU bought.
    struct Counts {
        long sentences = 0, translations = 0, spoken = 0;
    };
    auto counts = std::make_shared<Counts>();
    asio::co_spawn(
        session->strand(),
        [counts, stream = engine->statusEngine().events()]() mutable -> asio::awaitable<void> {
            while (auto event = co_await stream.next()) {
                if (event->get<PipelineEvent::Sentence>()) ++counts->sentences;
                if (event->get<PipelineEvent::Translation>()) ++counts->translations;
                if (event->get<PipelineEvent::Spoken>()) ++counts->spoken;
            }
        },
        asio::detached);
    asio::steady_timer tick(io);
    std::function<void(const boost::system::error_code&)> report = [&](const boost::system::error_code& error) {
        if (error) return;
        std::cout << "zaehler " << counts->sentences << ' ' << counts->translations << ' ' << counts->spoken
                  << std::endl;
        tick.expires_after(std::chrono::seconds(10));
        tick.async_wait(report);
    };
    tick.expires_after(std::chrono::seconds(10));
    tick.async_wait(report);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code& error, int) {
        if (error) return;
        asio::co_spawn(
            session->strand(),
            [&]() -> asio::awaitable<void> {
                tick.cancel();
                co_await engine->serverEngine().stopServer();
                co_await engine->shutdown();
                io.stop();
            },
            asio::detached);
    });

    std::thread helper([&] {
        pthread_setname_np(pthread_self(), "kl-runtime");
        io.run();
    });
    io.run();
    helper.join();
    return 0;
}
