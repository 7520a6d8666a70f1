/*
 * Measures what a status query costs on a session under load, first as the bare snapshot on the
 * session's strand, then through the status controller from another strand. Both benchmarks build
 * a BusyService, which starts a session, connects a reader for each language, commits 5 000
 * sentences and waits for their translations, all outside the timed loop. The io_context has no
 * thread of its own: the calling thread runs it, in the service's constructor and destructor as
 * well as in the benchmarks.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "BenchSupport.hpp"
#include "SessionBenchSupport.hpp"
#include "core/control/AudienceController.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "engine/LiveSessionProbe.hpp"
#include "engine/session/LiveSession.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;
using kelvane::test::LiveSessionProbe;

// Runs a coroutine on the given executor and drives the context until it has finished. An
// exception inside it also ends the wait and is not passed on to the caller.
template <class Op> void runToEnd(asio::io_context& io, const asio::any_io_executor& executor, Op op)
{
    bool done = false;
    // op() is called here and op itself stays in this frame until the loop ends. A coroutine
    // lambda reaches its captures through that object, so it must outlive the coroutine.
    asio::co_spawn(executor, op(), [&](std::exception_ptr) { done = true; });
    const kelvane::bench::Deadline deadline("the end of a session operation");
    while (!done) {
        deadline.check();
        if (io.stopped()) io.restart();
        io.run_one_for(std::chrono::milliseconds(10));
    }
}

// A service with the eleven default languages, every one read, and 5 000 held sentences.
struct BusyService {
    fs::path dir;
    // Declared before the session, so it is destroyed after it; the session's strand and its
    // translator run on this context.
    asio::io_context io;
    LiveSessionPtr session;

    BusyService()
    {
        setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
        std::string pattern = (fs::temp_directory_path() / "kelvane-status-XXXXXX").string();
        // mkdtemp replaces the six X in the string's own buffer, so the pattern holds the real
        // path afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        auto config = LiveSessionConfig::forDataDirectory(dir);
        config.audioSource = std::make_shared<bench::SilentSource>();
        config.recognizer = std::make_shared<bench::SilentRecognizer>();
        config.translators = {{std::make_shared<FakeTranslator>(io.get_executor(), "Null", 0.0)}};
        session = LiveSession::create(io.get_executor(), std::move(config));
        runToEnd(io, session->strand(), [this]() -> asio::awaitable<void> {
            co_await session->start();
            // With a reader on each language, the sentences committed next are translated into all
            // of the targets.
            for (const auto& language : session->settings().languages)
                co_await session->roles().get<AudienceController>()->clientConnected(language.code, false);
            for (int i = 0; i < 5000; ++i) {
                std::vector<SegmentedSentence> segments{
                    SegmentedSentence{1,
                                      "Und der Friede Gottes, welcher höher ist als alle Vernunft, bewahre eure "
                                      "Herzen, Satz " +
                                          std::to_string(i) + ".",
                                      i * 2.0, i * 2.0 + 1.5}};
                co_await LiveSessionProbe(session).commit(std::move(segments));
            }
        });
        // Every sentence translated before measuring: the coordinator's work would otherwise
        // share the thread with the status calls.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto translated = [this] {
            const auto& sentences = LiveSessionProbe(session).commits().sentences;
            // The newest sentence stands for the rest. The added 1 is the sermon language, which
            // needs no translation: with eleven languages, 10 translations are enough. The check
            // for empty comes first because back() needs an element.
            return !sentences.empty() &&
                   sentences.back().translations.size() + 1 >= session->settings().languages.size();
        };
        // Waits 120 s at most; after that the constructor returns even if translations are still
        // outstanding.
        while (!translated() && std::chrono::steady_clock::now() < until) {
            if (io.stopped()) io.restart();
            io.run_for(std::chrono::milliseconds(20));
        }
    }
    ~BusyService()
    {
        // A destructor is noexcept by default, so a Stuck leaving it would end the program. It is
        // reported instead, and the cleanup below still runs.
        try {
            runToEnd(io, session->strand(), [this]() -> asio::awaitable<void> {
                co_await session->stop();
                session->shutdown();
            });
        } catch (const kelvane::bench::Stuck& e) {
            std::fprintf(stderr, "bench: %s\n", e.what());
        }
        // The session goes first, then the context runs what its end has queued, and the folder is
        // removed last, when those handlers no longer need it.
        session.reset();
        io.restart();
        io.run_for(std::chrono::milliseconds(50));
        kelvane::bench::removeFolder(dir);
    }
};

// The snapshot as the session builds it on its strand.
void BM_StatusSnapshotElevenLanguages5000Sentences(benchmark::State& state)
{
    BusyService service;
    std::size_t rows = 0;
    bool done = false;
    // The whole timed loop runs inside one handler on the strand, so the figure holds neither a
    // strand hop nor the start of a coroutine.
    asio::post(service.session->strand(), [&] {
        for (auto _ : state) {
            SessionInfo info = LiveSessionProbe(service.session).statusSnapshot();
            rows = info.languages.size();
            benchmark::DoNotOptimize(info);
        }
        done = true;
    });
    const kelvane::bench::Deadline deadline("the end of the snapshots on the strand");
    while (!done) {
        deadline.check();
        // The 20 ms limit the wait for a handler, not its run: the call returns only after the
        // complete measuring loop.
        service.io.run_one_for(std::chrono::milliseconds(20));
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["sentences"] = static_cast<double>(LiveSessionProbe(service.session).commits().sentences.size());
}
KELVANE_BENCHMARK(BM_StatusSnapshotElevenLanguages5000Sentences)->Unit(benchmark::kMicrosecond);

// status() through the status role from a server connection's strand, hop included.
void BM_StatusThroughTheController(benchmark::State& state)
{
    BusyService service;
    const auto controller = service.session->roles().get<SessionStatusController>();
    auto connection = asio::make_strand(service.io);
    for (auto _ : state) {
        // Each pass also pays for starting the coroutine and for the loop that waits for its end,
        // not just for the status call.
        runToEnd(service.io, connection, [&]() -> asio::awaitable<void> {
            SessionInfo info = co_await controller->status();
            benchmark::DoNotOptimize(info);
        });
    }
}
KELVANE_BENCHMARK(BM_StatusThroughTheController)->Unit(benchmark::kMicrosecond);

} // namespace
