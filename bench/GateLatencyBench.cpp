// What the sound gate costs the sermon: the LibriVox clips of Debian's pocketsphinx-testdata
// replayed in real time through the whole English chain (replay input, PocketSphinx, sound
// gate, commit), once with the gate off and once with it on. For every committed sentence,
// speech end -> commit: the wall time of its sentence event less the moment the replay played
// the end of its last word (the recognizer's end of the sentence, on the replay's own clock).
//
// busy:0, one after the other on the cores the process has: the p50 and p95 of both runs, what
// the gate adds at the median (added_p50_s), the sentences of both runs and those the gate held
// back, and the gate's share of a core: gate_cpu_share, the process' CPU without the
// recognizer's thread with the gate on less with it off over the replay's length (the whole
// process' difference, recognizer included, in process_cpu_difference), and
// analysis_thread_share, the classifier's own thread.
//
// busy:2 is the church computer that also runs other work: each session on a core of its own
// shared with two busy loops, the gate-off and the gate-on session played at the same time
// (the first two cores the process may use), KELVANE_BENCH_GATE_RUNS times (2) with the cores'
// roles swapped each time. There PocketSphinx needs more than the third of a core it gets and
// falls seconds behind, by more than the gate could add and differently on each core and in
// each minute, so the wall clock cannot say what the gate adds. added_p50_s there is the median
// over the sentences of all runs of what the gate added to each, counted in its disfavour: the
// time it held the sentence for its classifier's windows, plus every CPU second its work took
// until the commit (the classifier's thread, and what the gate-on session's thread used more
// than the gate-off one's), as if all of it had been taken from the recognizer. held_p50_s and
// held_max_s: the hold alone. wall_added_p50_s: the wall-clock difference per sentence,
// averaged over two runs with the cores swapped, at the median; core_bias_s what the two cores
// differed by on the wall clock.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/QuietAudio.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "platform/media/ReplayPacer.hpp"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

double steadyNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of the calling thread.
double ownCPU()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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
    // The end of each committed sentence on the replay's clock, beside its latency.
    std::vector<double> ends;
    // Beside each latency: how long the gate held the sentence for its classifier's windows
    // (at most, see replay), the CPU of the classifier's thread and of the session's own
    // thread (its strand) from the start of the replay to the commit.
    std::vector<double> held, analysisCPUAt, strandCPUAt;
    int heldBack = 0;
    double cpu = 0;
    // Of the classifier's own thread.
    double analysisCPU = 0;
    // Of the recognizer's thread (kl-asr), the last reading while it ran; only when the
    // session plays alone.
    double recognizerCPU = 0;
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

// The cores the process may use, in order.
std::vector<int> allowedCores()
{
    cpu_set_t mask;
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask)) cores.push_back(cpu);
    return cores;
}

// Thread `tid` (0: the calling one) to `cores`; threads it makes later inherit that.
bool pin(pid_t tid, const std::vector<int>& cores)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int cpu : cores) CPU_SET(cpu, &mask);
    return sched_setaffinity(tid, sizeof mask, &mask) == 0;
}

bool pin(pid_t tid, int cpu) { return pin(tid, std::vector<int>{cpu}); }

// Every thread of the process to `cores`.
void pinAll(const std::vector<int>& cores)
{
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        pin(std::stoi(task.path().filename().string()), cores);
}

void pinThreadsNamed(const std::string& name, int cpu)
{
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string named;
        std::getline(comm, named);
        if (named == name) pin(std::stoi(task.path().filename().string()), cpu);
    }
}

// `together`: the sessions played side by side, started in the same moment once all are built.
// `analysisCore`: the core the classifier's thread (one for the process) is moved to once the
// session runs, so that its work lands on the core of the session that has the gate on.
Run replay(const fs::path& wav, bool soundGate, std::latch* together = nullptr, int analysisCore = -1)
{
    // The recognizer's thread ends with the input, so its CPU is read while it runs; with two
    // sessions in the process the name would count both.
    const bool readRecognizer = together == nullptr;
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
    // The sentence events with the moment they left the session, and the CPU of the
    // classifier's thread and of this thread (which runs the session's context) then.
    struct Commit {
        double at = 0, end = 0, analysisCPU = 0, strandCPU = 0;
    };
    auto committed = std::make_shared<std::vector<Commit>>();
    std::optional<LiveSession::EventStream> stream;
    rig.onSession([&] { stream.emplace(rig.session->subscribe()); });
    boost::asio::cancellation_signal stop;
    boost::asio::co_spawn(
        rig.session->strand(),
        [committed, s = std::move(*stream)]() mutable -> boost::asio::awaitable<void> {
            try {
                while (auto e = co_await s.next())
                    if (auto sentence = e->get<PipelineEvent::Sentence>(); sentence && sentence->value.end)
                        committed->push_back(
                            {steadyNow(), *sentence->value.end, threadCPU(soundAnalysisThread), ownCPU()});
            } catch (const std::exception&) {
            }
        },
        boost::asio::bind_cancellation_slot(stop.slot(), [](std::exception_ptr) {}));
    // The sentences the gate holds for its classifier's windows, each with the moment of the
    // last look (every 5 ms) that did not see it yet: no later than it began to wait, so the
    // time held is taken long rather than short.
    auto entered = std::make_shared<std::vector<std::pair<double, double>>>();
    auto polling = std::make_shared<std::atomic<int>>(1);
    auto recognizerCPU = std::make_shared<double>(0);
    boost::asio::co_spawn(
        rig.session->strand(),
        [weak = std::weak_ptr<LiveSession>(rig.session), entered, polling, recognizerCPU,
         readRecognizer]() -> boost::asio::awaitable<void> {
            boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
            double previous = steadyNow();
            for (int look = 0; *polling == 1; ++look) {
                if (readRecognizer && look % 20 == 0) *recognizerCPU = std::max(*recognizerCPU, threadCPU("kl-asr"));
                if (auto session = weak.lock()) {
                    const double now = steadyNow();
                    for (const auto& waiting : test::LiveSessionProbe(session).soundGate().awaiting())
                        if (std::none_of(entered->begin(), entered->end(),
                                         [&](const auto& e) { return e.first == waiting.end; }))
                            entered->emplace_back(waiting.end, previous);
                    previous = now;
                }
                timer.expires_after(5ms);
                co_await timer.async_wait(boost::asio::use_awaitable);
            }
            *polling = -1;
        },
        boost::asio::detached);
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected("de", false); });
    if (together) together->arrive_and_wait();
    const double cpuBefore = processCPU();
    const double analysisBefore = threadCPU(soundAnalysisThread);
    const double strandBefore = ownCPU();
    const double wallBefore = steadyNow();
    rig.await([&] { return rig.session->start(); });
    if (analysisCore >= 0) pinThreadsNamed(soundAnalysisThread, analysisCore);
    run.finished = rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 300s);
    rig.runUntil([] { return false; }, 1500ms);
    run.cpu = processCPU() - cpuBefore;
    run.analysisCPU = threadCPU(soundAnalysisThread) - analysisBefore;
    if (readRecognizer) run.recognizerCPU = std::max(*recognizerCPU, threadCPU("kl-asr"));
    run.seconds = steadyNow() - wallBefore;
    rig.onSession([&] {
        run.heldBack = rig.probe().commits().gateDropped;
        stop.emit(boost::asio::cancellation_type::terminal);
        *polling = 0;
    });
    rig.runUntil([&] { return *polling == -1; }, 2s);
    if (const auto start = pacer->start())
        for (const auto& c : *committed) {
            run.latencies.push_back(c.at - (*start + c.end));
            run.ends.push_back(c.end);
            const auto held =
                std::find_if(entered->begin(), entered->end(), [&](const auto& e) { return e.first == c.end; });
            run.held.push_back(held == entered->end() ? 0.0 : c.at - held->second);
            run.analysisCPUAt.push_back(c.analysisCPU - analysisBefore);
            run.strandCPUAt.push_back(c.strandCPU - strandBefore);
        }
    rig.await([&] { return rig.session->stop(); });
    return run;
}

// `count` threads spinning on `cpu` until destroyed.
class BusyLoops {
public:
    BusyLoops(int cpu, int count)
    {
        for (int i = 0; i < count; ++i)
            spinners_.emplace_back([this, cpu] {
                pin(0, cpu);
                volatile std::uint64_t n = 0;
                while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
            });
    }
    ~BusyLoops()
    {
        stop_ = true;
        for (auto& t : spinners_) t.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

// What the gate adds to each sentence: its latency with the gate on less with it off, for
// every sentence both runs committed with the same end on the replay's clock (the same words
// of the same recognizer on the same audio), with that end.
std::vector<std::pair<double, double>> pairedDifferences(const Run& off, const Run& on)
{
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < on.ends.size(); ++i)
        for (std::size_t j = 0; j < off.ends.size(); ++j)
            if (std::abs(on.ends[i] - off.ends[j]) < 0.05) {
                out.emplace_back(on.ends[i], on.latencies[i] - off.latencies[j]);
                break;
            }
    return out;
}

// What the gate added to each sentence both runs committed, in the worst case for a recognizer
// that shares its core: the time the gate held it for windows, and every CPU second of the
// gate's work until then (the classifier's thread, and what the gate-on session's own thread
// used more than the gate-off one's), as if each had been taken from the recognizer.
std::vector<double> gateAdded(const Run& off, const Run& on)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < on.ends.size(); ++i)
        for (std::size_t j = 0; j < off.ends.size(); ++j)
            if (std::abs(on.ends[i] - off.ends[j]) < 0.05) {
                out.push_back(on.held[i] - off.held[j] + on.analysisCPUAt[i] +
                              std::max(0.0, on.strandCPUAt[i] - off.strandCPUAt[j]));
                break;
            }
    return out;
}

// Two runs with the cores' roles swapped: for each sentence in both, the mean of its two
// differences, in which what one core gives its session more than the other cancels.
std::vector<double> crossedDifferences(const std::vector<std::pair<double, double>>& first,
                                       const std::vector<std::pair<double, double>>& second)
{
    std::vector<double> out;
    for (const auto& [end, difference] : first)
        for (const auto& [otherEnd, otherDifference] : second)
            if (std::abs(end - otherEnd) < 0.05) {
                out.push_back((difference + otherDifference) / 2);
                break;
            }
    return out;
}

// Runs of the shared-core form (KELVANE_BENCH_GATE_RUNS, even, so that each core has the gate
// on as often as off).
int sharedCoreRuns()
{
    const char* value = std::getenv("KELVANE_BENCH_GATE_RUNS");
    const int n = value ? std::atoi(value) : 2;
    return std::max(2, n + n % 2);
}

void printRun(const char* label, const Run& run)
{
    std::cerr << label;
    for (double l : run.latencies) std::cerr << " " << int(l * 1000);
    std::cerr << " ms; cpu " << run.cpu << " s over " << run.seconds << " s\n";
}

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
    const int busy = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (busy == 0) {
            const Run off = replay(wav, false);
            const Run on = replay(wav, true);
            if (!off.finished || !on.finished) state.SkipWithError("the replay did not end in time");
            state.counters["off_p50_s"] = percentile(off.latencies, 0.5);
            state.counters["off_p95_s"] = percentile(off.latencies, 0.95);
            state.counters["on_p50_s"] = percentile(on.latencies, 0.5);
            state.counters["on_p95_s"] = percentile(on.latencies, 0.95);
            state.counters["added_p50_s"] = percentile(on.latencies, 0.5) - percentile(off.latencies, 0.5);
            state.counters["sentences_off"] = double(off.latencies.size());
            state.counters["sentences_on"] = double(on.latencies.size());
            state.counters["held_back"] = on.heldBack;
            if (on.seconds > 0) {
                // The recognizer's thread left out: its CPU moves by a few per cent of a core
                // between two runs of the same audio, more than the gate costs.
                state.counters["gate_cpu_share"] = std::max(0.0, (on.cpu - on.recognizerCPU) / on.seconds -
                                                                     (off.cpu - off.recognizerCPU) / off.seconds);
                state.counters["process_cpu_difference"] = on.cpu / on.seconds - off.cpu / off.seconds;
                state.counters["recognizer_cpu_s_off"] = off.recognizerCPU;
                state.counters["recognizer_cpu_s_on"] = on.recognizerCPU;
                state.counters["analysis_thread_share"] = on.analysisCPU / on.seconds;
            }
            printRun("  gate off:", off);
            printRun("  gate on: ", on);
            continue;
        }
        // The shared core: the two sessions play at the same time, each on a core of its own
        // with two busy loops there, and their sentences are compared one by one; the roles
        // of the two cores swap from run to run.
        const auto cores = allowedCores();
        if (cores.empty()) {
            state.SkipWithError("no core to pin to");
            return;
        }
        const int first = cores[0];
        const int second = cores.size() > 1 ? cores[1] : cores[0];
        // The threads already there (the classifier's, pools) go with the first core, and
        // back to all cores at the end.
        pinAll({first});
        std::vector<double> added, held, differences, offLatencies, onLatencies, runMedians[2];
        std::vector<std::pair<double, double>> previous;
        int heldBack = 0, sentencesOff = 0, sentencesOn = 0;
        double analysisShare = 0;
        bool finished = true;
        const int runs = sharedCoreRuns();
        for (int r = 0; r < runs; ++r) {
            const int onCore = r % 2 == 0 ? first : second;
            const int offCore = r % 2 == 0 ? second : first;
            std::optional<BusyLoops> onBusy, offBusy;
            onBusy.emplace(onCore, busy);
            if (offCore != onCore) offBusy.emplace(offCore, busy);
            Run off, on;
            std::latch together(2);
            std::thread gateOff([&] {
                pin(0, offCore);
                off = replay(wav, false, &together);
            });
            std::thread gateOn([&] {
                pin(0, onCore);
                on = replay(wav, true, &together, onCore);
            });
            gateOff.join();
            gateOn.join();
            finished = finished && off.finished && on.finished;
            const auto paired = pairedDifferences(off, on);
            if (r % 2 == 1) {
                const auto crossed = crossedDifferences(previous, paired);
                differences.insert(differences.end(), crossed.begin(), crossed.end());
            }
            previous = paired;
            std::vector<double> wall;
            for (const auto& [end, difference] : paired) wall.push_back(difference);
            runMedians[r % 2].push_back(percentile(wall, 0.5));
            const auto byGate = gateAdded(off, on);
            added.insert(added.end(), byGate.begin(), byGate.end());
            held.insert(held.end(), on.held.begin(), on.held.end());
            offLatencies.insert(offLatencies.end(), off.latencies.begin(), off.latencies.end());
            onLatencies.insert(onLatencies.end(), on.latencies.begin(), on.latencies.end());
            heldBack += on.heldBack;
            sentencesOff += int(off.latencies.size());
            sentencesOn += int(on.latencies.size());
            if (on.seconds > 0) analysisShare += on.analysisCPU / on.seconds / runs;
            std::cerr << "  run " << r + 1 << ": gate on on core " << onCore << ", off on core " << offCore
                      << "; per sentence, wall on less off:";
            for (double d : wall) std::cerr << " " << int(d * 1000);
            std::cerr << " ms; held:";
            for (double h : on.held) std::cerr << " " << int(h * 1000);
            std::cerr << " ms; gate's added time:";
            for (double d : byGate) std::cerr << " " << int(d * 1000);
            std::cerr << " ms\n";
            printRun("    gate off:", off);
            printRun("    gate on: ", on);
        }
        pinAll(cores);
        if (!finished) state.SkipWithError("the replay did not end in time");
        state.counters["added_p50_s"] = percentile(added, 0.5);
        state.counters["added_p95_s"] = percentile(added, 0.95);
        state.counters["held_p50_s"] = percentile(held, 0.5);
        state.counters["held_max_s"] = percentile(held, 1.0);
        state.counters["wall_added_p50_s"] = percentile(differences, 0.5);
        // Half the difference between the runs with the gate on the first core and those with
        // it on the second: what the cores themselves differed by on the wall clock.
        state.counters["core_bias_s"] = (percentile(runMedians[0], 0.5) - percentile(runMedians[1], 0.5)) / 2;
        state.counters["off_p50_s"] = percentile(offLatencies, 0.5);
        state.counters["on_p50_s"] = percentile(onLatencies, 0.5);
        state.counters["pairs"] = double(differences.size());
        state.counters["runs"] = runs;
        state.counters["sentences_off"] = sentencesOff;
        state.counters["sentences_on"] = sentencesOn;
        state.counters["held_back"] = heldBack;
        state.counters["analysis_thread_share"] = analysisShare;
        state.counters["core"] = first;
        state.counters["second_core"] = second;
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
