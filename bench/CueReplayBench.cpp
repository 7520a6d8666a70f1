// The cue coordinator: one emitted cue (cue log, callback, reasoning feed, log line), the
// scripted service of the tests repeated to 90 minutes with the look-ahead and director
// stand-ins on a manual clock, and the heap in use over three hours of it.
#include <malloc.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "core/util/JSON.hpp"
#include "support/CueCoordinatorProbe.hpp"
#include "support/CueReplay.hpp"

namespace kelvane {
namespace {

namespace asio = boost::asio;

std::filesystem::path cueReplayFolder()
{
    return std::filesystem::path(KELVANE_BENCH_SLIDES).parent_path() / "cues" / "gottesdienst";
}

// The script's length; each repetition starts after the last one ended.
double cueScriptLength(const std::vector<JSON>& events) { return events.back().at("t").get<double>() + 1; }

void CueEmitOne(benchmark::State& state)
{
    asio::io_context io;
    auto clock = std::make_shared<test::ManualClock>();
    std::int64_t seen = 0;
    std::size_t lines = 0;
    CueCoordinator::Callbacks callbacks;
    callbacks.onCue = [&](const Cue&) { ++seen; };
    callbacks.onLog = [&](LogLevel, const std::string& text) { lines += text.size(); };
    auto coordinator = CueCoordinator::create(asio::make_strand(io), LookaheadSettings{}, RunningOrder{}, nullptr,
                                              nullptr, clock, {}, nullptr, callbacks);
    const std::vector<Cue> one{Cue(1, Cue::Kind::verse, Cue::Level::sure,
                                   {Cue::Candidate("joh3", "joh3a", "Johannes 3,16", std::nullopt, 0.92),
                                    Cue::Candidate("joh3", "joh3b", "Johannes 3,17", std::nullopt, 0.4)},
                                   "Stelle genannt", 12, Cue::Source::passage, clock->now(), 0.25)};
    for (auto _ : state) {
        CueCoordinatorProbe::emit(*coordinator, one);
        clock->advance(0.01);
    }
    benchmark::DoNotOptimize(lines);
    state.counters["cues"] = static_cast<double>(seen);
}
BENCHMARK(CueEmitOne)->Unit(benchmark::kMicrosecond);

void CueReplay90Minutes(benchmark::State& state)
{
    const auto folder = cueReplayFolder();
    const auto runningOrder = test::CueReplay::loadRunningOrder(folder / "ablauf.json");
    const auto events = test::CueReplay::loadScript(folder / "skript.jsonl");
    const double length = cueScriptLength(events);
    std::int64_t cues = 0;
    for (auto _ : state) {
        test::CueReplay replay(runningOrder, {.fakeClients = true, .countOnly = true});
        for (double offset = 0; offset < 90 * 60; offset += length) replay.run(events, offset);
        cues = replay.count();
    }
    state.counters["cues"] = static_cast<double>(cues);
}
BENCHMARK(CueReplay90Minutes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Heap in use after the first and after the third hour of the replay: the cue log, the feed,
// the planner's windows and the requests all have bounds, so the difference stays small.
void CueReplayMemory3Hours(benchmark::State& state)
{
    const auto folder = cueReplayFolder();
    const auto runningOrder = test::CueReplay::loadRunningOrder(folder / "ablauf.json");
    const auto events = test::CueReplay::loadScript(folder / "skript.jsonl");
    const double length = cueScriptLength(events);
    double firstHour = 0;
    double thirdHour = 0;
    for (auto _ : state) {
        test::CueReplay replay(runningOrder, {.fakeClients = true, .countOnly = true});
        double offset = 0;
        for (; offset < 3600; offset += length) replay.run(events, offset);
        firstHour = static_cast<double>(mallinfo2().uordblks);
        for (; offset < 3 * 3600; offset += length) replay.run(events, offset);
        thirdHour = static_cast<double>(mallinfo2().uordblks);
    }
    state.counters["heap_after_1h_kib"] = firstHour / 1024;
    state.counters["heap_growth_1h_to_3h_kib"] = (thirdHour - firstHour) / 1024;
}
BENCHMARK(CueReplayMemory3Hours)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace kelvane
