/*
 * Runs LegacyAppleSpeechRecognizer against a scripted UtteranceService and a simulated clock, so
 * permissions, sessions and pauses play out without a system dialog or real waiting. A test sets
 * the service's flags and hands over queued audio; the recognizer starts a task and appends
 * samples to it, and the task answers through its handler within the same call. The resulting
 * events are read to the end with collect and the log lines are compared as whole strings. Flags
 * have to be set before the recognizer is called, since the service reads them at that moment.
 */
#include "platform/speech/LegacyAppleSpeechRecognizer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "platform/speech/SpeechTestSupport.hpp"

namespace kelvane {
namespace {

using Service = UtteranceService;

// A scriptable service: every appended block with sound adds a word to the task's text and
// reports it as a partial; ending the audio reports the text as final with one segment per
// word (0.1 s each).
class ScriptedService final : public Service {
public:
    class Task final : public Service::Task {
    public:
        explicit Task(ResultHandler handler) : handler_(std::move(handler)) {}
        void append(std::vector<float> samples) override
        {
            // The first sample decides for the whole block, which is enough because chunkAt fills
            // a chunk with one level. A quiet block reports nothing and leaves the text unchanged,
            // and the pause test depends on exactly that.
            if (samples.empty() || samples[0] == 0) return;
            words_.push_back("wort" + std::to_string(words_.size() + 1));
            handler_(Result{false, text(), {}}, std::nullopt);
        }
        void endAudio() override
        {
            std::vector<Segment> segments;
            // Segment times count words, not appended blocks: thirty words put the last segment at
            // 2.9 s with a length of 0.1 s, so the text ends 3.0 s after the session's base. Quiet
            // blocks take up no time here.
            for (std::size_t i = 0; i < words_.size(); ++i) segments.push_back({0.1 * double(i), 0.1});
            // Also sent when no word was heard; the final then has an empty text and no segments.
            handler_(Result{true, text(), segments}, std::nullopt);
        }
        void cancel() override {}

    private:
        std::string text() const
        {
            std::string out;
            for (const auto& w : words_) out += (out.empty() ? "" : " ") + w;
            return out;
        }
        ResultHandler handler_;
        std::vector<std::string> words_;
    };

    class Recognizer final : public Service::Recognizer {
    public:
        bool isAvailable() const override { return true; }
        bool supportsOnDeviceRecognition() const override { return true; }
        std::shared_ptr<Service::Task> start(RequestOptions, ResultHandler handler) override
        {
            return std::make_shared<Task>(std::move(handler));
        }
    };

    int status = authorized;
    // What a permission request yields, kept apart from `status` so that a test can start
    // undecided and end up authorized.
    int answer = authorized;
    bool hasRecognizer = true;
    int authorizationStatus() override { return status; }
    // Answers before it returns and leaves `status` as it was.
    void requestAuthorization(std::function<void(int)> done) override { done(answer); }
    std::shared_ptr<Service::Recognizer> makeRecognizer(const std::string&) override
    {
        // Null stands for a language that has no recognizer; authorizationCheck turns it into a
        // SpeechRecognitionFailure.
        return hasRecognizer ? std::make_shared<Recognizer>() : nullptr;
    }
};

// Time moves only by the recognizer's own waits.
LegacyAppleSpeechRecognizer::Timing instantTiming()
{
    // Both functions hold the same pointer, so copies of the Timing still share one time. A wait
    // of 0.5 s returns at once and leaves the clock 0.5 s later.
    auto now = std::make_shared<std::atomic<double>>(0.0);
    return {[now] { return now->load(); }, [now](double s) { now->store(now->load() + s); }};
}

struct Fixture {
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    test::LogLines log;
    // Declared last because it is built from the service and the log's sink; it is also destroyed
    // first, while the log its sink writes to still exists.
    LegacyAppleSpeechRecognizer recognizer{service, log.sink(), instantTiming()};
};

TEST(LegacyAppleSpeechRecognizer, AuthorizationCheckReportsPermissionAndOnDeviceSupport)
{
    Fixture f;
    f.service->status = Service::notDetermined;
    auto report = f.recognizer.authorizationCheck(SourceLanguage::de());
    EXPECT_EQ(report.locale, "de_DE");
    EXPECT_EQ(report.statusBefore, "SFSpeech nicht gefragt");
    // The fake's status is still notDetermined at this point, so the text has to come from the
    // answer given to the callback.
    EXPECT_EQ(report.statusAfter, "SFSpeech freigegeben, auf dem Gerät");
    EXPECT_FALSE(report.downloaded);

    f.service->hasRecognizer = false;
    EXPECT_THROW(f.recognizer.authorizationCheck(SourceLanguage::de()), SpeechRecognitionFailure);
    EXPECT_EQ(LegacyAppleSpeechRecognizer::statusText(7), "unbekannt");
}

TEST(LegacyAppleSpeechRecognizer, DeniedPermissionYieldsOnlyEnded)
{
    Fixture f;
    f.service->status = Service::denied;
    auto events = f.recognizer.recognize(test::audioOf({test::chunkAt(0, 8000)}), SourceLanguage::de(), {});
    EXPECT_EQ(test::collect(events), test::Events{RecognitionEvent::ended()});
    EXPECT_EQ(f.log.lines(),
              std::vector<std::string>{"Spracherkennung abgebrochen: Spracherkennung nicht freigegeben (abgelehnt); "
                                       "Systemeinstellungen › Datenschutz › Spracherkennung"});
}

TEST(LegacyAppleSpeechRecognizer, ChunksOfAnotherRateAreAllSkipped)
{
    Fixture f;
    auto events = f.recognizer.recognize(
        test::audioOf({test::chunkAt(0, 8000, 4410, 44100), test::chunkAt(0.1, 8000, 4410, 44100)}),
        SourceLanguage::en(), {});
    EXPECT_EQ(test::collect(events), test::Events{RecognitionEvent::ended()});
    // 4410 samples at 44100 Hz last 0.1 s like an ordinary chunk, so the rate alone rules them
    // out. Both are reported in one line at the end, not one line each.
    EXPECT_EQ(f.log.lines(), (std::vector<std::string>{"Spracherkennung (SFSpeechRecognizer, en_US, auf dem Gerät)",
                                                       "Spracherkennung: 2 Chunks übersprungen (falsche Abtastrate)",
                                                       "Spracherkennung: 0 Finals, 0 Zwischenstände"}));
}

TEST(LegacyAppleSpeechRecognizer, APauseEndsTheSessionAndItsFinalIsOffsetByItsBase)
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
    // 10.0 (time of the first chunk) + 2.9 + 0.1 = 13.0; the quiet chunks before the session ended
    // do not lengthen the final.
    EXPECT_NEAR(finals[0].end, 13.0, 1e-9);
    EXPECT_EQ(finals[1].text, "wort1");
    // The new session begins with the chunk that ended the pause rule, 0.1 s before the word.
    EXPECT_NEAR(finals[1].start, t - 0.1, 1e-9);
    // Thirty words in the first session and one in the second; the thirteen quiet chunks add none.
    EXPECT_EQ(test::partialsOf(out).size(), 31u);
    EXPECT_EQ(f.log.lines().back(), "Spracherkennung: 2 Finals, 31 Zwischenstände");
}

} // namespace
} // namespace kelvane
