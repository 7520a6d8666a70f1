/*
 * Measures the CPU a lane needs to synthesize, encode and write its stream, without waiting for
 * real time. The benchmark steps a clock shared by the lanes and their writers, and after each
 * step ticks the lanes one after the other on a single context. Each operation is run to its end
 * before the next begins, so the work done falls between the two readings of the process CPU
 * clock.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "BenchSupport.hpp"
#include "SessionBenchSupport.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "platform/hls/HLSWriter.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;
using namespace kelvane::bench;

class StepClock final : public Clock {
public:
    double now() const override { return t.load(); }
    std::atomic<double> t{1'700'000'000.0};
};

// CPU time of the whole process, so work done on other threads is counted as well.
double processCPUSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Drives the context on the calling thread until the operation has ended. An exception only marks
// the end and is not passed on, and a result is dropped.
template <class T> void runOn(asio::io_context& io, asio::awaitable<T> op)
{
    bool done = false;
    asio::co_spawn(io, std::move(op), [&](std::exception_ptr, auto&&...) { done = true; });
    const Deadline deadline("the end of a lane operation");
    while (!done) {
        deadline.check();
        // A context that has run out of work stays stopped, and without the restart run_one_for
        // would return at once.
        io.restart();
        io.run_one_for(std::chrono::milliseconds(20));
    }
    io.restart();
    // Also runs what the operation left ready, so that it is charged to this step and not to a
    // later one.
    io.poll();
}

// `range(0)` lanes, each speaking a sentence every 4 s into its own HLS writer (AAC, fMP4
// segments), driven through 60 s of stream by 0.25 s ticks of a stepped clock. Reports the
// process CPU per second of stream per lane. Targets: ≤ 0.01 s per lane; 10 lanes < 0.1.
void BM_LaneWritePath(benchmark::State& state)
{
    const int lanes = static_cast<int>(state.range(0));
    const double streamSeconds = 60;
    for (auto _ : state) {
        const auto dir = tempFolder();
        asio::io_context io;
        auto clock = std::make_shared<StepClock>();
        std::vector<LanguageAudioLanePtr> running;
        for (int i = 0; i < lanes; ++i) {
            auto writer = std::make_shared<HLSWriter>(dir / ("l" + std::to_string(i)), 48000, 2.0, 48000, 12,
                                                      std::nullopt, clock);
            LanguageAudioLane::Options o;
            o.leadSeconds = 0.5;
            auto lane =
                LanguageAudioLane::create(io.get_executor(), "fr", std::make_shared<FakeSynthesizer>(io.get_executor()),
                                          writer, clock, std::move(o));
            runOn(io, lane->start());
            running.push_back(lane);
        }
        // Read after the lanes have started, so their start-up is not part of the figure.
        const double cpuStart = processCPUSeconds();
        std::int64_t seq = 0;
        for (double t = 0; t < streamSeconds; t += 0.25) {
            clock->t = clock->t + 0.25;
            // Multiples of 0.25 are exact in a double, so comparing with 0 is reliable. The lanes
            // speak at 0, 4, ... 56 s, which makes 15 sentences each.
            const bool speak = std::fmod(t, 4.0) == 0;
            if (speak) ++seq;
            for (auto& lane : running) {
                if (speak) runOn(io, lane->enqueue(seq, "Bonjour à tous, et bienvenue à ce culte du dimanche."));
                runOn(io, lane->tick());
            }
        }
        const double cpu = processCPUSeconds() - cpuStart;
        state.SetIterationTime(cpu);
        // For example, 3 s of CPU for 10 lanes over 60 s give 0.005 per lane and 0.05 of one core.
        state.counters["cpu_per_stream_second_per_lane"] = cpu / streamSeconds / lanes;
        state.counters["cpu_share_of_one_core"] = cpu / streamSeconds;
        for (auto& lane : running) runOn(io, lane->stop());
        running.clear();
        kelvane::bench::removeFolder(dir);
    }
}
KELVANE_BENCHMARK(BM_LaneWritePath)->Arg(1)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
