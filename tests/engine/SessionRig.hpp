#pragma once

// A live session on a private io_context for tests: its files in a temporary folder, the
// test's coroutines run on the session's strand, the events of one subscriber collected.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/pipeline/ScriptedTranscript.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/util/AsyncStream.hpp"
#include "engine/LiveSessionProbe.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/ManualClock.hpp"
#include "fakes/PushSource.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/speech/RecognitionThread.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::test {

// Never finishes recognizing until its audio ends; yields what the test pushes.
class PushRecognizer final : public SpeechRecognizer {
public:
    std::string name() const override { return "Testerkennung"; }
    AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk>, const SourceLanguage&,
                                            std::vector<std::string> contextual) override
    {
        contextualStrings = std::move(contextual);
        auto [stream, continuation] = AsyncStream<RecognitionEvent>::makeStream();
        current = continuation;
        return std::move(stream);
    }
    std::vector<std::string> contextualStrings;
    std::optional<AsyncStream<RecognitionEvent>::Continuation> current;
};

// A sermon to replay: `lead` s of silence, then for each utterance 1.2 s of tone and 0.8 s
// of pause, then `tail` s of silence, as a 16 kHz WAV at `wav`; returns the transcript a
// scripted recognizer reads along with it.
inline ScriptedTranscript writeSermon(const std::string& wav, const std::vector<std::string>& utterances, double lead,
                                      double tail)
{
    ScriptedTranscript transcript;
    std::vector<std::int16_t> samples;
    const int rate = 16000;
    auto addSeconds = [&](double seconds, double amplitude) {
        auto part = sineFrames(rate, 1, 220, amplitude, seconds);
        samples.insert(samples.end(), part.begin(), part.end());
    };
    addSeconds(lead, 0);
    double t = lead;
    for (const auto& u : utterances) {
        transcript.entries.emplace_back(u, t, t + 1.2);
        addSeconds(1.2, 0.5);
        addSeconds(0.8, 0);
        t += 2.0;
    }
    if (tail > 0) addSeconds(tail, 0);
    writeWAV(wav, rate, 1, samples);
    return transcript;
}

struct SessionRig {
    TempDir dir;
    // Where the session keeps its files when not in `dir` (a small disk of the test's).
    std::optional<std::filesystem::path> dataDir;
    boost::asio::io_context io;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    LiveSessionPtr session;
    std::vector<PipelineEvent> events;
    boost::asio::cancellation_signal stopCollecting;
    bool collecting = false;

    // Writes `settings` (a JSON object text, may be empty for none) and builds the session.
    void build(const std::string& settings, const std::function<void(LiveSessionConfig&)>& adjust = {},
               bool manualClock = true)
    {
        const std::filesystem::path folder = dataDir.value_or(dir.path());
        if (!settings.empty()) writeText(folder / "settings.json", settings);
        auto config = LiveSessionConfig::forDataDirectory(folder);
        if (manualClock) config.clock = clock;
        // The machine's own interfaces never reach a test.
        config.guestNetwork = std::make_shared<GuestNetwork>([] { return AddressSnapshot{}; }, 3.0);
        if (adjust) adjust(config);
        session = LiveSession::create(io.get_executor(), std::move(config));
        std::optional<LiveSession::EventStream> stream;
        onSession([&] { stream.emplace(session->subscribe()); });
        collecting = true;
        boost::asio::co_spawn(
            session->strand(),
            [this, s = std::move(*stream)]() mutable -> boost::asio::awaitable<void> {
                try {
                    while (auto e = co_await s.next()) events.push_back(std::move(*e));
                } catch (const std::exception&) {
                }
                collecting = false;
            },
            boost::asio::bind_cancellation_slot(stopCollecting.slot(), [](std::exception_ptr) {}));
    }

    // The session's insides, for what the test checks or drives directly.
    LiveSessionProbe probe() const { return LiveSessionProbe(session); }

    // Runs `f` on the strand now and returns when it is done.
    template <class F> void onSession(F&& f)
    {
        bool done = false;
        boost::asio::post(session->strand(), [&] {
            f();
            done = true;
        });
        while (!done) step();
    }

    // One handler, if there is one; an idle context is restarted, never left stopped.
    void step()
    {
        if (io.stopped()) io.restart();
        io.run_one_for(std::chrono::milliseconds(10));
    }

    // Runs an operation of the session to its end.
    void await(std::function<boost::asio::awaitable<void>()> op)
    {
        bool done = false;
        std::exception_ptr error;
        boost::asio::co_spawn(session->strand(), op(), [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
        while (!done) step();
        if (error) std::rethrow_exception(error);
    }

    // Lets the context work for `d` of real time (translators, replays).
    void runFor(std::chrono::milliseconds d)
    {
        io.restart();
        io.run_for(d);
    }

    // Runs until `done` holds or `guard` passes; says whether it holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds guard = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + guard;
        while (!done() && std::chrono::steady_clock::now() < end) {
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    void shutdown()
    {
        if (!session) return;
        onSession([this] {
            session->shutdown();
            if (collecting) stopCollecting.emit(boost::asio::cancellation_type::terminal);
        });
        runUntil([this] { return !collecting; }, std::chrono::seconds(2));
        runFor(std::chrono::milliseconds(20));
    }

    ~SessionRig()
    {
        shutdown();
        session.reset();
        io.restart();
        io.run_for(std::chrono::milliseconds(50));
        // A recognition thread still ending (a decode under way when the session stopped) would
        // hand its last event to the session's waiter on this context after the context is gone.
        RecognitionThread::awaitAllEnded(std::chrono::seconds(10));
    }

    template <class C> std::vector<C> all() const
    {
        std::vector<C> out;
        for (const auto& e : events)
            if (auto c = e.get<C>()) out.push_back(*c);
        return out;
    }

    std::vector<std::string> logMessages() const
    {
        std::vector<std::string> out;
        for (const auto& line : session->service().log) out.push_back(line.message);
        return out;
    }

    bool logged(const std::string& message) const
    {
        for (const auto& line : session->service().log)
            if (line.message == message) return true;
        return false;
    }
};

// A session with a pushed input, a pushed recognizer and the fake translator: a service that
// does only what the test makes it do.
struct IdleService : SessionRig {
    std::shared_ptr<PushSource> source = std::make_shared<PushSource>();
    std::shared_ptr<PushRecognizer> recognizer = std::make_shared<PushRecognizer>();
    std::shared_ptr<FakeTranslator> translator;

    // Builds the session without starting a service.
    void setUp(const std::string& settings, double delay = 0,
               const std::function<void(LiveSessionConfig&)>& adjust = {})
    {
        translator = std::make_shared<FakeTranslator>(io.get_executor(), "Test", delay);
        build(settings, [&](LiveSessionConfig& c) {
            c.audioSource = source;
            c.recognizer = recognizer;
            c.translators = {{translator}};
            if (adjust) adjust(c);
        });
    }
    void start(const std::string& settings, double delay = 0,
               const std::function<void(LiveSessionConfig&)>& adjust = {})
    {
        setUp(settings, delay, adjust);
        goLive();
    }
    // Starts the service of a session built by setUp.
    void goLive()
    {
        await([&] { return session->start(); });
        runFor(std::chrono::milliseconds(5));
    }
    bool hasLane(const std::string& code) const { return probe().languages().lanes.contains(code); }
    std::vector<std::pair<std::string, bool>> languageEvents() const
    {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& e : all<PipelineEvent::LanguageActive>()) out.emplace_back(e.code, e.active);
        return out;
    }
    void commitText(const std::string& text, double start, double end)
    {
        await([&] { return probe().commit({SegmentedSentence{1, text, start, end}}); });
    }
};

} // namespace kelvane::test
