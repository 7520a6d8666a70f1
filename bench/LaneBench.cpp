/*
 * Measures two delays around the language lanes: the time of one lane meter step in a full
 * session, and the wall time from handing over a sentence until its audio can be fetched. The
 * first drives a session with silent input on a stepped clock and times the step inside the
 * session's strand. The second runs a lane in real time on a worker thread and polls the playlist
 * on disk, as a listener would see it. Both report their own measurements as counters, and both
 * stop what they started before removing the folder it writes to.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <type_traits>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "BenchSupport.hpp"
#include "SessionBenchSupport.hpp"
#include "core/control/AudienceController.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/LaneTap.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "engine/LiveSessionProbe.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "platform/hls/HLSWriter.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;
using kelvane::test::LiveSessionProbe;
using namespace kelvane::bench;
using SteadyClock = std::chrono::steady_clock;

// The time is atomic, so it may be read while the benchmark moves it. Only the benchmark loop
// writes it, which is why a separate load and store are enough to step it.
class StepClock final : public Clock {
public:
    double now() const override { return t.load(); }
    std::atomic<double> t{1'700'000'000.0};
};

// One step of the lane meter with 11 running lanes, each with 0.1 s of new speech in its
// meter tap and a metering client, so the level event is built and published.
// Target: ≤ 200 µs per step.
void BM_MeterTickElevenLanes(benchmark::State& state)
{
    setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
    const auto dir = tempFolder();
    JSON languages = JSON::array();
    auto list = Language::defaults();
    // Added to the default languages to bring the number of lanes to the 11 that are checked after
    // the start.
    list.push_back(Language{"it", "Italiano", "Italian", false, true, std::nullopt});
    for (const auto& l : list) {
        JSON j;
        to_json(j, l);
        languages.push_back(j);
    }
    // Has to be on disk before the session is created, as the session learns its languages from
    // this directory.
    writeFileAtomically(dir / "settings.json", json::dump(JSON{{"languages", languages}}));
    asio::io_context io;
    auto clock = std::make_shared<StepClock>();
    auto config = LiveSessionConfig::forDataDirectory(dir);
    config.audioSource = std::make_shared<SilentSource>();
    config.recognizer = std::make_shared<SilentRecognizer>();
    config.translators = {{std::make_shared<FakeTranslator>(io.get_executor(), "Null", 0.0)}};
    config.synthesizer = std::make_shared<FakeSynthesizer>(io.get_executor());
    config.monitorResources = false;
    config.clock = clock;
    auto session = LiveSession::create(io.get_executor(), std::move(config));
    std::optional<LiveSession::EventStream> events;
    runOn(io, session->strand(), [&]() -> asio::awaitable<void> {
        // Subscribed before the start and kept outside the coroutine, so the subscription lasts
        // through the measured steps instead of ending with this block.
        events.emplace(session->subscribe());
        co_await session->start();
        // One listener heartbeat per language, sent once the session has started.
        for (const auto& l : session->settings().languages)
            co_await session->roles().get<AudienceController>()->adminAudioHeartbeat(l.code, "bench");
        co_await session->roles().get<AudienceController>()->setOutputMetering(true);
    });
    // With fewer or more lanes the figures could not be compared with the target, so the run is
    // given up instead.
    if (LiveSessionProbe(session).languages().lanes.size() != 11) {
        state.SkipWithError("not 11 lanes");
        return;
    }
    // 1600 samples at 16 kHz are the 0.1 s by which clock and stream time advance per step.
    const std::vector<std::int16_t> speech(1600, 9000);
    double streamTime = 1.0;
    double typical = 0, fifth = 0;
    std::int64_t typicalCount = 0, fifthCount = 0;
    for (auto _ : state) {
        clock->t = clock->t + 0.1;
        for (const auto& [code, lane] : LiveSessionProbe(session).languages().lanes)
            lane.tap->record(AudioChunk{speech, 16000, streamTime});
        streamTime += 0.1;
        // Timed on the session itself: the lanes keep writing their streams on the same
        // context, and that work is not the meter's. The fifth step also asks every lane
        // for its backlog; while it waits, other handlers run, so its figure is an upper bound.
        double seconds = 0;
        // Must be read before the step runs, since it predicts that step's number: with ticks at 4
        // the next one is the fifth, and 5 % 5 == 0.
        const bool asksLanes = (LiveSessionProbe(session).metering().ticks + 1) % 5 == 0;
        runOn(io, session->strand(), [&]() -> asio::awaitable<void> {
            // Started inside the coroutine, so that the wait for the strand and the cost of runOn
            // are left out.
            const auto started = SteadyClock::now();
            co_await LiveSessionProbe(session).meterTick();
            seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        });
        state.SetIterationTime(seconds);
        (asksLanes ? fifth : typical) += seconds;
        ++(asksLanes ? fifthCount : typicalCount);
    }
    // Means in microseconds, kept apart so that the dearer fifth steps do not blur the typical
    // one. The test for zero covers runs too short to contain one of the two kinds.
    state.counters["typical_us"] = typicalCount ? typical / static_cast<double>(typicalCount) * 1e6 : 0;
    state.counters["fifth_us"] = fifthCount ? fifth / static_cast<double>(fifthCount) * 1e6 : 0;
    runOn(io, session->strand(), [&] { return session->stop(); });
    // shutdown() is no coroutine, so it is wrapped in one to run on the strand like the other
    // calls, after stop() has ended.
    runOn(io, session->strand(), [&]() -> asio::awaitable<void> {
        session->shutdown();
        co_return;
    });
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_MeterTickElevenLanes)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Compares whole lines, so "seg1.m4s" is not found in "seg10.m4s". A playlist that does not exist
// yet has no lines and gives false, and the caller simply asks again.
bool playlistLists(const fs::path& playlist, const std::string& segmentName)
{
    std::ifstream in(playlist);
    for (std::string line; std::getline(in, line);)
        if (line == segmentName) return true;
    return false;
}

// 100 sentences, each handed to an idle lane that has been running for 2 s: the wall time
// until the segment holding its first audio is on disk and in the playlist, against synthesis
// time + 0.5 s lead + one segment (0.5 s) + 0.1 s. The synthesizer takes `range(0)` ms.
void BM_FirstAudioInTheStream(benchmark::State& state)
{
    // With 400 ms the bound above comes to 0.4 + 0.5 + 0.5 + 0.1 = 1.5 s, with 50 ms to 1.15 s.
    const double synthesis = static_cast<double>(state.range(0)) / 1000.0;
    const double segment = 0.5;
    const int sentences = 100;
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto dir = tempFolder();
        asio::io_context io;
        auto guard = asio::make_work_guard(io);
        std::thread worker([&] { io.run(); });
        auto writer = std::make_shared<HLSWriter>(dir / "fr", 48000, segment, 48000, 12, std::nullopt);
        // Written by the worker thread in onTiming and read by the benchmark thread, hence atomic.
        // 0 and -1 mean that no audio has been reported yet; sentences count from 1.
        std::atomic<std::int64_t> firstAudioSeq{0};
        std::atomic<double> firstAudioPosition{-1};
        LanguageAudioLane::Options options;
        options.tickInterval = 0.25;
        options.leadSeconds = 0.5;
        options.onTiming = [&](LaneTiming t) {
            if (t.stage != LaneStage::firstAudio) return;
            // The position is stored before the number. The waiting loop reads them the other way
            // round, so once it sees its own number, the position belongs to that sentence.
            firstAudioPosition = *t.streamPosition;
            firstAudioSeq = t.seq;
        };
        auto lane = LanguageAudioLane::create(io.get_executor(), "fr",
                                              std::make_shared<FakeSynthesizer>(io.get_executor(), synthesis), writer,
                                              std::make_shared<WallClock>(), options);
        // A lane operation that does not end in time leaves its promise to the handler and
        // ends the benchmark after the worker is stopped.
        std::string stuck;
        // Spawns a lane operation on the worker's context and blocks until it ends, passing on its
        // value or exception. Once stuck is set, later calls still spawn their operation but do
        // not wait: they return a default value, so the loops around them can finish.
        auto run = [&](auto op) {
            using T = typename decltype(op)::value_type;
            auto result = std::make_shared<std::promise<T>>();
            // For an operation without a result the pack is empty and this becomes set_value()
            // with no argument.
            asio::co_spawn(io, std::move(op), [result](std::exception_ptr e, auto&&... value) {
                if (e)
                    result->set_exception(e);
                else
                    result->set_value(std::forward<decltype(value)>(value)...);
            });
            auto future = result->get_future();
            if (stuck.empty() && future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
                stuck = "a lane operation's end not reached within 60 s";
            if constexpr (std::is_void_v<T>) {
                if (stuck.empty()) future.get();
            } else {
                return stuck.empty() ? future.get() : T{};
            }
        };
        run(lane->start());
        // Lets the lane write its stream for a while, so that the first sentence meets a running
        // lane and not one that is just starting.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (std::int64_t seq = 1; seq <= sentences && stuck.empty(); ++seq) {
            const auto enqueued = SteadyClock::now();
            run(lane->enqueue(seq, "Bonjour à tous."));
            double latency = -1;
            // The start time was taken before the sentence was handed over, so the latency
            // includes the hand-over itself.
            while (SteadyClock::now() - enqueued < std::chrono::seconds(5)) {
                if (firstAudioSeq == seq) {
                    // Segments are numbered from 1: first audio at 2.7 s gives floor(2.7 / 0.5) +
                    // 1 = 6, the segment from 2.5 to 3.0 s. Audio at exactly 3.0 s belongs to
                    // segment 7.
                    const auto needed = static_cast<std::int64_t>(std::floor(firstAudioPosition / segment)) + 1;
                    if (playlistLists(dir / "fr" / "stream.m3u8", "seg" + std::to_string(needed) + ".m4s")) {
                        latency = std::chrono::duration<double>(SteadyClock::now() - enqueued).count();
                        break;
                    }
                }
                // The polling interval also limits the accuracy: a latency can read a few
                // milliseconds too long.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            latencies.push_back(latency);
            // The next sentence comes to an idle lane, as a sentence after a pause does.
            const auto idleBy = SteadyClock::now() + std::chrono::seconds(60);
            while (stuck.empty() && (run(lane->pendingCount()) > 0 || run(lane->backlogSeconds()) > 0.0)) {
                if (SteadyClock::now() > idleBy) stuck = "an idle lane not reached within 60 s";
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // The lane has to stop while the worker still runs, because the stop is carried out there.
        // The join comes before the folder is removed, so nothing on that thread is still writing
        // into it.
        run(lane->stop());
        lane.reset();
        guard.reset();
        io.stop();
        worker.join();
        kelvane::bench::removeFolder(dir);
        // Left until after the join: returning earlier would destroy a joinable thread, which
        // terminates the program.
        if (!stuck.empty()) {
            state.SkipWithError(stuck.c_str());
            return;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    // Takes the element at the rounded-down rank: of 100 values, 0.5 gives index 49 and 0.95 gives
    // index 94. The list must be sorted first.
    auto at = [&](double q) {
        return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["p50_s"] = at(0.5);
    state.counters["p95_s"] = at(0.95);
    state.counters["worst_s"] = latencies.back();
}
KELVANE_BENCHMARK(BM_FirstAudioInTheStream)->Arg(50)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
