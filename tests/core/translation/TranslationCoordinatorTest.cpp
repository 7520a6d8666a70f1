/*
 * Sends sentences through a chain of translators and checks the events that come out:
 * translations, log lines and failures. Each submitted sentence becomes a job, a limited number of
 * jobs run at once, and a job asks one translator after the other for the languages still missing;
 * the events leave in sentence order. The fixture's run helper calls a script on the coordinator's
 * strand, waits for the jobs, notes the leftover counts, finishes the coordinator and collects its
 * events. Times in the log lines come from a manual clock and read 0 ms unless a test advances it,
 * while delays and time-outs pass in real time.
 */
#include "core/translation/TranslationCoordinator.hpp"

#include <chrono>
#include <functional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/translation/FakeTranslator.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Translation = PipelineEvent::Translation;
using Log = PipelineEvent::Log;
using Failed = PipelineEvent::TranslationFailed;

// Records what the coordinator asks before handing on to the real translator.
class RecordingTranslator final : public Translator {
public:
    explicit RecordingTranslator(TranslatorPtr inner) : inner_(std::move(inner)) {}
    std::string name() const override { return inner_->name(); }
    asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override
    {
        // Copied here because the next line moves the list on to the inner translator.
        asked.push_back(targets);
        co_return co_await inner_->isAvailable(std::move(targets), std::move(source));
    }
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override
    {
        return inner_->translate(request);
    }
    // The coordinator lets a try last at least this long. With the default of 0 per language its
    // own time-out applies unchanged.
    double minimumTrySeconds(std::size_t targets) const override
    {
        return secondsPerLanguage * static_cast<double>(targets);
    }
    std::vector<std::vector<std::string>> asked;
    double secondsPerLanguage = 0;

private:
    TranslatorPtr inner_;
};

// Never answers whether it is available (until cancelled).
class SilentTranslator final : public Translator {
public:
    std::string name() const override { return "Stumm"; }
    asio::awaitable<bool> isAvailable(std::vector<std::string>, SourceLanguage) override
    {
        // The timer is the pending work that a caller has to cancel. If it were left alone, the
        // context would keep running for an hour.
        asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
        co_await timer.async_wait(asio::use_awaitable);
        co_return true;
    }
    AsyncStream<TranslationPiece> translate(const TranslationRequest&) override
    {
        ADD_FAILURE() << "not available, never asked to translate";
        return {};
    }
};

// Delivers fixed pieces at once, then ends as told; notes when its consumer went away.
class ScriptedTranslator final : public Translator {
public:
    // stayOpen delivers the pieces and then neither ends nor fails; fail ends the stream with an
    // error after the last piece.
    enum class Ending { stayOpen, fail };
    ScriptedTranslator(std::vector<TranslationPiece> pieces, Ending ending)
        : pieces_(std::move(pieces)), ending_(ending)
    {
    }
    std::string name() const override { return "Skript"; }
    asio::awaitable<bool> isAvailable(std::vector<std::string>, SourceLanguage) override { co_return true; }
    AsyncStream<TranslationPiece> translate(const TranslationRequest&) override
    {
        auto [stream, continuation] = AsyncStream<TranslationPiece>::makeStream();
        // Set before the first piece so that no ending goes unnoticed. The handler holds a bare
        // this, so the translator must outlive its streams; the tests keep it in a shared_ptr
        // beyond the run.
        continuation.onTermination([this](AsyncStream<TranslationPiece>::Termination why) {
            consumerCancelled = why == AsyncStream<TranslationPiece>::Termination::cancelled;
        });
        // The pieces wait in the stream until the consumer reads them, so they still arrive ahead
        // of an error that is set right after them.
        for (const auto& piece : pieces_) continuation.yield(piece);
        if (ending_ == Ending::fail)
            continuation.finish(std::make_exception_ptr(TranslationError::badResponse("abgerissen")));
        else
            open_ = continuation; // keeps the stream open
        // A structured binding is not moved implicitly on return, so the move has to be written
        // out.
        return std::move(stream);
    }
    bool consumerCancelled = false;

private:
    std::vector<TranslationPiece> pieces_;
    Ending ending_;
    // Holds the producing end of the latest stream that is meant to stay open.
    std::optional<AsyncStream<TranslationPiece>::Continuation> open_;
};

// The coordinator's four counters taken at one moment. The defaulted comparison lets a test check
// all of them at once against nothingLeft.
struct Bookkeeping {
    std::size_t queued, open, jobs;
    int running;
    bool operator==(const Bookkeeping&) const = default;
};

class TranslationCoordinatorTest : public ::testing::Test {
protected:
    // The time-out is in seconds, so 0.05 shows up as "50 ms" in the log lines. Calling this again
    // replaces the coordinator but keeps the strand and the clock.
    void make(std::vector<TranslatorPtr> chain, int maxConcurrent = 3, double timeout = 0.05)
    {
        coordinator = std::make_shared<TranslationCoordinator>(strand, std::move(chain), maxConcurrent, timeout, clock);
    }

    FakeTranslatorPtr fake(std::string name, double delay = 0)
    {
        return std::make_shared<FakeTranslator>(ctx.get_executor(), std::move(name), delay);
    }

    // Runs `script` on the strand, waits until every job has ended, finishes the coordinator and
    // returns all events. Returns only when no work is left on the context.
    std::vector<PipelineEvent> run(std::function<void(TranslationCoordinator&)> script)
    {
        // The coroutine refers to this list and to the script by reference; both stay alive
        // because ctx.run() returns after the coroutine has ended.
        std::vector<PipelineEvent> events;
        asio::co_spawn(
            strand,
            [&]() -> asio::awaitable<void> {
                // Called on the strand, as are the counters and finish() below, so a script may
                // use the coordinator directly.
                script(*coordinator);
                asio::steady_timer poll(strand);
                // Waiting on a timer frees the thread for the jobs between two looks; a plain loop
                // would block the very work it waits for.
                while (coordinator->queuedCount() > 0 || coordinator->runningCount() > 0) {
                    poll.expires_after(1ms);
                    co_await poll.async_wait(asio::use_awaitable);
                }
                // Taken before finish(), which clears queued work itself and would hide a job that
                // was left behind.
                after = {coordinator->queuedCount(), coordinator->openCount(), coordinator->jobCount(),
                         coordinator->runningCount()};
                // Ends the event stream. The loop below first reads the events that piled up
                // meanwhile and then gets an empty value.
                coordinator->finish();
                while (auto event = co_await coordinator->events().next()) events.push_back(std::move(*event));
            },
            asio::detached);
        // The context is stopped afterwards, so a test that runs it a second time has to restart
        // it first.
        ctx.run();
        return events;
    }

    static Sentence sentence(std::int64_t seq, std::string text) { return Sentence(seq, SourceLanguage::de(), text); }

    // Declared first because the strand is built from it, and thus destroyed last, after the
    // coordinator.
    asio::io_context ctx;
    TranslationCoordinator::Strand strand{ctx.get_executor()};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    TranslationCoordinatorPtr coordinator;
    Bookkeeping after{};
};

// Keeps the order of the events, so the result also shows whether sentences came out in sequence.
std::vector<Translation> translations(const std::vector<PipelineEvent>& events, const std::string& language)
{
    std::vector<Translation> out;
    for (const auto& e : events)
        if (auto* t = e.get<Translation>(); t && t->language == language) out.push_back(*t);
    return out;
}

std::vector<std::int64_t> seqs(const std::vector<Translation>& list)
{
    std::vector<std::int64_t> out;
    for (const auto& t : list) out.push_back(t.seq);
    return out;
}

std::vector<std::string> logs(const std::vector<PipelineEvent>& events, LogLevel level)
{
    std::vector<std::string> out;
    for (const auto& e : events)
        if (auto* l = e.get<Log>(); l && l->level == level) out.push_back(l->message);
    return out;
}

// Compares whole lines, so the wording and the times in a message must match exactly.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Both ends are included; if from is above to, the list is empty.
std::vector<std::int64_t> range(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> out;
    for (auto i = from; i <= to; ++i) out.push_back(i);
    return out;
}

const Bookkeeping nothingLeft{0, 0, 0, 0};

TEST_F(TranslationCoordinatorTest, SlowAndFastChainAtThreeJobs)
{
    auto slow = fake("Langsam", 0.005);
    // "es" is missing for each sentence, so even those that the slow translator handles in time
    // need the second one for the rest.
    slow->setMissingLanguages({"es"});
    slow->setDelay(60, 2); // sentence 2 runs into the time-out
    auto fast = fake("Schnell");
    auto slowSeen = std::make_shared<RecordingTranslator>(slow);
    auto fastSeen = std::make_shared<RecordingTranslator>(fast);
    make({slowSeen, fastSeen}, 3, 0.05);

    auto events = run([](TranslationCoordinator& c) {
        // "de" is the source language: its text passes through unchanged, no translator is asked
        // for it, and the "3/3" in the log lines counts the other three.
        c.setActiveLanguages({"de", "en", "fr", "es"});
        for (int seq = 1; seq <= 6; ++seq)
            c.submit(sentence(seq, "Der Hirte sucht das Schaf Nummer " + std::to_string(seq) + "."));
    });

    for (const std::string language : {"de", "en", "fr", "es"})
        EXPECT_EQ(seqs(translations(events, language)), range(1, 6)) << language;
    EXPECT_EQ(translations(events, "de")[0].text, "Der Hirte sucht das Schaf Nummer 1.");
    EXPECT_EQ(translations(events, "en")[1].text, "[en] Der Hirte sucht das Schaf Nummer 2.");
    EXPECT_EQ(slow->maxConcurrentObserved(), 3);

    // The fall-back gets exactly what is missing: all of sentence 2, only es of the others.
    std::vector<std::vector<std::string>> expectedAsks(5, {"es"});
    expectedAsks.insert(expectedAsks.begin() + 1, {"en", "fr", "es"});
    auto asked = fastSeen->asked;
    // Jobs overlap, so the order in which they reach the second translator is not fixed.
    std::sort(asked.begin(), asked.end());
    std::sort(expectedAsks.begin(), expectedAsks.end());
    EXPECT_EQ(asked, expectedAsks);
    const std::vector<std::string> all{"en", "fr", "es"}, onlyEs{"es"};
    // What the second translator is told to translate must match what it was asked about.
    for (const auto& request : fast->requests()) EXPECT_EQ(request.targets, request.seq == 2 ? all : onlyEs);

    const auto warnings = logs(events, LogLevel::warning);
    EXPECT_TRUE(contains(warnings, "Langsam: Zeitlimit 50 ms bei Satz 2, Rückfall"));
    EXPECT_TRUE(contains(warnings, "Langsam: Satz 1 ohne 1 Sprache(n) nach 0 ms"));
    // Lacking es is a lasting state: told once, not for each of the other sentences.
    EXPECT_EQ(warnings.size(), 2u) << testing::PrintToString(warnings);
    const auto infoLines = logs(events, LogLevel::info);
    for (int seq = 1; seq <= 6; ++seq)
        EXPECT_TRUE(contains(infoLines, "Satz " + std::to_string(seq) + ": 3/3 Sprachen nach 0 ms")) << seq;
    EXPECT_EQ(after, nothingLeft);
    EXPECT_EQ(slow->running(), 0); // the timed-out translation was stopped
}

// A model on this machine's CPU writes one language after the other: its try gets the time it
// asks for the languages of the try, beyond the time-out set for a service.
TEST_F(TranslationCoordinatorTest, ATranslatorGetsTheTimeItNeedsForTheLanguagesOfItsTry)
{
    // The try may last for the longer of the set 20 ms and the need for three languages, and the
    // model answers after 80 ms. With 0 per language the limit stays at 20 ms, with 0.02 it
    // becomes 60 ms, and both are too short; with 0.1 it is 300 ms and the model is in time.
    const struct {
        double secondsPerLanguage;
        bool servedByTheModel;
        // A null pointer stands for a run without warnings.
        const char* warning;
    } cases[] = {
        {0.0, false, "Modell: Zeitlimit 20 ms bei Satz 1, Rückfall"},
        {0.1, true, nullptr}, // three languages: 300 ms for an answer after 80 ms
        {0.02, false, "Modell: Zeitlimit 60 ms bei Satz 1, Rückfall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsPerLanguage);
        auto model = fake("Modell", 0.08);
        auto patient = std::make_shared<RecordingTranslator>(model);
        patient->secondsPerLanguage = c.secondsPerLanguage;
        auto fallback = fake("Schnell");
        make({patient, fallback}, 3, 0.02);
        auto events = run([](TranslationCoordinator& co) {
            co.setActiveLanguages({"de", "en", "fr", "es"});
            co.submit(sentence(1, "Der Herr ist mein Hirte."));
        });
        for (const std::string language : {"en", "fr", "es"})
            EXPECT_EQ(seqs(translations(events, language)), range(1, 1)) << language;
        // The second translator is left alone exactly when the model answered in time.
        EXPECT_EQ(fallback->requests().empty(), c.servedByTheModel);
        const auto warnings = logs(events, LogLevel::warning);
        if (c.warning)
            EXPECT_TRUE(contains(warnings, c.warning));
        else
            EXPECT_TRUE(warnings.empty());
        // The next round runs the same context again with a new coordinator.
        ctx.restart();
    }
}

TEST_F(TranslationCoordinatorTest, OnlyTranslatorTimesOutThenTheSentenceFails)
{
    auto stuck = fake("Hängt");
    stuck->setHang(true);
    make({stuck}, 3, 0.02);
    // No languages are set here, in which case the coordinator translates into "en", as the next
    // tests show.
    auto events = run([](TranslationCoordinator& c) { c.submit(sentence(1, "Gott ist gut.")); });
    // The order matters: the warning about the try, then the failure of the sentence, then the
    // closing log line.
    EXPECT_EQ(events,
              (std::vector<PipelineEvent>{Log{LogLevel::warning, "Hängt: Zeitlimit 20 ms bei Satz 1, Rückfall"},
                                          Failed{1}, Log{LogLevel::error, "Satz 1: keine Übersetzung nach 0 ms"}}));
    EXPECT_EQ(stuck->running(), 0);
    EXPECT_EQ(after, nothingLeft);
}

TEST_F(TranslationCoordinatorTest, NoTranslatorAvailable)
{
    auto off = fake("Aus");
    off->setAvailable(false);
    // An empty chain and a chain with nothing but an unavailable translator must look the same
    // from outside.
    for (const auto& chain : {std::vector<TranslatorPtr>{}, std::vector<TranslatorPtr>{off}}) {
        // Needed for the second round, since the first left the context stopped; on a fresh
        // context it changes nothing.
        ctx.restart();
        make(chain);
        auto events = run([](TranslationCoordinator& c) { c.submit(sentence(7, "Amen und Amen.")); });
        EXPECT_EQ(events,
                  (std::vector<PipelineEvent>{Log{LogLevel::error, "Kein Übersetzer verfügbar für Satz 7"}, Failed{7},
                                              Log{LogLevel::error, "Satz 7: keine Übersetzung nach 0 ms"}}))
            << chain.size();
    }
    // A translator that says it is unavailable must not receive a request.
    EXPECT_TRUE(off->requests().empty());
}

TEST_F(TranslationCoordinatorTest, AvailabilityThatNeverAnswersIsBoundedByTheTimeout)
{
    auto fast = fake("Schnell");
    make({std::make_shared<SilentTranslator>(), fast}, 3, 0.02);
    // The question about availability gets the same 20 ms as a try. After that the translator is
    // skipped and the next one serves the sentence, which still counts as a success.
    auto events = run([](TranslationCoordinator& c) { c.submit(sentence(1, "Gott ist gut.")); });
    EXPECT_EQ(events,
              (std::vector<PipelineEvent>{
                  Log{LogLevel::warning,
                      "Stumm: keine Antwort auf die Verfügbarkeitsfrage nach 20 ms bei Satz 1, übersprungen"},
                  Translation{1, "en", "[en] Gott ist gut."}, Log{LogLevel::info, "Satz 1: 1/1 Sprachen nach 0 ms"}}));
}

TEST_F(TranslationCoordinatorTest, ErrorFallsBackAndTimesAreMilliseconds)
{
    auto account = fake("Konto");
    account->setError(TranslationError::unavailable("nicht angemeldet"));
    auto fast = fake("Schnell");
    // A local copy of the pointer, so that the callback owns the clock and does not capture the
    // fixture.
    auto manual = clock;
    fast->setTextProvider(
        [manual](const TranslationRequest& r, const std::string& language) -> std::optional<std::string> {
            // The clock moves while the second translator works. That is why the failure of the
            // first is logged at 0 ms and the finished sentence at 250 ms.
            manual->advance(0.25);
            return FakeTranslator::output(r.text, language);
        });
    make({account, fast});
    auto events = run([](TranslationCoordinator& c) { c.submit(sentence(1, "Gott ist gut.")); });
    EXPECT_EQ(
        events,
        (std::vector<PipelineEvent>{
            Log{LogLevel::warning, "Konto: Fehler bei Satz 1 nach 0 ms: unavailable(\"nicht angemeldet\")"},
            Translation{1, "en", "[en] Gott ist gut."}, Log{LogLevel::info, "Satz 1: 1/1 Sprachen nach 250 ms"}}));
}

TEST_F(TranslationCoordinatorTest, AllDeliveredButStreamLeftOpenStillTimesOut)
{
    auto open = std::make_shared<ScriptedTranslator>(
        std::vector<TranslationPiece>{{"en", "God is good."}, {"fr", "Dieu est bon."}},
        ScriptedTranslator::Ending::stayOpen);
    auto next = fake("Danach");
    // Having each language is not enough to end a try: the coordinator reads on until the stream
    // ends or time runs out.
    make({open, next}, 3, 0.02);
    auto events = run([](TranslationCoordinator& c) {
        c.setActiveLanguages({"en", "fr"});
        c.submit(sentence(1, "Gott ist gut."));
    });
    EXPECT_TRUE(contains(logs(events, LogLevel::warning), "Skript: Zeitlimit 20 ms bei Satz 1, Rückfall"));
    EXPECT_TRUE(contains(logs(events, LogLevel::info), "Satz 1: 2/2 Sprachen nach 0 ms"));
    // The warning speaks of a fall-back, but nothing is missing any more, so the next translator
    // gets no request and the sentence still counts as 2/2.
    EXPECT_TRUE(next->requests().empty());
    // The abandoned stream has to be told that nobody reads it, or its producer could go on
    // working.
    EXPECT_TRUE(open->consumerCancelled);
}

TEST_F(TranslationCoordinatorTest, FailureAfterTwoPiecesKeepsThemAndHandsOnTheRest)
{
    auto broken = std::make_shared<ScriptedTranslator>(
        std::vector<TranslationPiece>{{"en", "God is good."}, {"fr", "Dieu est bon."}, {"xx", "ignored"}},
        ScriptedTranslator::Ending::fail);
    auto next = fake("Danach");
    make({broken, next});
    auto events = run([](TranslationCoordinator& c) {
        c.setActiveLanguages({"en", "fr", "es"});
        c.submit(sentence(1, "Gott ist gut."));
    });
    EXPECT_EQ(translations(events, "en")[0].text, "God is good.");
    EXPECT_EQ(translations(events, "fr")[0].text, "Dieu est bon.");
    EXPECT_EQ(translations(events, "es")[0].text, "[es] Gott ist gut.");
    // The broken translator also sent "xx", which is not an active language, so it must not show
    // up as an event.
    EXPECT_TRUE(translations(events, "xx").empty());
    EXPECT_TRUE(
        contains(logs(events, LogLevel::warning), "Skript: Fehler bei Satz 1 nach 0 ms: badResponse(\"abgerissen\")"));
    ASSERT_EQ(next->requests().size(), 1u);
    // The pieces that arrived before the failure count as delivered, so just the third language is
    // handed on.
    EXPECT_EQ(next->requests()[0].targets, std::vector<std::string>{"es"});
}

// A translator later in the chain is asked only for what is still missing; what else it sends,
// even in a language of the sentence that an earlier one delivered, changes nothing.
TEST_F(TranslationCoordinatorTest, PiecesInLanguagesNotAskedForAreDropped)
{
    auto first = std::make_shared<ScriptedTranslator>(
        std::vector<TranslationPiece>{{"en", "God is good."}, {"fr", "Dieu est bon."}},
        ScriptedTranslator::Ending::fail);
    // By its turn only "es" is missing. Its "en" and "fr" would replace good text if they were not
    // dropped.
    auto second = std::make_shared<ScriptedTranslator>(
        std::vector<TranslationPiece>{{"en", "Wrong."}, {"fr", "Faux."}, {"es", "Dios es bueno."}},
        ScriptedTranslator::Ending::fail);
    auto last = fake("Danach");
    make({first, second, last});
    auto events = run([](TranslationCoordinator& c) {
        c.setActiveLanguages({"en", "fr", "es"});
        c.submit(sentence(1, "Gott ist gut."));
    });
    const struct {
        std::string language;
        std::string text;
    } expected[] = {{"en", "God is good."}, {"fr", "Dieu est bon."}, {"es", "Dios es bueno."}};
    for (const auto& e : expected) {
        const auto delivered = translations(events, e.language);
        // Exactly one piece per language: a second one would mean that a later translator got
        // through.
        ASSERT_EQ(delivered.size(), 1u) << e.language;
        EXPECT_EQ(delivered[0].text, e.text) << e.language;
    }
    // The second translator failed too, but it had already sent the last missing language, so the
    // chain ends there.
    EXPECT_TRUE(last->requests().empty());
}

TEST_F(TranslationCoordinatorTest, FinishStopsQueuedJobsAndCancelsTriesInFlight)
{
    auto stuck = fake("Hängt");
    stuck->setHang(true);
    // One job at a time keeps sentences 2 and 3 in the queue, and a time-out of an hour rules out
    // that it is what ends the first.
    make({stuck}, 1, 3600);
    std::vector<PipelineEvent> events;
    // The run helper does not fit here: it waits for the jobs to end before it finishes the
    // coordinator, and this one hangs.
    asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            for (int seq = 1; seq <= 3; ++seq) coordinator->submit(sentence(seq, "Satz " + std::to_string(seq) + "."));
            asio::steady_timer poll(strand);
            // finish() should meet one try in flight and two queued jobs, so the first one must
            // have started.
            while (stuck->running() == 0) {
                poll.expires_after(1ms);
                co_await poll.async_wait(asio::use_awaitable);
            }
            coordinator->finish();
            // A sentence after finish() is ignored: it leaves neither an event nor an entry in the
            // counts below.
            coordinator->submit(sentence(4, "Zu spät."));
            while (auto event = co_await coordinator->events().next()) events.push_back(std::move(*event));
            // Cancelling takes effect when the job next gets the thread, so the running count
            // falls a little after finish().
            while (coordinator->runningCount() > 0) {
                poll.expires_after(1ms);
                co_await poll.async_wait(asio::use_awaitable);
            }
            after = {coordinator->queuedCount(), coordinator->openCount(), coordinator->jobCount(),
                     coordinator->runningCount()};
        },
        asio::detached);
    ctx.run(); // returns: the hanging translation was stopped although the time-out is an hour
    EXPECT_EQ(stuck->requests().size(), 1u);
    EXPECT_EQ(stuck->running(), 0);
    // Stopping is not a failure: the cancelled sentences are not reported at all.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(after, nothingLeft);
}

TEST_F(TranslationCoordinatorTest, SourceLanguageFillerAndPause)
{
    auto fast = fake("Schnell");
    make({fast});
    auto events = run([](TranslationCoordinator& c) {
        c.setActiveLanguages({"de", "en"});
        // A sentence of filler words is passed through in its own language but not translated, and
        // the log says so.
        c.submit(sentence(1, "Ähm."));
        c.setActiveLanguages({"de"});
        // With the source language alone there is nothing to translate, so the text appears
        // without that log line, though it still counts as skipped filler.
        c.submit(sentence(2, "Äh."));
        c.setTranslating(false);
        // Submitted while paused, this sentence leaves no trace, and switching translation on
        // again does not bring it back.
        c.submit(sentence(3, "Nicht gehört."));
        c.setTranslating(true);
        EXPECT_EQ(c.fillerSkippedCount(), 2);
    });
    EXPECT_EQ(events, (std::vector<PipelineEvent>{Translation{1, "de", "Ähm."},
                                                  Log{LogLevel::info, "Satz 1: nur Füllwörter, nicht übersetzt"},
                                                  Translation{2, "de", "Äh."}}));
    EXPECT_TRUE(fast->requests().empty());
}

TEST_F(TranslationCoordinatorTest, ZeroConcurrencyRunsOneJobAtATime)
{
    auto slow = fake("Langsam", 0.002);
    // A limit of 0 must act as 1. Taken literally, no job would start and the run helper would
    // wait forever.
    make({slow}, 0);
    run([](TranslationCoordinator& c) {
        for (int seq = 1; seq <= 3; ++seq) c.submit(sentence(seq, "Satz " + std::to_string(seq) + "."));
    });
    EXPECT_EQ(slow->maxConcurrentObserved(), 1);
    EXPECT_EQ(slow->requests().size(), 3u);
}

TEST_F(TranslationCoordinatorTest, RequestsCarryContextContinuationAndPreviousTranslation)
{
    auto fast = fake("Schnell");
    // With one job at a time the translation of a sentence is finished when the next request is
    // built, so it can be passed along as the previous one.
    make({fast}, 1);
    const std::vector<std::string> texts = {"Satz eins.", "und weiter", "Er sagt: „Amen.“", "Vier", "Fünf!",
                                            "Sechs?",     "Sieben"};
    run([&](TranslationCoordinator& c) {
        for (std::size_t i = 0; i < texts.size(); ++i) c.submit(sentence(static_cast<std::int64_t>(i + 1), texts[i]));
    });
    const auto requests = fast->requests();
    ASSERT_EQ(requests.size(), 7u);
    // The context is the five sentences before the current one: the seventh gets the second to the
    // sixth, and "Satz eins." has dropped out.
    EXPECT_EQ(requests[6].context, std::vector<std::string>(texts.begin() + 1, texts.begin() + 6));
    EXPECT_TRUE(requests[0].context.empty());
    std::vector<bool> continues;
    for (const auto& r : requests) continues.push_back(r.continuesPrevious);
    // A sentence continues the one before if that had no closing mark: the third follows "und
    // weiter" and the fifth follows "Vier". The fourth does not, because the full stop inside the
    // closing quote of the third counts.
    EXPECT_EQ(continues, (std::vector<bool>{false, false, true, false, true, false, false}));
    EXPECT_TRUE(requests[0].previousTranslations.empty());
    EXPECT_EQ(requests[1].previousTranslations, (std::map<std::string, std::string>{{"en", "[en] Satz eins."}}));
}

TEST_F(TranslationCoordinatorTest, BlankAndRepeatedTranslationsAreDroppedOrTrimmed)
{
    auto fast = fake("Schnell");
    fast->setTextProvider([](const TranslationRequest& r, const std::string&) -> std::optional<std::string> {
        // The answers go by sentence number, and at() throws for a number that is not listed.
        static const std::map<std::int64_t, std::string> answers = {
            {1, "Und Gott sprach:"}, {2, "Und Gott sprach: Es werde Licht."}, {3, " \n "}, {4, "Es werde Licht."}};
        return answers.at(r.seq);
    });
    make({fast}, 1);
    int counters[3] = {};
    auto events = run([&](TranslationCoordinator& c) {
        const char* sources[] = {"Alpha.", "Beta Gamma.", "Delta.", "Epsilon Zeta."};
        for (int seq = 1; seq <= 4; ++seq) c.submit(sentence(seq, sources[seq - 1]));
    });
    // The counters are read on the strand in a second coroutine. Spawning it just queues the work;
    // the restart below lets the stopped context take it up.
    asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            counters[0] = coordinator->overlapTrimmedCount();
            counters[1] = coordinator->overlapDroppedCount();
            counters[2] = coordinator->emptyTranslationCount();
            co_return;
        },
        asio::detached);
    ctx.restart();
    ctx.run();
    // Sentence 2 begins with all of sentence 1, so that part is cut. Sentence 3 is blank and
    // dropped. Sentence 4 repeats what was left of sentence 2, and it is compared with that one
    // because the third left no text. A dropped translation still counts as delivered, hence 1/1
    // and no failure.
    EXPECT_EQ(events,
              (std::vector<PipelineEvent>{
                  Translation{1, "en", "Und Gott sprach:"}, Log{LogLevel::info, "Satz 1: 1/1 Sprachen nach 0 ms"},
                  Log{LogLevel::info, "Satz 2 en: Wiederholung von Satz 1 am Anfang entfernt"},
                  Translation{2, "en", "Es werde Licht."}, Log{LogLevel::info, "Satz 2: 1/1 Sprachen nach 0 ms"},
                  Log{LogLevel::info, "Satz 3 en: leere Übersetzung, entfällt"},
                  Log{LogLevel::info, "Satz 3: 1/1 Sprachen nach 0 ms"},
                  Log{LogLevel::info, "Satz 4 en: wiederholt nur Satz 2, entfällt"},
                  Log{LogLevel::info, "Satz 4: 1/1 Sprachen nach 0 ms"}}));
    EXPECT_EQ(counters[0], 1);
    EXPECT_EQ(counters[1], 1);
    EXPECT_EQ(counters[2], 1);
}

TEST_F(TranslationCoordinatorTest, TenThousandSentencesLeaveNothingBehind)
{
    auto fast = fake("Schnell");
    make({fast}, 3);
    // Being constexpr, it can be read inside the lambda without a capture.
    constexpr int count = 10'000;
    auto events = run([](TranslationCoordinator& c) {
        c.setActiveLanguages({"en", "fr"});
        for (int seq = 1; seq <= count; ++seq) c.submit(sentence(seq, "Satz " + std::to_string(seq) + " ist hier."));
    });
    // Checks number and order together: a lost, doubled or swapped sentence would make the lists
    // differ.
    EXPECT_EQ(seqs(translations(events, "en")), range(1, count));
    EXPECT_EQ(seqs(translations(events, "fr")), range(1, count));
    EXPECT_EQ(after, nothingLeft);
}

TEST(TranslationCoordinatorEndsSentence, Cases)
{
    // Trailing spaces, closing quotes and brackets are skipped before the last character is
    // judged, so „Amen.“ ends a sentence and »Amen« does not. Text with nothing left after that,
    // such as an empty string or two bare quotes, counts as ended, so the sentence after it does
    // not continue anything.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"  \n", true},
        {"Amen.", true},
        {"Amen", false},
        {"Wirklich?", true},
        {"Und dann…", true},
        {"Er sagt: „Amen.“", true},
        {"(Amen!)  ", true},
        {"»Amen«", false},
        {"\"\"", true},
        {"Amen,", false},
    };
    for (const auto& [text, ends] : cases) EXPECT_EQ(TranslationCoordinator::endsSentence(text), ends) << text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
