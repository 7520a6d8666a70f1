// The cue planner runs on the engine strand for every partial text, every sentence and every
// second's tick, so each step is timed one by one and its 99th percentile compared with the
// budget: a sentence 2 ms, a partial text 1 ms, a tick 0.2 ms (issue 44). The running order
// is a large service: 300 entries, 20 readings of 150 words each to read along, names,
// announcements and headings; the spoken window is full (45 words), and the look-ahead and
// the director are on, so every request path runs as well.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {
namespace {

using PlannerClock = std::chrono::steady_clock;

// The calling thread's processor time: on a loaded machine the wall time of one step also
// holds the time the thread waited for a core.
double plannerThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// German-like text: a little more than half function words, the rest content words of a
// vocabulary of 2000, the first of them (Gott, Herr, Jesus, …) far more frequent than the rest,
// as in the readings of one service, which share some words but are different passages.
const std::vector<std::string>& plannerBenchFunctionWords()
{
    static const std::vector<std::string> words{"der",  "die", "das",  "und", "den",  "dem",  "ein",  "eine", "er",
                                                "sie",  "es",  "wir",  "ihr", "ich",  "du",   "zu",   "in",   "mit",
                                                "auf",  "von", "aus",  "bei", "nach", "vor",  "denn", "aber", "dass",
                                                "wie",  "als", "so",   "ist", "war",  "hat",  "wird", "sind", "nicht",
                                                "auch", "da",  "dann", "was", "wer",  "sich", "sein", "uns"};
    return words;
}

const std::vector<std::string>& plannerBenchContentWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out{"Gott", "Herr", "Jesus", "Menschen", "Himmel", "Vater", "Leben", "Liebe"};
        static const char* first[] = {"ber", "wan", "sel", "kor", "mat", "lin", "hof", "rau", "tes", "gun",
                                      "fel", "dor", "nis", "pra", "sch", "wol", "tra", "mun", "kel", "bor"};
        static const char* second[] = {"ga", "de", "ri", "mo", "tu", "le", "na", "si", "ko", "be"};
        static const char* third[] = {"nen", "ten", "lung", "heit", "schaft", "ter", "ung", "sam", "lich", "chen"};
        for (const char* a : first)
            for (const char* b : second)
                for (const char* c : third) out.push_back(std::string(a) + b + c);
        return out;
    }();
    return words;
}

std::string plannerBenchText(std::mt19937& random, std::size_t count)
{
    const auto& function = plannerBenchFunctionWords();
    const auto& content = plannerBenchContentWords();
    std::uniform_int_distribution<std::size_t> pickFunction(0, function.size() - 1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (!out.empty()) out += ' ';
        if (unit(random) < 0.55) {
            out += function[pickFunction(random)];
        } else {
            // Roughly Zipf: the rank falls off with the square of a uniform number.
            const double u = unit(random);
            out += content[static_cast<std::size_t>(u * u * u * static_cast<double>(content.size() - 1))];
        }
    }
    return out;
}

struct PlannerBenchService {
    RunningOrder runningOrder;
    std::vector<std::string> readings;
};

// 20 readings with 150 words of wording, 100 further passages, 100 names, 80 announcements.
PlannerBenchService plannerBenchService()
{
    static const char* books[] = {"Psalm", "Jesaja", "Matthäus", "Markus", "Lukas", "Johannes", "Römer", "Galater"};
    std::mt19937 random(44);
    PlannerBenchService s;
    for (int i = 0; i < 300; ++i) {
        RunningOrder::Entry e;
        e.id = "E" + std::to_string(i + 1);
        if (i < 20) {
            e.art = RunningOrderKind::verse;
            e.passage = std::string(books[i % 8]) + " " + std::to_string(i + 1) + ",1-12";
            e.text = plannerBenchText(random, 150);
            s.readings.push_back(*e.text);
        } else if (i < 120) {
            e.art = RunningOrderKind::verse;
            e.passage = std::string(books[i % 8]) + " " + std::to_string(i % 40 + 1) + "," + std::to_string(i % 9 + 1);
        } else if (i < 220) {
            e.art = RunningOrderKind::name;
            e.name = "Person" + std::to_string(i) + " Nachname" + std::to_string(i);
        } else {
            e.art = RunningOrderKind::announcement;
            e.title = std::to_string(i % 9 + 1) + ". " + plannerBenchText(random, 4);
            e.text = plannerBenchText(random, 20);
        }
        s.runningOrder.entries.push_back(std::move(e));
    }
    return s;
}

CuePlanner plannerBenchPlanner(const RunningOrder& runningOrder)
{
    LookaheadSettings settings;
    settings.enabled = true;
    settings.cueDirectorThinker = true;
    CuePlanner p(settings, runningOrder, nullptr);
    p.cueDirectorAvailable = true;
    p.setAllowed(true, 1000);
    return p;
}

// What the service says: reading along a passage in sentences of 15 words, talk in between,
// now and then a reference; a sentence with its references as the sentence source found them.
struct PlannerBenchSentence {
    std::string text;
    std::vector<BibleReference> references;
};

std::vector<PlannerBenchSentence> plannerBenchSentences(const PlannerBenchService& s)
{
    std::mt19937 random(7);
    std::vector<PlannerBenchSentence> out;
    for (std::size_t r = 0; r < s.readings.size(); ++r) {
        const auto words = [&] {
            std::vector<std::string> w;
            std::string current;
            for (const char c : s.readings[r]) {
                if (c == ' ') {
                    w.push_back(current);
                    current.clear();
                } else {
                    current += c;
                }
            }
            w.push_back(current);
            return w;
        }();
        out.push_back({"Wir lesen jetzt zusammen aus " + *s.runningOrder.entries[r].passage, {}});
        for (std::size_t at = 0; at < words.size(); at += 15) {
            std::string sentence;
            for (std::size_t k = at; k < std::min(words.size(), at + 15); ++k)
                sentence += (k > at ? " " : "") + words[k];
            out.push_back({sentence, {}});
        }
        out.push_back({"Und dazu sage ich euch heute " + plannerBenchText(random, 12), {}});
    }
    for (auto& sentence : out) sentence.references = BibleReferenceParser::references(sentence.text);
    return out;
}

double plannerBenchPercentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void plannerBenchReport(benchmark::State& state, const std::vector<double>& ms, const std::vector<double>& cpuMS)
{
    state.counters["p50_ms"] = plannerBenchPercentile(ms, 0.50);
    state.counters["p99_ms"] = plannerBenchPercentile(ms, 0.99);
    state.counters["max_ms"] = plannerBenchPercentile(ms, 1.0);
    state.counters["p99_cpu_ms"] = plannerBenchPercentile(cpuMS, 0.99);
}

void plannerSentence(benchmark::State& state)
{
    const auto service = plannerBenchService();
    const auto sentences = plannerBenchSentences(service);
    auto p = plannerBenchPlanner(service.runningOrder);
    double now = 1000;
    std::int64_t seq = 0;
    // A full window first.
    for (int i = 0; i < 5; ++i)
        p.sentence(++seq, sentences[static_cast<std::size_t>(i)].text, {}, std::nullopt, now += 2);
    std::vector<double> ms, cpuMS;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& s = sentences[next++ % sentences.size()];
        now += 2;
        const double startedCPU = plannerThreadSeconds();
        const auto started = PlannerClock::now();
        auto out = p.sentence(++seq, s.text, s.references, std::nullopt, now);
        const auto ended = PlannerClock::now();
        cpuMS.push_back((plannerThreadSeconds() - startedCPU) * 1000);
        benchmark::DoNotOptimize(out);
        const double elapsed = std::chrono::duration<double>(ended - started).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
        // What the coordinator does between sentences, untimed: the answer comes, the second ticks.
        if (out.request) p.failed(out.request->id);
        p.tick(now + 1);
    }
    plannerBenchReport(state, ms, cpuMS);
}

void plannerPartial(benchmark::State& state)
{
    const auto service = plannerBenchService();
    const auto sentences = plannerBenchSentences(service);
    auto p = plannerBenchPlanner(service.runningOrder);
    double now = 1000;
    std::int64_t seq = 0;
    for (int i = 0; i < 5; ++i)
        p.sentence(++seq, sentences[static_cast<std::size_t>(i)].text, {}, std::nullopt, now += 2);
    std::vector<double> ms, cpuMS;
    std::size_t sentence = 5;
    std::size_t word = 0;
    std::string partial;
    for (auto _ : state) {
        const auto& s = sentences[sentence % sentences.size()];
        const std::size_t space = s.text.find(' ', word);
        partial = s.text.substr(0, space);
        now += 0.3;
        const double startedCPU = plannerThreadSeconds();
        const auto started = PlannerClock::now();
        auto out = p.partial(partial, now);
        const auto ended = PlannerClock::now();
        cpuMS.push_back((plannerThreadSeconds() - startedCPU) * 1000);
        benchmark::DoNotOptimize(out);
        const double elapsed = std::chrono::duration<double>(ended - started).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
        if (out.request) p.failed(out.request->id);
        if (space == std::string::npos) {
            p.sentence(++seq, s.text, s.references, std::nullopt, now);
            ++sentence;
            word = 0;
        } else {
            word = space + 1;
        }
    }
    plannerBenchReport(state, ms, cpuMS);
}

void plannerTick(benchmark::State& state)
{
    const auto service = plannerBenchService();
    auto p = plannerBenchPlanner(service.runningOrder);
    double now = 1000;
    std::vector<double> ms, cpuMS;
    CueDirectorPlan plan;
    plan.next.push_back(CueDirectorStep("E2", std::nullopt, CueDirectorStep::When::inS, 30.0, 0.95, "gleich"));
    std::int64_t n = 0;
    for (auto _ : state) {
        now += 1;
        // Keep a few live cues and a director schedule, untimed: a verse, a speaker, a guess.
        if (n++ % 20 == 0) {
            p.raiseSure(Cue::Kind::verse, Cue::Candidate("E1", std::nullopt, std::nullopt, std::nullopt, 1),
                        Cue::Source::passage, "Stelle genannt", now);
            p.raiseSure(Cue::Kind::speaker, Cue::Candidate("E130", std::nullopt, std::nullopt, std::nullopt, 1),
                        Cue::Source::speakerVoice, "Stimme erkannt", now);
            p.propose(Cue::Kind::announcement, {Cue::Candidate("E230", std::nullopt, std::nullopt, std::nullopt, 0.7)},
                      "Claude", Cue::Source::claude, now);
            p.cueDirector(plan, p.nextCueDirectorID, now, now);
        }
        const double startedCPU = plannerThreadSeconds();
        const auto started = PlannerClock::now();
        auto out = p.tick(now);
        const auto ended = PlannerClock::now();
        cpuMS.push_back((plannerThreadSeconds() - startedCPU) * 1000);
        benchmark::DoNotOptimize(out);
        const double elapsed = std::chrono::duration<double>(ended - started).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    plannerBenchReport(state, ms, cpuMS);
}

const int plannerBenchRegistered = [] {
    benchmark::RegisterBenchmark("planner.sentence", &bench::guarded<plannerSentence>)
        ->UseManualTime()
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("planner.partial", &bench::guarded<plannerPartial>)
        ->UseManualTime()
        ->Iterations(10000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("planner.tick", &bench::guarded<plannerTick>)
        ->UseManualTime()
        ->Iterations(10000)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
} // namespace kelvane
