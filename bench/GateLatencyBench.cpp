// What the sound gate costs the sermon: the LibriVox clips of Debian's pocketsphinx-testdata
// replayed in real time through the whole English chain (replay input, PocketSphinx, sound
// gate, commit), once with the gate off and once with it on, in the same run. For every
// committed sentence, speech end -> commit: the wall time of its sentence event less the moment
// the replay played the end of its last word (the recognizer's end of the sentence, on the
// replay's own clock). Counters: the p50 and p95 of both runs, what the gate adds at the median
// (added_p50_s), the sentences of both runs and those the gate held back, and the gate's share
// of a core: gate_cpu_share, the process' CPU with the gate on less with it off over the
// replay's length, and analysis_thread_share, the classifier's own thread alone.
//
// busy:2 is the church computer that also runs other work: the whole process is pinned to the
// first core it may use, with two threads spinning beside the session on that core; there the
// runs with the gate off and on play side by side, each on a session of its own.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/QuietAudio.hpp"
#include "engine/SessionSoundGate.hpp"
#include "platform/media/ReplayPacer.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

double steadyNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double processCPU()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of the process' threads named `name` (from /proc, in clock ticks).
double threadCPU(const std::string& name)
{
    double ticks = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string named;
        std::getline(comm, named);
        if (named != name) continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // Fields after the name in parentheses: state is the 3rd, utime the 14th, stime the 15th.
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i >= 14) ticks += std::stod(field);
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The replay's clock, which remembers when the replay began: the audio at x seconds plays
// at start + x.
class RecordingPacer final : public ReplayPacer {
public:
    double now() override
    {
        const double t = steady_.now();
        std::lock_guard lock(mutex_);
        if (!start_) start_ = t;
        return t;
    }
    bool sleepUntil(double deadline, ReplayCancel& cancel) override { return steady_.sleepUntil(deadline, cancel); }
    std::optional<double> start() const
    {
        std::lock_guard lock(mutex_);
        return start_;
    }

private:
    SteadyReplayPacer steady_;
    mutable std::mutex mutex_;
    std::optional<double> start_;
};

struct Run {
    std::vector<double> latencies;
    int heldBack = 0;
    double cpu = 0;
    // Of the classifier's own thread.
    double analysisCPU = 0;
    double seconds = 0;
    bool finished = false;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// `together`: the sessions played side by side, started in the same moment once all are built.
Run replay(const fs::path& wav, bool soundGate, std::latch* together = nullptr)
{
    Run run;
    test::SessionRig rig;
    auto pacer = std::make_shared<RecordingPacer>();
    rig.build(
        std::string(R"({"sourceLanguage": "en", "sourceDefaultsVersion": 1, "translatorEngine": "fake",)") +
            R"( "translationTimeout": 5, "soundGate": )" + (soundGate ? "true" : "false") + "}",
        [&](LiveSessionConfig& c) {
            c.audioSource =
                std::make_shared<ReplayInput>(wav, 1.0, std::nullopt, std::nullopt, ReplayInput::OnLog{}, pacer);
        },
        false);
    // The sentence events with the moment they left the session.
    auto committed = std::make_shared<std::vector<std::pair<double, double>>>();
    std::optional<LiveSession::EventStream> stream;
    rig.onSession([&] { stream.emplace(rig.session->subscribe()); });
    boost::asio::cancellation_signal stop;
    boost::asio::co_spawn(
        rig.session->strand(),
        [committed, s = std::move(*stream)]() mutable -> boost::asio::awaitable<void> {
            try {
                while (auto e = co_await s.next())
                    if (auto sentence = e->get<PipelineEvent::Sentence>(); sentence && sentence->value.end)
                        committed->emplace_back(steadyNow(), *sentence->value.end);
            } catch (const std::exception&) {
            }
        },
        boost::asio::bind_cancellation_slot(stop.slot(), [](std::exception_ptr) {}));
    rig.await([&] { return rig.session->clientConnected("de", false); });
    if (together) together->arrive_and_wait();
    const double cpuBefore = processCPU();
    const double analysisBefore = threadCPU(soundAnalysisThread);
    const double wallBefore = steadyNow();
    rig.await([&] { return rig.session->start(); });
    run.finished = rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 300s);
    rig.runUntil([] { return false; }, 1500ms);
    run.cpu = processCPU() - cpuBefore;
    run.analysisCPU = threadCPU(soundAnalysisThread) - analysisBefore;
    run.seconds = steadyNow() - wallBefore;
    rig.onSession([&] {
        run.heldBack = rig.probe().commits().gateDropped;
        stop.emit(boost::asio::cancellation_type::terminal);
    });
    if (const auto start = pacer->start())
        for (const auto& [at, end] : *committed) run.latencies.push_back(at - (*start + end));
    rig.await([&] { return rig.session->stop(); });
    return run;
}

// Pins the process to the first core it may use and spins `count` threads beside it there;
// undone on destruction.
class BusyCore {
public:
    explicit BusyCore(int count)
    {
        if (count == 0) return;
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &one);
                core_ = cpu;
                break;
            }
        // Threads made later (the replay's, the recognizer's) inherit the mask; those that run
        // already (pools) get it here.
        pinned_ = setAll(one);
        for (int i = 0; i < count; ++i)
            spinners_.emplace_back([this] {
                volatile std::uint64_t n = 0;
                while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
            });
    }
    ~BusyCore()
    {
        stop_ = true;
        for (auto& t : spinners_) t.join();
        if (pinned_) setAll(before_);
    }
    int core() const { return pinned_ ? core_ : -1; }

private:
    static bool setAll(const cpu_set_t& mask)
    {
        bool all = true;
        for (const auto& task : fs::directory_iterator("/proc/self/task"))
            all = sched_setaffinity(std::stoi(task.path().filename().string()), sizeof mask, &mask) == 0 && all;
        return all;
    }

    cpu_set_t before_{};
    bool pinned_ = false;
    int core_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

void gateLatency(benchmark::State& state)
{
    if (!fs::exists("/usr/share/pocketsphinx/test/data/librivox/fileids") ||
        !fs::exists("/usr/share/pocketsphinx/model/en-us")) {
        state.SkipWithError("pocketsphinx-testdata oder das en-us-Modell fehlt");
        return;
    }
    test::TempDir scratch;
    const auto audio = test::quiet::librivox(scratch.path());
    if (audio.empty()) {
        state.SkipWithError("die LibriVox-Aufnahmen sind nicht lesbar");
        return;
    }
    const auto wav = scratch.path() / "librivox.wav";
    test::writeWAV(wav.string(), 16000, 1, audio);
    Run off, on;
    int core = -1;
    for (auto _ : state) {
        BusyCore busy(static_cast<int>(state.range(0)));
        core = busy.core();
        if (state.range(0) == 0) {
            off = replay(wav, false);
            on = replay(wav, true);
        } else {
            // On the shared core the recognizer gets a third of it and needs about half: it falls
            // 10-25 s behind, and two runs one after the other differ by seconds with the gate
            // off in both (the rest of the machine's load moves its pace). Side by side, started
            // together, both sessions share the core at the same moments, and what differs is
            // the gate.
            std::latch together(2);
            std::thread beside([&] { off = replay(wav, false, &together); });
            on = replay(wav, true, &together);
            beside.join();
        }
    }
    if (!off.finished || !on.finished) state.SkipWithError("the replay did not end in time");
    state.counters["off_p50_s"] = percentile(off.latencies, 0.5);
    state.counters["off_p95_s"] = percentile(off.latencies, 0.95);
    state.counters["on_p50_s"] = percentile(on.latencies, 0.5);
    state.counters["on_p95_s"] = percentile(on.latencies, 0.95);
    state.counters["added_p50_s"] = percentile(on.latencies, 0.5) - percentile(off.latencies, 0.5);
    state.counters["sentences_off"] = double(off.latencies.size());
    state.counters["sentences_on"] = double(on.latencies.size());
    state.counters["held_back"] = on.heldBack;
    if (state.range(0) == 0 && on.seconds > 0)
        state.counters["gate_cpu_share"] = std::max(0.0, on.cpu / on.seconds - off.cpu / off.seconds);
    if (on.seconds > 0) state.counters["analysis_thread_share"] = on.analysisCPU / on.seconds;
    state.counters["core"] = core;
    for (const auto* run : {&off, &on}) {
        std::cerr << (run == &off ? "  gate off:" : "  gate on: ");
        for (double l : run->latencies) std::cerr << " " << int(l * 1000);
        std::cerr << " ms; cpu " << run->cpu << " s over " << run->seconds << " s\n";
    }
}

BENCHMARK(gateLatency)
    ->Name("BM_GateLatency")
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace kelvane
