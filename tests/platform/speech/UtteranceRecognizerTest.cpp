#include "platform/speech/UtteranceRecognizer.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "platform/speech/SpeechTestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

using Service = UtteranceService;
using namespace std::chrono_literals;

// A scriptable service: every appended block with sound adds a word to the task's text and
// reports it as a partial; ending the audio reports the text as final with one segment per
// word (0.1 s each), except for the first `silentTasks` tasks, whose final comes only when
// the test calls answer(). Tasks note what the recognizer did with them.
class ScriptedService final : public Service {
public:
    // What the tasks have seen; the test waits on it.
    struct Board {
        std::mutex mutex;
        std::condition_variable changed;
    };

    class Task final : public Service::Task {
    public:
        Task(std::shared_ptr<Board> board, ResultHandler handler, bool answersAtEnd)
            : board_(std::move(board)), handler_(std::move(handler)), answersAtEnd_(answersAtEnd)
        {
        }
        void append(std::vector<float> samples) override
        {
            std::lock_guard lock(board_->mutex);
            ++chunks_;
            if (!samples.empty() && samples[0] != 0) {
                words_.push_back("wort" + std::to_string(words_.size() + 1));
                handler_(Result{false, text(), {}}, std::nullopt);
            }
            board_->changed.notify_all();
        }
        void endAudio() override
        {
            std::lock_guard lock(board_->mutex);
            audioEnded_ = true;
            if (answersAtEnd_) answerLocked();
            board_->changed.notify_all();
        }
        void cancel() override
        {
            std::lock_guard lock(board_->mutex);
            cancelled_ = true;
            board_->changed.notify_all();
        }
        // The final result, late, from the test's thread.
        void answer()
        {
            std::lock_guard lock(board_->mutex);
            answerLocked();
        }
        // Read with the board's lock held (ScriptedService::waitUntil) or after the recognition.
        int chunks() const { return chunks_; }
        bool audioEnded() const { return audioEnded_; }
        bool cancelled() const { return cancelled_; }

    private:
        void answerLocked()
        {
            std::vector<Segment> segments;
            for (std::size_t i = 0; i < words_.size(); ++i) segments.push_back({0.1 * double(i), 0.1});
            handler_(Result{true, text(), segments}, std::nullopt);
        }
        std::string text() const
        {
            std::string out;
            for (const auto& w : words_) out += (out.empty() ? "" : " ") + w;
            return out;
        }
        std::shared_ptr<Board> board_;
        ResultHandler handler_;
        bool answersAtEnd_;
        std::vector<std::string> words_;
        int chunks_ = 0;
        bool audioEnded_ = false;
        bool cancelled_ = false;
    };

    class Recognizer final : public Service::Recognizer {
    public:
        explicit Recognizer(ScriptedService& owner) : owner_(owner) {}
        bool isAvailable() const override { return true; }
        bool supportsOnDeviceRecognition() const override { return true; }
        std::shared_ptr<Service::Task> start(RequestOptions, ResultHandler handler) override
        {
            std::lock_guard lock(owner_.board_->mutex);
            const bool silent = static_cast<int>(owner_.tasks_.size()) < owner_.silentTasks;
            owner_.tasks_.push_back(std::make_shared<Task>(owner_.board_, std::move(handler), !silent));
            owner_.board_->changed.notify_all();
            return owner_.tasks_.back();
        }

    private:
        ScriptedService& owner_;
    };

    int status = authorized;
    int answer = authorized;
    bool hasRecognizer = true;
    int silentTasks = 0;
    int authorizationStatus() override { return status; }
    void requestAuthorization(std::function<void(int)> done) override { done(answer); }
    std::shared_ptr<Service::Recognizer> makeRecognizer(const std::string&) override
    {
        return hasRecognizer ? std::make_shared<Recognizer>(*this) : nullptr;
    }

    std::vector<std::shared_ptr<Task>> tasks() const
    {
        std::lock_guard lock(board_->mutex);
        return tasks_;
    }
    int appended() const
    {
        int n = 0;
        for (const auto& task : tasks_) n += task->chunks();
        return n;
    }
    // Waits (bounded) until `done` holds; `done` runs with the board's lock held.
    bool waitUntil(const std::function<bool(const ScriptedService&)>& done) const
    {
        std::unique_lock lock(board_->mutex);
        return board_->changed.wait_for(lock, 30s, [&] { return done(*this); });
    }

private:
    std::shared_ptr<Board> board_ = std::make_shared<Board>();
    std::vector<std::shared_ptr<Task>> tasks_;
};

// A monotonic clock that moves only when the test advances it. Sleepers are listed by their
// wake-up times; advancing releases (and unlists) those that are due, so the test can tell
// exactly who is still waiting.
class ManualTime {
public:
    UtteranceRecognizer::Timing timing() const
    {
        auto shared = shared_;
        return {[shared] {
                    std::lock_guard lock(shared->mutex);
                    return shared->now;
                },
                [shared](double seconds, std::stop_token stop) { shared->sleep(seconds, stop); }};
    }
    double now() const
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->now;
    }
    std::size_t sleepers() const
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->wakes.size();
    }
    void advance(double seconds)
    {
        std::lock_guard lock(shared_->mutex);
        shared_->now += seconds;
        shared_->wakes.erase(shared_->wakes.begin(), shared_->wakes.upper_bound(shared_->now));
        shared_->changed.notify_all();
    }
    // Waits (bounded) until exactly `n` sleepers wait.
    bool waitForSleepers(std::size_t n, std::chrono::milliseconds bound = 30s) const
    {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, bound, [&] { return shared_->wakes.size() == n; });
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable_any changed;
        double now = 0;
        std::multiset<double> wakes;

        void sleep(double seconds, std::stop_token stop)
        {
            std::unique_lock lock(mutex);
            const double wake = now + seconds;
            auto entry = wakes.insert(wake);
            changed.notify_all();
            changed.wait(lock, stop, [&] { return now >= wake; });
            if (now < wake) wakes.erase(entry); // stopped early; advance() unlists the due ones
            changed.notify_all();
        }
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Reads a recognition's events on a thread of its own while the test feeds audio and moves
// the clock.
class EventReader {
public:
    explicit EventReader(AsyncStream<RecognitionEvent> stream) : stream_(std::move(stream))
    {
        // Spawned here, not on the thread: its first step is then queued before any cancel(),
        // which would otherwise reach asio's entry before the coroutine turned exceptions off.
        asio::co_spawn(
            context_,
            [this]() -> asio::awaitable<void> {
                // The test's cancel reaches the pending read only; asio must not throw it
                // again after the loop, outside the catch.
                co_await asio::this_coro::throw_if_cancelled(false);
                try {
                    while (auto event = co_await stream_.next()) {
                        std::lock_guard lock(mutex_);
                        events_.push_back(*event);
                        changed_.notify_all();
                    }
                } catch (const boost::system::system_error&) {
                    // cancelled by the test
                }
                std::lock_guard lock(mutex_);
                over_ = true;
                changed_.notify_all();
            },
            asio::bind_cancellation_slot(stop_.slot(), asio::detached));
        thread_ = std::thread([this] { context_.run(); });
    }
    ~EventReader() { join(); }

    // The consumer stops reading.
    void cancel()
    {
        asio::post(context_, [this] { stop_.emit(asio::cancellation_type::terminal); });
    }
    bool waitFor(const std::function<bool(const test::Events&)>& done)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return done(events_); });
    }
    bool ended()
    {
        std::lock_guard lock(mutex_);
        return over_;
    }
    // Every event, once the stream has ended.
    test::Events join()
    {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, 30s, [&] { return over_; })) ADD_FAILURE() << "recognition did not end";
        }
        if (thread_.joinable()) {
            if (!over_) context_.stop();
            thread_.join();
        }
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    AsyncStream<RecognitionEvent> stream_;
    asio::io_context context_;
    asio::cancellation_signal stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    test::Events events_;
    bool over_ = false;
    std::thread thread_;
};

bool hasFinal(const test::Events& events) { return !test::finalsOf(events).empty(); }

struct Fixture {
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    test::LogLines log;
    ManualTime time;
    UtteranceRecognizer recognizer{service, log.sink(), time.timing()};
};

TEST(UtteranceRecognizer, AuthorizationCheckReportsPermissionAndOnDeviceSupport)
{
    Fixture f;
    f.service->status = Service::notDetermined;
    auto report = f.recognizer.authorizationCheck(SourceLanguage::de());
    EXPECT_EQ(report.locale, "de_DE");
    EXPECT_EQ(report.statusBefore, "SFSpeech nicht gefragt");
    EXPECT_EQ(report.statusAfter, "SFSpeech freigegeben, auf dem Gerät");
    EXPECT_FALSE(report.downloaded);

    f.service->hasRecognizer = false;
    EXPECT_THROW(f.recognizer.authorizationCheck(SourceLanguage::de()), SpeechRecognitionFailure);
    EXPECT_EQ(UtteranceRecognizer::statusText(7), "unbekannt");
}

TEST(UtteranceRecognizer, DeniedPermissionYieldsOnlyEnded)
{
    Fixture f;
    f.service->status = Service::denied;
    auto events = f.recognizer.recognize(test::audioOf({test::chunkAt(0, 8000)}), SourceLanguage::de(), {});
    EXPECT_EQ(test::collect(events), test::Events{RecognitionEvent::ended()});
    EXPECT_EQ(f.log.lines(),
              std::vector<std::string>{"Spracherkennung abgebrochen: Spracherkennung nicht freigegeben (abgelehnt); "
                                       "Systemeinstellungen › Datenschutz › Spracherkennung"});
}

TEST(UtteranceRecognizer, ChunksOfAnotherRateAreAllSkipped)
{
    Fixture f;
    auto events = f.recognizer.recognize(
        test::audioOf({test::chunkAt(0, 8000, 4410, 44100), test::chunkAt(0.1, 8000, 4410, 44100)}),
        SourceLanguage::en(), {});
    EXPECT_EQ(test::collect(events), test::Events{RecognitionEvent::ended()});
    EXPECT_EQ(f.log.lines(), (std::vector<std::string>{"Spracherkennung (SFSpeechRecognizer, en_US, auf dem Gerät)",
                                                       "Spracherkennung: 2 Chunks übersprungen (falsche Abtastrate)",
                                                       "Spracherkennung: 0 Finals, 0 Zwischenstände"}));
}

TEST(UtteranceRecognizer, APauseEndsTheSessionAndItsFinalIsOffsetByItsBase)
{
    Fixture f;
    // 3 s of speech from 10 s, 1.3 s of unchanged text, then one more word.
    std::vector<AudioChunk> chunks;
    double t = 10;
    for (int i = 0; i < 30; ++i, t += 0.1) chunks.push_back(test::chunkAt(t, 8000));
    for (int i = 0; i < 13; ++i, t += 0.1) chunks.push_back(test::chunkAt(t, 0));
    chunks.push_back(test::chunkAt(t, 8000));
    auto events = f.recognizer.recognize(test::audioOf(chunks), SourceLanguage::de(), {});
    auto out = test::collect(events);
    EXPECT_EQ(test::endedCount(out), 1);
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_TRUE(finals[0].text.ends_with("wort30"));
    EXPECT_NEAR(finals[0].start, 10.0, 1e-9);
    EXPECT_NEAR(finals[0].end, 13.0, 1e-9);
    EXPECT_EQ(finals[1].text, "wort1");
    // The new session begins with the chunk that ended the pause rule, 0.1 s before the word.
    EXPECT_NEAR(finals[1].start, t - 0.1, 1e-9);
    EXPECT_EQ(test::partialsOf(out).size(), 31u);
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 2 Finals, 31 Zwischenstände");
}

// Chunks of `level` at 0.1 s steps from `from` (times from the index, so they are exact).
std::vector<AudioChunk> run(double from, int count, std::int16_t level)
{
    std::vector<AudioChunk> out;
    for (int i = 0; i < count; ++i) out.push_back(test::chunkAt(from + double(i) / 10.0, level));
    return out;
}

void feed(const AsyncStream<AudioChunk>::Continuation& to, const std::vector<AudioChunk>& chunks)
{
    for (const auto& c : chunks) to.yield(c);
}

// A live input whose first session is ending, its final not coming by itself, while the next
// session holds back its first partial: 3 s of speech, a pause long enough for the pause
// rule, one word.
struct EndingSession : Fixture {
    std::optional<AsyncStream<AudioChunk>::Continuation> input;
    std::unique_ptr<EventReader> reader;
    std::vector<std::shared_ptr<ScriptedService::Task>> tasks;

    void start()
    {
        service->silentTasks = 1;
        auto [audio, continuation] = AsyncStream<AudioChunk>::makeStream();
        input = continuation;
        reader = std::make_unique<EventReader>(recognizer.recognize(std::move(audio), SourceLanguage::de(), {}));
        feed(*input, run(0, 30, 8000));
        feed(*input, run(3, 15, 0));
        feed(*input, run(4.5, 1, 8000));
        ASSERT_TRUE(service->waitUntil([](const auto& s) { return s.appended() == 46; }));
        tasks = service->tasks();
        ASSERT_EQ(tasks.size(), 2u);
        EXPECT_TRUE(tasks[0]->audioEnded());
        ASSERT_TRUE(time.waitForSleepers(1)) << "the ended session's grace finisher";
    }
};

TEST(UtteranceRecognizer, FiftySecondsOfSpeechRestartTheSessionAndNoFinisherOutlivesTheRecognition)
{
    Fixture f;
    auto events = f.recognizer.recognize(test::audioOf(run(0, 600, 8000)), SourceLanguage::en(), {});
    auto out = test::collect(events);
    EXPECT_EQ(test::endedCount(out), 1);
    auto tasks = f.service->tasks();
    ASSERT_EQ(tasks.size(), 2u);
    // The chunk at 50.0 s is the first of the new session.
    EXPECT_EQ(tasks[0]->chunks(), 500);
    EXPECT_EQ(tasks[1]->chunks(), 100);
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_TRUE(finals[0].text.ends_with(" wort500"));
    EXPECT_NEAR(finals[0].start, 0, 1e-9);
    EXPECT_NEAR(finals[0].end, 50, 1e-9);
    EXPECT_TRUE(finals[1].text.ends_with(" wort100"));
    EXPECT_NEAR(finals[1].start, 50, 1e-9);
    EXPECT_NEAR(finals[1].end, 60, 1e-9);
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 2 Finals, 600 Zwischenstände");
    // Both sessions had their finals at once; their grace finishers were stopped with the recognition.
    EXPECT_EQ(f.time.sleepers(), 0u);
    EXPECT_EQ(f.time.now(), 0);
}

TEST(UtteranceRecognizer, AnEndingSessionHoldsBackNewPartialsUntilItsGraceFinisherEndsIt)
{
    EndingSession f;
    ASSERT_NO_FATAL_FAILURE(f.start());
    auto& reader = *f.reader;
    auto& input = *f.input;
    auto& tasks = f.tasks;

    f.time.advance(UtteranceRecognizer::grace);
    ASSERT_TRUE(reader.waitFor(hasFinal));
    ASSERT_TRUE(f.service->waitUntil([&](const auto&) { return tasks[0]->cancelled(); }));
    feed(input, run(4.6, 1, 8000));
    input.finish();
    auto out = reader.join();

    auto partials = test::partialsOf(out);
    ASSERT_EQ(partials.size(), 31u) << "the new session's first partial was held back";
    EXPECT_TRUE(partials[29].text.ends_with(" wort30"));
    EXPECT_EQ(partials[30].text, "wort1 wort2");
    EXPECT_NEAR(partials[30].at, 4.6, 1e-9);
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 2u);
    // From the grace finisher: its last text, from its base to its last change.
    EXPECT_TRUE(finals[0].text.ends_with(" wort30"));
    EXPECT_NEAR(finals[0].start, 0, 1e-9);
    EXPECT_NEAR(finals[0].end, 2.9, 1e-9);
    // The new session's own final, on the chunk axis.
    EXPECT_EQ(finals[1].text, "wort1 wort2");
    EXPECT_FALSE(tasks[1]->cancelled());
    // The held-back partial never came later either: the final follows the 30 partials.
    EXPECT_TRUE(std::holds_alternative<RecognitionEvent::Final>(out[30].value));
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 2 Finals, 31 Zwischenstände");
    EXPECT_EQ(f.time.sleepers(), 0u);
}

// At the end of the input the drain waits; the session's final does not come, so its grace
// finisher ends it after 5 s (before the drain's 6 s), and the drain is over at its next look.
TEST(UtteranceRecognizer, AFinalThatNeverComesIsMadeFromTheLastTextAfterFiveSeconds)
{
    Fixture f;
    f.service->silentTasks = 1;
    EventReader reader(f.recognizer.recognize(test::audioOf(run(10, 20, 8000)), SourceLanguage::de(), {}));
    ASSERT_TRUE(f.time.waitForSleepers(2)) << "the grace finisher and the drain";
    f.time.advance(5);
    ASSERT_TRUE(reader.waitFor(hasFinal));
    auto tasks = f.service->tasks();
    ASSERT_EQ(tasks.size(), 1u);
    ASSERT_TRUE(f.service->waitUntil([&](const auto&) { return tasks[0]->cancelled(); }));
    // The drain notices at its next look (it may have looked already).
    for (int step = 0; step < 100 && !reader.ended(); ++step)
        if (f.time.waitForSleepers(1, 20ms)) f.time.advance(UtteranceRecognizer::drainPoll);
    auto out = reader.join();
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text.substr(0, 12), "wort1 wort2 ");
    EXPECT_NEAR(finals[0].start, 10, 1e-9);
    EXPECT_NEAR(finals[0].end, 11.9, 1e-9);
    EXPECT_LT(f.time.now(), UtteranceRecognizer::drainLimit);
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 1 Finals, 20 Zwischenstände");
}

TEST(UtteranceRecognizer, TheDrainEndsAsSoonAsTheLastFinalArrives)
{
    Fixture f;
    f.service->silentTasks = 1;
    EventReader reader(f.recognizer.recognize(test::audioOf(run(0, 10, 8000)), SourceLanguage::de(), {}));
    ASSERT_TRUE(f.time.waitForSleepers(2));
    auto tasks = f.service->tasks();
    ASSERT_EQ(tasks.size(), 1u);
    tasks[0]->answer();
    f.time.advance(UtteranceRecognizer::drainPoll);
    auto out = reader.join();
    auto finals = test::finalsOf(out);
    ASSERT_EQ(finals.size(), 1u);
    // The platform's own final, with its segment times.
    EXPECT_NEAR(finals[0].start, 0, 1e-9);
    EXPECT_NEAR(finals[0].end, 1.0, 1e-9);
    EXPECT_FALSE(tasks[0]->cancelled());
    EXPECT_NEAR(f.time.now(), UtteranceRecognizer::drainPoll, 1e-12);
    EXPECT_EQ(f.time.sleepers(), 0u) << "the grace finisher was stopped with the recognition";
}

// When the grace finisher and the drain's deadline come due together, the session still
// gives exactly one final.
TEST(UtteranceRecognizer, GraceFinisherAndDrainDeadlineTogetherGiveOneFinal)
{
    Fixture f;
    f.service->silentTasks = 1;
    EventReader reader(f.recognizer.recognize(test::audioOf(run(0, 10, 8000)), SourceLanguage::de(), {}));
    ASSERT_TRUE(f.time.waitForSleepers(2));
    f.time.advance(10);
    auto out = reader.join();
    EXPECT_EQ(test::finalsOf(out).size(), 1u);
    EXPECT_EQ(test::endedCount(out), 1);
    EXPECT_TRUE(f.service->tasks()[0]->cancelled());
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 1 Finals, 10 Zwischenstände");
}

// A consumer that stops reading cancels the current session at once, but the drain still
// waits for the final of a session that was already ending.
TEST(UtteranceRecognizer, CancellationDoesNotCutTheDrain)
{
    EndingSession f;
    ASSERT_NO_FATAL_FAILURE(f.start());
    auto& reader = *f.reader;
    auto& tasks = f.tasks;

    reader.cancel();
    ASSERT_TRUE(f.service->waitUntil([&](const auto&) { return tasks[1]->cancelled(); }));
    ASSERT_TRUE(f.time.waitForSleepers(2)) << "the drain waits beside the grace finisher";
    EXPECT_FALSE(tasks[0]->cancelled());
    tasks[0]->answer();
    f.time.advance(UtteranceRecognizer::drainPoll);
    ASSERT_TRUE(f.log.waitFor([](const std::string& l) { return l.find(" Finals, ") != std::string::npos; }));
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 2 Finals, 30 Zwischenstände");
    ASSERT_TRUE(f.time.waitForSleepers(0));
    EXPECT_FALSE(tasks[0]->cancelled()) << "its final came in time";
    reader.join();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
