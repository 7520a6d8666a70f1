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

#include "core/coupling/KelvaneKopplung.hpp"
#include "core/coupling/Kopplung.hpp"
#include "core/coupling/PlaybackStand.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeSibling.hpp"
#include "server/Broadcaster.hpp"
#include "server/api/APIFormat.hpp"
#include "server/coupling/PlaybackSpeicher.hpp"
#include "server/coupling/PresenterMeldung.hpp"
#include "server/coupling/Zentrale.hpp"

namespace kelvane {
namespace {

namespace K = KelvaneKopplung;

// A fixed key of 32 equal bytes, used both to sign and to check, so the signature matches without
// any setup.
const K::Schluessel benchSchluessel = K::Schluessel::ausRohdaten(std::string(32, 'k'));

// Seconds since the epoch as a double, read from the system clock.
double benchNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// The same signed request each time: after the first it is a replay, which costs the same
// digest, HMAC and lookup as a fresh one.
void BM_KopplungVerify(benchmark::State& state)
{
    const std::string body(static_cast<std::size_t>(state.range(0)), 'b');
    // Read once and used for both signing and checking, so the request does not age however long
    // the loop runs.
    const double now = benchNow();
    const auto kopf = K::kopfzeilen(benchSchluessel, "PUT", "/api/v1/playback", body, "bridge", std::string("Pult"),
                                    now, K::neueNonce());
    // Holds kopf by reference, so the headers must outlive the lookup. A missing header becomes
    // nullopt rather than an empty string.
    K::Pruefer::KopfLookup lookup = [&kopf](std::string_view name) -> std::optional<std::string> {
        auto it = kopf.find(std::string(name));
        if (it == kopf.end()) return std::nullopt;
        return it->second;
    };
    // Lives across the iterations: the nonce it remembers from the first one makes the later ones
    // replays.
    K::Pruefer pruefer;
    const std::optional<K::Schluessel> key = benchSchluessel;
    for (auto _ : state) {
        auto result = pruefer.pruefen(key, "PUT", "/api/v1/playback", body, lookup, now);
        benchmark::DoNotOptimize(result);
    }
}
// Body sizes of 1 KiB and 2 MiB (2 << 20 = 2 097 152 bytes); the difference between the two shows
// what the body's length costs.
BENCHMARK(BM_KopplungVerify)->Arg(1024)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);

// One accepted request that finds 20 000 expired nonces and prunes them all.
void BM_KopplungNoncePrune(benchmark::State& state)
{
    const double now = benchNow();
    const std::optional<K::Schluessel> key = benchSchluessel;
    for (auto _ : state) {
        state.PauseTiming();
        // A new verifier each time, because the timed call empties the old one; the refill stays
        // outside the timer.
        K::Pruefer pruefer;
        // The running number makes the nonces distinct, so they are 20 000 separate entries, each
        // dated 200 s before the request.
        for (std::size_t i = 0; i < 20000; ++i) pruefer.merken("alte-nonce-" + std::to_string(i), now - 200);
        const auto kopf = K::kopfzeilen(benchSchluessel, "GET", "/", "", "show", std::nullopt, now, K::neueNonce());
        K::Pruefer::KopfLookup lookup = [&kopf](std::string_view name) -> std::optional<std::string> {
            auto it = kopf.find(std::string(name));
            if (it == kopf.end()) return std::nullopt;
            return it->second;
        };
        state.ResumeTiming();
        auto result = pruefer.pruefen(key, "GET", "/", "", lookup, now);
        benchmark::DoNotOptimize(result);
        // Only the nonce of the request just accepted may remain. Any other count means the
        // pruning did not take place or the request was not remembered, and the timing would be of
        // something else.
        if (pruefer.gemerkt() != 1) state.SkipWithError("nicht ausgeräumt");
    }
}
BENCHMARK(BM_KopplungNoncePrune)->Unit(benchmark::kMillisecond);

// Ten hand-entered siblings, one of which answers only after 10 s: the pass ends with the
// 6 s limit of the slow one.
void BM_KopplungCheckPass(benchmark::State& state)
{
    std::vector<std::unique_ptr<test::FakeSibling>> siblings;
    JSON manuell = JSON::array();
    for (int i = 0; i < 10; ++i) {
        test::FakeSibling::Options o;
        o.art = "presenter";
        o.geraet = "Pult " + std::to_string(i);
        // The last sibling alone is slow; its 10 s lie beyond the 6 s limit, so the pass is ended
        // by the limit and not by an answer.
        if (i == 9) o.verzoegerung = std::chrono::seconds(10);
        siblings.push_back(std::make_unique<test::FakeSibling>(o));
        manuell.push_back(JSON{{"adresse", siblings.back()->adresse()}, {"art", "presenter"}});
    }
    boost::asio::io_context io;
    // Without the guard, run() could return on the runner thread before the first coroutine is
    // spawned, and the get() below would wait for ever.
    auto work = boost::asio::make_work_guard(io);
    std::thread runner([&] { io.run(); });
    Zentrale::Config config;
    config.kopplung = Kopplung::mitSchluessel(siblings.front()->schluessel());
    auto zentrale = Zentrale::create(io.get_executor(), config);
    zentrale->einstellungenSetzen(JSON{{"manuell", manuell}});
    // The coroutine runs on the runner thread while this one blocks in get(). This thread uses
    // next to no CPU meanwhile, which is why the benchmark is registered with real time.
    for (auto _ : state) boost::asio::co_spawn(io, zentrale->pruefen(), boost::asio::use_future).get();
    std::size_t gekoppelt = 0;
    // Each comparison adds 0 or 1, so the counter shows how many siblings ended the pass in that
    // state.
    for (const auto& a : zentrale->apps()->liste()) gekoppelt += a.zustand() == "gekoppelt";
    state.counters["gekoppelt"] = static_cast<double>(gekoppelt);
    // stop() makes run() return even if operations are still pending, so the join does not have to
    // wait for them.
    work.reset();
    io.stop();
    runner.join();
}
BENCHMARK(BM_KopplungCheckPass)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A presenter report as the route takes it (normalised, compared, stored) and its broadcast to
// 100 subscribers of the event stream, each of which takes the line.
void BM_KopplungPresenterReports(benchmark::State& state)
{
    boost::asio::io_context io;
    auto broadcaster = std::make_shared<Broadcaster>(io.get_executor(), nullptr, std::chrono::milliseconds(250));
    // Id and stream are kept together: the stream has to stay alive for the whole run, and the id
    // is needed to unsubscribe at the end.
    std::vector<std::pair<std::int64_t, Broadcaster::Stream>> subscribers;
    for (int i = 0; i < 100; ++i) subscribers.push_back(broadcaster->subscribe(std::nullopt));
    PresenterSpeicher store;
    double rest = 300;
    for (auto _ : state) {
        const double now = benchNow();
        const JSON report{{"laeuft", true}, {"titel", "Intro"}, {"rest", rest}};
        rest -= 2; // each report moves the end by 2 s, so each one is broadcast
        // The values run 300, 298, ... 10 and then start again at 300, so the remaining time never
        // reaches zero or goes negative.
        if (rest < 10) rest = 300;
        auto neu = PresenterMeldung::video(report, now);
        // Has to be read before setzen puts the new report in its place; the comparison below
        // needs the old one.
        const auto vorher = store.eintrag("video");
        store.setzen({neu.objekt, now, neu.aktiv}, "video");
        // The very first report has no predecessor and is broadcast without a comparison.
        if (!vorher || PresenterMeldung::wesentlichAnders(vorher->objekt, neu.objekt))
            broadcaster->broadcast(ServerEvent::Zeile{APIFormat::message("video", store.objekt("video", now))});
        // Runs the handlers that are ready, without waiting for more, so that work the broadcast
        // leaves on the context counts towards this iteration instead of piling up.
        io.poll();
    }
    state.SetItemsProcessed(state.iterations());
    for (auto& [id, stream] : subscribers) broadcaster->unsubscribe(id, std::nullopt);
}
BENCHMARK(BM_KopplungPresenterReports)->Unit(benchmark::kMicrosecond);

// Adds songs until their encoded size reaches 2 MiB less 4096 bytes. The size is tested before
// each song and a song takes about 1.8 KB, so the last one added still leaves the body under 2
// MiB, with room for the enclosing object.
std::string benchPlaybackBody()
{
    JSON lieder = JSON::array();
    std::size_t size = 0;
    for (int i = 0; size < (2u << 20) - 4096; ++i) {
        // Twelve parts of 8 bars laid end to end: they start at bars 1, 9, 17 and so on up to 89.
        JSON teile = JSON::array();
        for (int t = 0; t < 12; ++t)
            teile.push_back({{"name", "Teil " + std::to_string(t)},
                             {"kurz", "T" + std::to_string(t)},
                             {"startTakt", 1 + 8 * t},
                             {"laengeTakte", 8}});
        JSON cues = JSON::array();
        for (int c = 0; c < 20; ++c) cues.push_back({{"art", "midi"}, {"takt", c * 4}, {"kanal", 1}, {"wert", c}});
        JSON lied{{"id", "lied-" + std::to_string(i)},
                  {"titel", "Lied Nummer " + std::to_string(i)},
                  {"kuenstler", "Chor"},
                  {"bpm", 72},
                  {"taktart", "4/4"},
                  {"arrangements", JSON::array({JSON{{"id", "a"}, {"name", "Standard"}, {"teile", teile}}})},
                  {"cues", cues}};
        // Measured before the move below, which leaves lied without its content; the extra 1 is
        // the comma between songs.
        size += lied.dump().size() + 1;
        lieder.push_back(std::move(lied));
    }
    return JSON{{"lieder", lieder}, {"setlists", JSON::array()}}.dump();
}

// The parts of the PUT: reading the JSON, validating it, encoding the canonical form.
void BM_KopplungPlaybackTeile(benchmark::State& state)
{
    const std::string body = benchPlaybackBody();
    // Parsed once outside the loop, so that argument 2 times nothing but the encoding.
    const auto gelesen = PlaybackStand::parse(body, benchNow());
    for (auto _ : state) {
        // Arguments 0 and 1 both start from the raw text, so the second figure includes reading
        // the JSON; what validation adds is the difference between them.
        if (state.range(0) == 0) benchmark::DoNotOptimize(JSON::parse(body));
        if (state.range(0) == 1) benchmark::DoNotOptimize(PlaybackStand::parse(body, benchNow()));
        if (state.range(0) == 2) benchmark::DoNotOptimize(JSON(gelesen.stand).dump());
    }
}
BENCHMARK(BM_KopplungPlaybackTeile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole path of a PUT: parse the body, then hand the result to the store with its file in a
// temporary folder.
void BM_KopplungPlaybackPut(benchmark::State& state)
{
    const std::string body = benchPlaybackBody();
    // mkdtemp writes the generated name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char folder[] = "/tmp/kelvane-bench-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(folder);
    PlaybackSpeicher store(dir / "playback.json");
    for (auto _ : state) {
        // Parsed anew in each iteration, because the next line moves the state and the warnings
        // out of the result.
        auto gelesen = PlaybackStand::parse(body, benchNow());
        store.setzen({std::move(gelesen.stand), std::move(gelesen.warnungen), std::nullopt});
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    // With an error code, a failed removal is ignored instead of throwing out of the benchmark.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_KopplungPlaybackPut)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvane
