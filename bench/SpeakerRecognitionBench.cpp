// The live speaker recognition: the feed every input chunk passes through on the strand, one
// check as it runs off the strand (embedding, scores against ten cards, pitch), the pitch of
// a 3 s window alone, and a voice-context update that finds nothing changed.
//
// Targets: the feed ≤ 50 µs per 20 ms chunk (48 kHz, a check started once per second of audio
// included); one check ≤ 20 ms; medianF0 on 3 s ≤ 10 ms; an unchanged update ≤ 5 µs.
// Run: build/bench/bench/kelvane_bench --benchmark_filter=SpeakerRecognition

#include <cmath>
#include <cstdio>
#include <numbers>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include "BenchSupport.hpp"
#include "SessionBenchSupport.hpp"
#include "core/speakers/PitchEstimator.hpp"
#include "engine/LiveSessionProbe.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "speakers/SpeakerEmbedder.hpp"
#include "speakers/SpeakerMath.hpp"

namespace {

using namespace kelvane;
namespace fs = std::filesystem;

// A voice: harmonics of a wandering pitch, in syllables, at `rate`.
std::vector<float> benchVoice(double seconds, double rate, double hz = 130)
{
    // Six harmonics, each weaker by its number, add up to at most 1 + 1/2 + ... + 1/6 = 2.45, so
    // 0.25 * v stays within about 0.61 and can be scaled to 16 bits without clipping. The same
    // arguments give the same samples.
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * std::numbers::pi * (hz + 20 * std::sin(2 * t)) / rate;
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / h;
        out[i] = static_cast<float>(std::fmod(t, 0.4) < 0.3 ? 0.25 * v : 0.0);
    }
    return out;
}

// A prepared session in a folder of its own. `io` is declared before `session`, so the session is
// destroyed first, while the context its strand runs on still exists.
struct BenchSession {
    fs::path dir = bench::tempFolder();
    boost::asio::io_context io;
    LiveSessionPtr session;

    BenchSession()
    {
        auto config = LiveSessionConfig::forDataDirectory(dir);
        config.audioSource = std::make_shared<bench::SilentSource>();
        config.recognizer = std::make_shared<bench::SilentRecognizer>();
        config.monitorResources = false;
        config.voiceDirector.emplace();
        // Answers with no key, so the session gets none from this setting.
        config.voiceDirector->elevenKey = [] { return std::optional<std::string>(); };
        session = LiveSession::create(io.get_executor(), std::move(config));
        // Preparing here keeps its cost out of the benchmark loops, which start with a session
        // that is ready.
        bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> { co_await session->prepare(); });
    }
    ~BenchSession()
    {
        // A destructor is noexcept by default, so a Stuck that left it would terminate the whole
        // run. It is printed instead, and the folder is still removed.
        try {
            bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
                session->shutdown();
                co_return;
            });
        } catch (const bench::Stuck& e) {
            std::fprintf(stderr, "bench: %s\n", e.what());
        }
        kelvane::bench::removeFolder(dir);
    }
};

void BM_SpeakerRecognitionFeed20ms(benchmark::State& state)
{
    BenchSession b;
    const auto voice = benchVoice(10, 48000);
    std::vector<std::vector<std::int16_t>> chunks;
    // 960 samples at 48 kHz are 20 ms, so the 10 s voice gives 500 chunks; the condition keeps out
    // a shorter last one.
    for (std::size_t at = 0; at + 960 <= voice.size(); at += 960) {
        std::vector<std::int16_t> c(960);
        for (std::size_t i = 0; i < 960; ++i) c[i] = static_cast<std::int16_t>(voice[at + i] * 32767);
        chunks.push_back(std::move(c));
    }
    std::int64_t checks = 0;
    // The whole loop runs in one coroutine on the strand, so an iteration times the feed alone,
    // without a trip to the strand.
    bench::runOn(b.io, b.session->strand(), [&]() -> LiveSession::Task<void> {
        test::LiveSessionProbe probe(b.session);
        std::size_t n = 0;
        double t = 0;
        AudioChunk chunk{{}, 48000, 0};
        for (auto _ : state) {
            state.PauseTiming();
            // The voice starts over after 500 chunks while `t` keeps rising by 0.02, so the
            // session sees time without jumps. The copy is made with the timer paused.
            chunk.samples = chunks[n++ % chunks.size()];
            chunk.time = t;
            t += 0.02;
            state.ResumeTiming();
            probe.feedSpeakerAudio(chunk);
            // The check's answer would come back between chunks; here it is taken as given.
            if (auto& r = probe.speakerRuntime(); r.busy) {
                // The coroutine does not suspend inside the loop, so no answer can reach the
                // strand to clear the flag. Left set, it would keep the runtime busy for the rest
                // of the run.
                r.busy = false;
                ++checks;
            }
        }
        co_return;
    });
    state.counters["checks"] = static_cast<double>(checks);
    state.SetLabel("48 kHz, 960 samples per chunk");
}
KELVANE_BENCHMARK(BM_SpeakerRecognitionFeed20ms)->Unit(benchmark::kMicrosecond);

void BM_SpeakerRecognitionCheck(benchmark::State& state)
{
    SpeakerEmbedder embedder;
    embedder.ensureReady();
    std::vector<std::vector<float>> cards;
    // Ten voices at 100, 115, ... 235 Hz. The dereference relies on a 3 s voice yielding an
    // embedding.
    for (int i = 0; i < 10; ++i) cards.push_back(*embedder.embedding(benchVoice(3, 16000, 100 + 15 * i)));
    // At the default 130 Hz this is the same sound as card 2 (100 + 15 * 2), so the scores include
    // one true match.
    const auto window = benchVoice(3, 16000);
    for (auto _ : state) {
        const auto embedding = embedder.embedding(window);
        // Built anew in each iteration, so filling the map counts towards the check.
        std::map<std::string, float> scores;
        for (std::size_t i = 0; i < cards.size(); ++i)
            scores[std::to_string(i)] = SpeakerMath::cosine(*embedding, cards[i]);
        const auto pitch = PitchEstimator::medianF0(window, 16000);
        benchmark::DoNotOptimize(scores);
        benchmark::DoNotOptimize(pitch);
    }
    state.SetLabel("3 s window, log-mel embedding, 10 cards, pitch");
}
KELVANE_BENCHMARK(BM_SpeakerRecognitionCheck)->Unit(benchmark::kMillisecond);

// Uses the same 3 s window as the check above, so the two results show how much of a check is
// spent on pitch.
void BM_SpeakerRecognitionMedianF0(benchmark::State& state)
{
    const auto window = benchVoice(3, 16000);
    for (auto _ : state) benchmark::DoNotOptimize(PitchEstimator::medianF0(window, 16000));
    state.SetLabel("3 s at 16 kHz");
}
KELVANE_BENCHMARK(BM_SpeakerRecognitionMedianF0)->Unit(benchmark::kMillisecond);

void BM_SpeakerRecognitionUnchangedContext(benchmark::State& state)
{
    BenchSession b;
    bench::runOn(b.io, b.session->strand(), [&]() -> LiveSession::Task<void> {
        test::LiveSessionProbe probe(b.session);
        // The first call sets the context before the loop; the timed calls repeat its arguments
        // and so find nothing to change.
        probe.updateVoiceContext("Bench", std::nullopt);
        for (auto _ : state) probe.updateVoiceContext("Bench", std::nullopt);
        co_return;
    });
}
KELVANE_BENCHMARK(BM_SpeakerRecognitionUnchangedContext)->Unit(benchmark::kMicrosecond);

} // namespace
