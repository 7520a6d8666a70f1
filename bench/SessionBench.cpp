/*
 * Drives a whole live session by hand and reports latency, fan-out cost, chunk counts and sentence
 * cuts. Each benchmark creates its session on a local io_context that makes progress only while
 * this thread runs it, so the coroutines on the strand and the waiting loops share plain local
 * variables without locks. Input enters through the probe, a replayed file or a source the
 * benchmark pushes into; results come back through subscribed streams or the session's own
 * records. The session is shut down and the context run once more before the folder is removed.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "BenchSupport.hpp"
#include "SessionBenchSupport.hpp"
#include "core/control/AudienceController.hpp"
#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/text/Words.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "engine/LiveSessionProbe.hpp"
#include "engine/session/LiveSession.hpp"
#include "platform/media/ReplayInput.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;
using kelvane::test::LiveSessionProbe;
using namespace kelvane::bench;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Final text of the recognizer to the sentence event and to all its translation events, with
// 11 offered languages read (10 targets besides the sermon language) and a zero-delay
// translator. Latencies are measured to the subscriber's receipt.
void BM_SessionFinalTextToEvents(benchmark::State& state)
{
    setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
    const auto dir = tempFolder();
    asio::io_context io;
    auto config = LiveSessionConfig::forDataDirectory(dir);
    config.audioSource = std::make_shared<bench::SilentSource>();
    config.recognizer = std::make_shared<bench::SilentRecognizer>();
    config.translators = {{std::make_shared<FakeTranslator>(io.get_executor(), "Null", 0.0)}};
    auto session = LiveSession::create(io.get_executor(), std::move(config));
    const auto& strand = session->strand();

    // Written by the reader coroutine and the loop below. Both run on this thread, so neither
    // atomics nor a lock are needed.
    std::int64_t awaitedSeq = 0;
    std::size_t translations = 0;
    Clock::time_point started, sentenceAt, translatedAt;
    bool sentenceSeen = false;
    std::optional<LiveSession::EventStream> stream;
    runOn(io, strand, [&]() -> asio::awaitable<void> {
        // Subscribed before the start and before any text is fed, so the reader misses none of the
        // events being timed.
        stream.emplace(session->subscribe());
        for (const auto& language : session->settings().languages)
            co_await session->roles().get<AudienceController>()->clientConnected(language.code, false);
        co_await session->start();
    });
    asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            // Runs beside the measuring loop for the whole benchmark and ends when the stream
            // yields no further event.
            while (auto e = co_await stream->next()) {
                if (auto s = e->get<PipelineEvent::Sentence>(); s && s->value.seq == awaitedSeq) {
                    sentenceAt = Clock::now();
                    sentenceSeen = true;
                }
                // The counter goes up only for translations of the awaited sentence, since &&
                // stops at a different seq. The tenth one sets the time, so the 10 must match the
                // number of target languages; with fewer, the loop below would wait until its
                // deadline.
                if (auto t = e->get<PipelineEvent::Translation>(); t && t->seq == awaitedSeq && ++translations == 10)
                    translatedAt = Clock::now();
            }
        },
        asio::detached);

    std::vector<double> toSentence, toTranslations;
    double at = 0;
    for (auto _ : state) {
        const std::uint64_t generation = LiveSessionProbe(session).pipeline().generation;
        // The number the next committed sentence will get, read before the text is handed in. This
        // relies on the final giving one sentence, which its closing full stop is there for.
        awaitedSeq = LiveSessionProbe(session).commits().nextSeq;
        translations = 0;
        sentenceSeen = false;
        started = Clock::now();
        // Each final lies after the one before: the first covers 0.5 to 2.0 s, the second 2.5 to
        // 4.0 s.
        at += 2;
        asio::co_spawn(
            strand,
            LiveSessionProbe(session).handleRecognition(
                RecognitionEvent::final("Der Herr segne dich und behüte dich, Satz " + std::to_string(awaitedSeq) + ".",
                                        at - 1.5, at),
                generation),
            asio::detached);
        const Deadline deadline("the sentence and its 10 translations");
        while (!(sentenceSeen && translations >= 10)) {
            deadline.check();
            // A context that has run out of work stays stopped, and run_one_for would then return
            // at once without running the handlers queued since.
            if (io.stopped()) io.restart();
            io.run_one_for(std::chrono::milliseconds(10));
        }
        // The end times were taken in the reader on receipt, so the waiting loop's own overhead
        // after the event does not count.
        toSentence.push_back(std::chrono::duration<double, std::milli>(sentenceAt - started).count());
        toTranslations.push_back(std::chrono::duration<double, std::milli>(translatedAt - started).count());
    }
    state.counters["sentence_p50_ms"] = percentile(toSentence, 0.50);
    state.counters["sentence_p99_ms"] = percentile(toSentence, 0.99);
    state.counters["translations_p50_ms"] = percentile(toTranslations, 0.50);
    state.counters["translations_p99_ms"] = percentile(toTranslations, 0.99);
    state.counters["held_sentences"] = static_cast<double>(LiveSessionProbe(session).commits().sentences.size());
    runOn(io, strand, [&]() -> asio::awaitable<void> {
        co_await session->stop();
        session->shutdown();
    });
    // Gives handlers left over from the shutdown up to 50 ms to run while the locals they refer to
    // still exist.
    io.restart();
    io.run_for(std::chrono::milliseconds(50));
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_SessionFinalTextToEvents)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// 1 000 000 events to 20 subscribers, one of which never reads; the others read between
// batches. Reported: nanoseconds per subscriber and event.
void BM_SessionFanOut(benchmark::State& state)
{
    setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
    const auto dir = tempFolder();
    constexpr int events = 1'000'000;
    constexpr int subscribers = 20;
    double perSubscriberNs = 0;
    std::size_t delivered = 0;
    for (auto _ : state) {
        asio::io_context io;
        auto session = LiveSession::create(io.get_executor(), LiveSessionConfig::forDataDirectory(dir));
        const auto& strand = session->strand();
        std::vector<LiveSession::EventStream> streams;
        delivered = 0;
        runOn(io, strand, [&]() -> asio::awaitable<void> {
            // All streams are in the vector before the first reader starts. A later push_back
            // could reallocate it and move a stream from under a reader waiting in next().
            for (int i = 0; i < subscribers; ++i) streams.push_back(session->subscribe());
            co_return;
        });
        // Starts at 1: stream 0 is the subscriber that never reads, so its events stay unread
        // throughout.
        for (int i = 1; i < subscribers; ++i)
            asio::co_spawn(
                strand,
                [&, i]() -> asio::awaitable<void> {
                    while (auto e = co_await streams[static_cast<std::size_t>(i)].next()) ++delivered;
                },
                asio::detached);
        const auto start = Clock::now();
        runOn(io, strand, [&]() -> asio::awaitable<void> {
            for (int n = 0; n < events; ++n) {
                LiveSessionProbe(session).emit(PipelineEvent::InputLevel{n * 1e-6});
                // Posting to its own strand suspends the emitter and lets the queued readers run,
                // here after each 500 events (n = 499, 999 and so on). Without it the emitter
                // would hold the strand until the last event.
                if (n % 500 == 499) co_await asio::post(strand, asio::use_awaitable);
            }
        });
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        // The divisor counts the subscriber that never reads too: 2 s in total would be 2e9 / (1e6
        // * 20) = 100 ns. The readers' work between batches is part of the time.
        perSubscriberNs = ns / (static_cast<double>(events) * subscribers);
        runOn(io, strand, [&]() -> asio::awaitable<void> {
            session->shutdown();
            co_return;
        });
        streams.clear();
        io.restart();
        io.run_for(std::chrono::milliseconds(20));
    }
    state.counters["ns_per_subscriber_event"] = perSubscriberNs;
    state.counters["delivered_to_readers"] = static_cast<double>(delivered);
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_SessionFanOut)->Iterations(1)->Unit(benchmark::kMillisecond);

// Ten minutes of audio replayed at 30 times real speed through the pump into a scripted
// recognizer: every chunk must reach the session.
void BM_SessionReplayTenMinutesAt30x(benchmark::State& state)
{
    setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
    const auto dir = tempFolder();
    const auto wav = dir / "zehn-minuten.wav";
    {
        // 16000 * 600 = 9 600 000 mono frames of 2 bytes, 19 200 000 bytes of samples, well within
        // the 32-bit size fields.
        const std::uint32_t rate = 16000, seconds = 600, frames = rate * seconds;
        // The stream lives in this inner block, so the file is flushed and closed before the
        // replay opens it.
        std::ofstream out(wav, std::ios::binary);
        // Both helpers write the host's byte order; WAV fields are little-endian, so the host must
        // be too.
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: a 44-byte header gives 36 plus the
        // samples.
        u32(36 + frames * 2);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(frames * 2);
        for (std::uint32_t i = 0; i < frames; ++i) {
            // The product starts with a double, so 220 * i is never computed in 32-bit integers.
            auto v = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 220 * i / rate));
            out.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    std::int64_t chunks = 0, dropped = 0;
    for (auto _ : state) {
        asio::io_context io;
        ScriptedTranscript transcript;
        // One sentence every 2 s, 1.5 s long; the last ends at 299 * 2 + 1.5 = 599.5 s, just
        // inside the audio.
        for (int i = 0; i < 300; ++i)
            transcript.entries.emplace_back("Satz Nummer " + std::to_string(i) + ".", i * 2.0, i * 2.0 + 1.5);
        auto config = LiveSessionConfig::forDataDirectory(dir);
        // 600 s of audio at factor 30 take about 20 s of real time, which the deadline below has
        // to allow for.
        config.audioSource = std::make_shared<ReplayInput>(wav, 30.0);
        config.recognizer = std::make_shared<ScriptedRecognizer>(io.get_executor(), transcript, 0.0, true);
        config.translators = {{std::make_shared<FakeTranslator>(io.get_executor(), "Null", 0.0)}};
        auto session = LiveSession::create(io.get_executor(), std::move(config));
        runOn(io, session->strand(), [&]() -> asio::awaitable<void> { co_await session->start(); });
        bool ended = false;
        const Deadline deadline("the end of the replayed input (\"Audioquelle beendet\")");
        while (!ended) {
            deadline.check();
            io.run_for(std::chrono::milliseconds(50));
            // The end of the input is recognised by this exact log message. If its wording changes
            // in the session, this loop runs into its deadline.
            for (const auto& line : session->service().log)
                if (line.message == "Audioquelle beendet") ended = true;
        }
        chunks = LiveSessionProbe(session).pipeline().chunksThisRun;
        dropped = LiveSessionProbe(session).pipeline().droppedChunks;
        runOn(io, session->strand(), [&]() -> asio::awaitable<void> {
            co_await session->stop();
            session->shutdown();
        });
        io.restart();
        io.run_for(std::chrono::milliseconds(50));
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["dropped"] = static_cast<double>(dropped);
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_SessionReplayTenMinutesAt30x)->Iterations(1)->Unit(benchmark::kSecond);

// An hour's sermon of unpunctuated utterances (16 words in 8 s, 2 s apart) through a scripted
// recognizer that hands its text out `lag` seconds after the audio, as a loaded core leaves
// it: the pause and length cuts follow the recognizer's own progress, so every lag gives the
// same sentences, only later. The input is pushed in 0.1 s chunks and the session runs dry
// after each; the time is the session's work per hour of audio.
void BM_SessionLaggingRecognizer(benchmark::State& state)
{
    setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
    const double lag = static_cast<double>(state.range(0));
    const auto dir = tempFolder();
    ScriptedTranscript transcript;
    // Utterance u lies between 1 + 10u and 9 + 10u seconds, so the last of the 360 ends at 3599 s.
    for (int u = 0; u < 360; ++u) {
        std::string text;
        for (int w = 0; w < 16; ++w) text += (w ? " wort" : "satz") + std::to_string(u);
        transcript.entries.emplace_back(text, 1 + u * 10.0, 9 + u * 10.0);
    }
    // The input runs on past the last utterance by the lag and a few seconds more, so that the
    // delayed text still comes out: 36040 chunks without lag, 36190 with 15 s.
    const int chunks = static_cast<int>((3601 + lag + 3) * 10);
    std::size_t sentences = 0, singleWords = 0, words = 0;
    for (auto _ : state) {
        asio::io_context io;
        auto source = std::make_shared<bench::SilentSource>();
        auto config = LiveSessionConfig::forDataDirectory(dir);
        config.audioSource = source;
        config.recognizer = std::make_shared<ScriptedRecognizer>(io.get_executor(), transcript, lag, true);
        config.translators = {{std::make_shared<FakeTranslator>(io.get_executor(), "Null", 0.0)}};
        config.monitorResources = false;
        auto session = LiveSession::create(io.get_executor(), std::move(config));
        runOn(io, session->strand(), [&]() -> asio::awaitable<void> { co_await session->start(); });
        const Deadline deadline("the session's start of its input");
        // The source has no continuation until the session calls its start(); yielding earlier
        // would dereference an empty optional.
        while (!source->current) {
            deadline.check();
            io.restart();
            io.run_one_for(std::chrono::milliseconds(10));
        }
        for (int i = 0; i < chunks; ++i) {
            // 1600 samples at 16000 Hz are 0.1 s, which matches the step of the chunk's time.
            source->current->yield(AudioChunk{std::vector<std::int16_t>(1600, 3000), 16000, i * 0.1});
            io.restart();
            // poll() runs what is ready without waiting, so the next chunk follows once nothing is
            // ready any more. Audio time is thus not tied to real time. The restart before it is
            // needed because poll() does nothing on a stopped context.
            while (io.poll() > 0) {}
        }
        // Finishes the input stream and drains once more, so the session can react to the end
        // before its sentences are counted.
        source->stop();
        io.restart();
        while (io.poll() > 0) {}
        sentences = singleWords = words = 0;
        for (const auto& sentence : LiveSessionProbe(session).commits().sentences) {
            const std::size_t n = kelvane::wordCount(sentence.text);
            ++sentences;
            words += n;
            // Sentences of one word are counted apart: if a lag shifted the cuts, this figure and
            // the words per sentence would differ between the three arguments.
            if (n == 1) ++singleWords;
        }
        runOn(io, session->strand(), [&]() -> asio::awaitable<void> {
            co_await session->stop();
            session->shutdown();
        });
        io.restart();
        io.run_for(std::chrono::milliseconds(50));
    }
    state.counters["sentences"] = static_cast<double>(sentences);
    state.counters["single_word"] = static_cast<double>(singleWords);
    state.counters["words_per_sentence"] = sentences ? static_cast<double>(words) / static_cast<double>(sentences) : 0;
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_SessionLaggingRecognizer)->Arg(0)->Arg(5)->Arg(15)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
