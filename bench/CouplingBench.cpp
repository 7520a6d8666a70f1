// The coupling hub: verifying signed requests, pruning the nonce memory, a check pass of ten
// siblings with one that answers only after 10 s, presenter reports fanned out to 100 event
// stream subscribers, and a 2 MiB playback state parsed and stored.

#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <stdlib.h>

#include "core/coupling/Coupling.hpp"
#include "core/coupling/KelvaneCoupling.hpp"
#include "core/coupling/PlaybackState.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeSibling.hpp"
#include "server/Broadcaster.hpp"
#include "server/coupling/CouplingHub.hpp"
#include "server/coupling/PlaybackStore.hpp"
#include "server/coupling/PresenterNotice.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {
namespace {

namespace K = KelvaneCoupling;

const K::Key benchKey = K::Key::offRawData(std::string(32, 'k'));

double benchNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// The same signed request each time: after the first it is a replay, which costs the same
// digest, HMAC and lookup as a fresh one.
void BM_CouplingVerify(benchmark::State& state)
{
    const std::string body(static_cast<std::size_t>(state.range(0)), 'b');
    const double now = benchNow();
    const auto head =
        K::headerLines(benchKey, "PUT", "/api/v1/playback", body, "bridge", std::string("Pult"), now, K::newNonce());
    K::Checker::HeadLookup lookup = [&head](std::string_view name) -> std::optional<std::string> {
        auto it = head.find(std::string(name));
        if (it == head.end()) return std::nullopt;
        return it->second;
    };
    K::Checker checker;
    const std::optional<K::Key> key = benchKey;
    for (auto _ : state) {
        auto result = checker.check(key, "PUT", "/api/v1/playback", body, lookup, now);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CouplingVerify)->Arg(1024)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

// One accepted request that finds 20 000 expired nonces and prunes them all.
void BM_CouplingNoncePrune(benchmark::State& state)
{
    const double now = benchNow();
    const std::optional<K::Key> key = benchKey;
    for (auto _ : state) {
        state.PauseTiming();
        K::Checker checker;
        for (std::size_t i = 0; i < 20000; ++i) checker.remember("alte-nonce-" + std::to_string(i), now - 200);
        const auto head = K::headerLines(benchKey, "GET", "/", "", "show", std::nullopt, now, K::newNonce());
        K::Checker::HeadLookup lookup = [&head](std::string_view name) -> std::optional<std::string> {
            auto it = head.find(std::string(name));
            if (it == head.end()) return std::nullopt;
            return it->second;
        };
        state.ResumeTiming();
        auto result = checker.check(key, "GET", "/", "", lookup, now);
        benchmark::DoNotOptimize(result);
        if (checker.remembered() != 1) state.SkipWithError("nicht ausgeräumt");
    }
}
BENCHMARK(BM_CouplingNoncePrune)->Unit(benchmark::kMillisecond);

// Ten hand-entered siblings, one of which answers only after 10 s: the pass ends with the
// 6 s limit of the slow one.
void BM_CouplingCheckPass(benchmark::State& state)
{
    std::vector<std::unique_ptr<test::FakeSibling>> siblings;
    JSON manual = JSON::array();
    for (int i = 0; i < 10; ++i) {
        test::FakeSibling::Options o;
        o.art = "presenter";
        o.device = "Pult " + std::to_string(i);
        if (i == 9) o.delay = std::chrono::seconds(10);
        siblings.push_back(std::make_unique<test::FakeSibling>(o));
        manual.push_back(JSON{{"adresse", siblings.back()->address()}, {"art", "presenter"}});
    }
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });
    CouplingHub::Config config;
    config.coupling = Coupling::withKey(siblings.front()->couplingKey());
    auto hub = CouplingHub::create(io.get_executor(), config);
    hub->settingsSet(JSON{{"manuell", manual}});
    for (auto _ : state) boost::asio::co_spawn(io, hub->checkApps(), boost::asio::use_future).get();
    std::size_t coupled = 0;
    for (const auto& a : hub->apps()->list()) coupled += a.status() == "gekoppelt";
    state.counters["gekoppelt"] = static_cast<double>(coupled);
    work.reset();
    io.stop();
    runner.join();
}
BENCHMARK(BM_CouplingCheckPass)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A presenter report as the route takes it (normalised, compared, stored) and its broadcast to
// 100 subscribers of the event stream, each of which takes the line.
void BM_CouplingPresenterReports(benchmark::State& state)
{
    boost::asio::io_context io;
    auto broadcaster = std::make_shared<Broadcaster>(io.get_executor(), nullptr, std::chrono::milliseconds(250));
    std::vector<std::pair<std::int64_t, Broadcaster::Stream>> subscribers;
    for (int i = 0; i < 100; ++i) subscribers.push_back(broadcaster->subscribe(std::nullopt));
    PresenterStore store;
    double rest = 300;
    for (auto _ : state) {
        const double now = benchNow();
        const JSON report{{"laeuft", true}, {"titel", "Intro"}, {"rest", rest}};
        rest -= 2; // each report moves the end by 2 s, so each one is broadcast
        if (rest < 10) rest = 300;
        auto normalized = PresenterNotice::video(report, now);
        const auto before = store.entry("video");
        store.set({normalized.object, now, normalized.active}, "video");
        if (!before || PresenterNotice::essentialDifferent(before->object, normalized.object))
            broadcaster->broadcast(ServerEvent::Line{APIFormat::message("video", store.object("video", now))});
        io.poll();
    }
    state.SetItemsProcessed(state.iterations());
    for (auto& [id, stream] : subscribers) broadcaster->unsubscribe(id, std::nullopt);
}
BENCHMARK(BM_CouplingPresenterReports)->Unit(benchmark::kMicrosecond);

std::string benchPlaybackBody()
{
    JSON songs = JSON::array();
    std::size_t size = 0;
    for (int i = 0; size < (2u << 20) - 4096; ++i) {
        JSON parts = JSON::array();
        for (int t = 0; t < 12; ++t)
            parts.push_back({{"name", "Teil " + std::to_string(t)},
                             {"kurz", "T" + std::to_string(t)},
                             {"startTakt", 1 + 8 * t},
                             {"laengeTakte", 8}});
        JSON cues = JSON::array();
        for (int c = 0; c < 20; ++c) cues.push_back({{"art", "midi"}, {"takt", c * 4}, {"kanal", 1}, {"wert", c}});
        JSON song{{"id", "lied-" + std::to_string(i)},
                  {"titel", "Lied Nummer " + std::to_string(i)},
                  {"kuenstler", "Chor"},
                  {"bpm", 72},
                  {"taktart", "4/4"},
                  {"arrangements", JSON::array({JSON{{"id", "a"}, {"name", "Standard"}, {"teile", parts}}})},
                  {"cues", cues}};
        size += song.dump().size() + 1;
        songs.push_back(std::move(song));
    }
    return JSON{{"lieder", songs}, {"setlists", JSON::array()}}.dump();
}

// The parts of the PUT: reading the JSON, validating it, encoding the canonical form.
void BM_CouplingPlaybackParts(benchmark::State& state)
{
    const std::string body = benchPlaybackBody();
    const auto wasRead = PlaybackStatus::parse(body, benchNow());
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(JSON::parse(body));
        if (state.range(0) == 1) benchmark::DoNotOptimize(PlaybackStatus::parse(body, benchNow()));
        if (state.range(0) == 2) benchmark::DoNotOptimize(JSON(wasRead.status).dump());
    }
}
BENCHMARK(BM_CouplingPlaybackParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CouplingPlaybackPut(benchmark::State& state)
{
    const std::string body = benchPlaybackBody();
    char folder[] = "/tmp/kelvane-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(folder);
    PlaybackStore store(dir / "playback.json");
    for (auto _ : state) {
        auto wasRead = PlaybackStatus::parse(body, benchNow());
        store.set({std::move(wasRead.status), std::move(wasRead.warnings), std::nullopt});
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_CouplingPlaybackPut)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvane
