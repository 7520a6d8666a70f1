// Speaker cards and voice clones: preparing a long upload for cloning, enrolling a speaker,
// a preview served from the cache and a credit snapshot over a full window of events.
//
// Targets: a 900 s upload prepared (decode, resample, check, loudness, cut) in ≤ 15 s on two
// cores while the session keeps answering status requests in ≤ 10 ms; an enrolment of 300 s
// in ≤ 3 s; a preview cache hit ≤ 5 ms; a credit snapshot with 600 s of events ≤ 50 µs.
// Run pinned to two cores: taskset -c 4,5 build/bench/bench/kelvane_bench --benchmark_filter=Speaker

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include "BenchSupport.hpp"
#include "SessionBenchSupport.hpp"
#include "core/control/PronunciationController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/sample_recording/CloneSamplePreparation.hpp"
#include "engine/session/LiveSession.hpp"
#include "speakers/SpeakerEmbedder.hpp"

namespace {

using namespace kelvane;
namespace fs = std::filesystem;

// Mono 16-bit speech-like sound at 44.1 kHz: voiced syllables with pauses.
void writeSpeechWAV(const fs::path& path, double seconds, int rate = 44100)
{
    // For 900 s at 44.1 kHz this is 39,690,000 samples, so 2 * n is 79,380,000 bytes, which the
    // 32-bit size fields of the header can hold.
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    // Writes the low `bytes` bytes of v, lowest first, as WAV wants them whatever the byte order
    // of the host: le(44100, 4) puts out 44 AC 00 00.
    auto le = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    out << "RIFF";
    // The RIFF size leaves out its own 8-byte head: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the head of the data chunk make the 36 added to the samples.
    le(36 + 2 * n, 4);
    out << "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(static_cast<std::uint32_t>(rate), 4);
    le(static_cast<std::uint32_t>(rate) * 2, 4);
    le(2, 2);
    le(16, 2);
    out << "data";
    le(2 * n, 4);
    double phase = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double syllable = std::fmod(t, 0.4);
        // The phase is summed sample by sample because the pitch glides between 105 and 155 Hz;
        // the sine of the current pitch times t would drift out of that range as t grows.
        phase += 2 * std::numbers::pi * (130 + 25 * std::sin(t)) / rate;
        // Sound for 0.3 s of every 0.4 s. The two sines together stay within 9000 * 1.4 = 12600,
        // so the cast to 16 bits cannot overflow.
        const double v = syllable < 0.3 ? 9000 * (std::sin(phase) + 0.4 * std::sin(3 * phase)) : 0;
        // Goes through int16_t so that a negative sample keeps its two's complement bits: -1 is
        // written as FF FF.
        le(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }
}

// The 79 MB upload, written once for the benchmarks that read it; its folder goes at exit.
const fs::path& upload900()
{
    struct Upload {
        // Must stay declared before `file`, whose initializer reads it; members are initialized in
        // the order of declaration.
        fs::path folder = bench::tempFolder();
        fs::path file = folder / "predigt-900s.wav";
        Upload() { writeSpeechWAV(file, 900); }
        ~Upload() { bench::removeFolder(folder); }
    };
    // Built on the first call, so a filtered run that needs no upload writes none, and later
    // callers share the same file.
    static const Upload upload;
    return upload.file;
}

// The preparation alone, as the session's pool runs it.
void BM_SpeakerPrepareCloneSample900s(benchmark::State& state)
{
    // Fetched before the loop, so writing the file is not part of the measured time.
    const auto& file = upload900();
    for (auto _ : state) {
        auto prepared = prepareCloneSample(file, std::nullopt, std::nullopt);
        benchmark::DoNotOptimize(prepared.wav);
    }
    state.SetLabel("900 s upload at 44.1 kHz: decode, 16 kHz copy, check, loudness, 160 s WAV");
}
KELVANE_BENCHMARK(BM_SpeakerPrepareCloneSample900s)->Unit(benchmark::kSecond)->Iterations(1);

// The session checks the 900 s upload while status requests keep coming; reports the slowest.
void BM_SpeakerStatusDuringCloneCheck(benchmark::State& state)
{
    const auto& file = upload900();
    std::ifstream in(file, std::ios::binary);
    const std::string audio((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto dir = bench::tempFolder();
    boost::asio::io_context io;
    auto config = LiveSessionConfig::forDataDirectory(dir);
    // Nothing arrives from the input or the recognizer, so neither adds to the waits measured
    // below.
    config.audioSource = std::make_shared<bench::SilentSource>();
    config.recognizer = std::make_shared<bench::SilentRecognizer>();
    config.monitorResources = false;
    auto session = LiveSession::create(io.get_executor(), std::move(config));
    std::string id;
    // The check needs the id of a saved card. The data folder is new, so the card saved here is
    // the first in the list.
    bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
        auto doc = co_await session->roles().get<SpeakerController>()->saveSpeaker(R"({"name":"Anna"})");
        id = JSON::parse(doc)["profiles"][0]["id"];
    });
    for (auto _ : state) {
        // Only this thread runs `io`, so the completion handlers set these flags between the steps
        // of the loop, and plain bools need no lock.
        bool checked = false;
        double slowest = 0;
        std::int64_t requests = 0;
        const auto start = std::chrono::steady_clock::now();
        // This only queues the check; it advances on the strand when the loop below runs `io`. The
        // handler sets `checked` whether the check returns or throws, so the loop ends in both
        // cases.
        boost::asio::co_spawn(
            session->strand(),
            session->roles().get<SpeakerController>()->checkCloneSample(id, audio, "wav", std::nullopt, std::nullopt),
            [&](std::exception_ptr, std::string) { checked = true; });
        const bench::Deadline deadline("the end of the clone check");
        while (!checked) {
            deadline.check();
            const auto asked = std::chrono::steady_clock::now();
            bool answered = false;
            boost::asio::co_spawn(session->strand(), session->status(),
                                  [&](std::exception_ptr, SessionInfo) { answered = true; });
            const bench::Deadline answer("a status answer during the clone check");
            while (!answered) {
                answer.check();
                // An io_context that runs out of work stops, and a stopped one returns at once
                // without running anything; without the restart the answer could never be
                // delivered.
                if (io.stopped()) io.restart();
                // Waits at most 1 ms for a handler, so the deadline above is looked at again even
                // when nothing becomes ready.
                io.run_one_for(std::chrono::milliseconds(1));
            }
            // Counted from before the request was queued, so the time it waits on the strand
            // behind steps of the check is included.
            slowest =
                std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
            ++requests;
            // Spaces the requests out. Nothing runs on `io` during the sleep, so the poll after it
            // picks up what became ready, and check_s can include up to one such pause after the
            // work is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (io.stopped()) io.restart();
            io.poll();
        }
        state.counters["check_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["slowest_status_ms"] = slowest * 1000;
        state.counters["status_requests"] = static_cast<double>(requests);
    }
    // The shutdown runs on the strand, as the session's other calls do here, and comes before the
    // data folder is removed.
    bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
        session->shutdown();
        co_return;
    });
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_SpeakerStatusDuringCloneCheck)->Unit(benchmark::kSecond)->Iterations(1);

// Enrols 4,800,000 samples of a gliding tone at 16 kHz, voiced for three quarters of the time. The
// sound is made and the embedder readied before the loop, so only enroll is timed.
void BM_SpeakerEnrol300s(benchmark::State& state)
{
    std::vector<float> samples(300 * 16000);
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 16000;
        phase += 2 * std::numbers::pi * (130 + 25 * std::sin(t)) / 16000;
        samples[i] = std::fmod(t, 0.4) < 0.3 ? static_cast<float>(0.25 * std::sin(phase)) : 0.0f;
    }
    SpeakerEmbedder embedder;
    embedder.ensureReady();
    for (auto _ : state) {
        auto result = embedder.enroll(samples);
        benchmark::DoNotOptimize(result.first.data());
    }
    // 59 windows of 10 s over 300 s correspond to a step of 5 s: (300 - 10) / 5 + 1 = 59.
    state.SetLabel("59 windows of 10 s, log-mel statistics");
}
KELVANE_BENCHMARK(BM_SpeakerEnrol300s)->Unit(benchmark::kMillisecond);

// Sends one request before the loop, which renders the sound, and then the same request in each
// iteration, so the timed ones can be served from the cache.
void BM_SpeakerPreviewCacheHit(benchmark::State& state)
{
    const auto dir = bench::tempFolder();
    boost::asio::io_context io;
    auto config = LiveSessionConfig::forDataDirectory(dir);
    config.audioSource = std::make_shared<bench::SilentSource>();
    config.recognizer = std::make_shared<bench::SilentRecognizer>();
    config.monitorResources = false;
    auto session = LiveSession::create(io.get_executor(), std::move(config));
    const std::string request = R"({"voice":"apple","language":"de","spoken":"Jäger"})";
    bool rendered = true;
    bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
        try {
            co_await session->roles().get<PronunciationController>()->pronunciationPreview(request);
        } catch (const std::exception&) {
            rendered = false;
        }
    });
    if (!rendered) {
        state.SkipWithError("the system voice could not render the first preview");
        return;
    }
    for (auto _ : state) {
        // Each iteration goes through runOn, so the reported time holds the trip to the strand and
        // back as well as the lookup.
        bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
            auto reply = co_await session->roles().get<PronunciationController>()->pronunciationPreview(request);
            benchmark::DoNotOptimize(reply.data());
        });
    }
    bench::runOn(io, session->strand(), [&]() -> LiveSession::Task<void> {
        session->shutdown();
        co_return;
    });
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_SpeakerPreviewCacheHit)->Unit(benchmark::kMicrosecond);

// Fills the meter once and times only the snapshot. The loops record 300 points in time for 4
// languages, 1200 events of 90 characters.
void BM_SpeakerCreditSnapshot600s(benchmark::State& state)
{
    ElevenCreditMeter meter(std::nullopt);
    meter.setPaidLanguages({"en", "fr", "uk", "fa"}, 0);
    // One sentence every 2 s per language for 600 s.
    for (int t = 0; t < 600; t += 2)
        for (const char* code : {"en", "fr", "uk", "fa"}) meter.recordCharacters(90, code, 1000 + t);
    meter.recordAccount(1000, 100000, 0, "creator", 1000);
    meter.recordAccount(3000, 100000, 0, "creator", 1500);
    // The events lie between 1000 and 1598, so at 1600 the recorded span reaches back the full 600
    // s.
    for (auto _ : state) benchmark::DoNotOptimize(meter.snapshot(1600));
    state.SetLabel("4 paid languages, 1200 character events");
}
KELVANE_BENCHMARK(BM_SpeakerCreditSnapshot600s)->Unit(benchmark::kMicrosecond);

} // namespace
