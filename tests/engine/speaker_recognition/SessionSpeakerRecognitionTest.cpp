// The live speaker recognition alone, against a fake session: the model loads on the check
// thread, checks come back through the poster and name the card and the gender, a reset drops
// what was under way, and a model that cannot load is reported.
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/records/AudioChunk.hpp"
#include "core/records/SpeakerStatus.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "fakes/FakeSpeakerRecognitionHost.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Every voice sounds like the first card; `fails` makes the load fail with its text.
class FixedModel final : public SpeakerModelEngine {
public:
    explicit FixedModel(bool fails) : fails_(fails) {}
    void load() override
    {
        // Thrown on the check thread during the load; the text has to come out again in the
        // session's log.
        if (fails_) throw std::runtime_error("Sprechermodell fehlt");
    }
    // The same two numbers for any input. They match a card of {1, 0}, which scores 1.0 in the
    // first test, and have nothing in common with a card of {0, 1}, which scores 0.0.
    std::vector<float> embedding(std::span<const float>) override { return {1, 0}; }
    std::vector<Segment> diarize(std::span<const float>) override { return {}; }

private:
    bool fails_;
};

// Joins the recognition to the fake host and to a queue in place of the strand. The poster only
// queues a step; it runs when the test calls strand(), so the test decides at which point a result
// takes effect.
struct RecognitionRig {
    explicit RecognitionRig(bool modelFails = false)
        : host([modelFails] { return std::make_unique<FixedModel>(modelFails); })
    {
        host.current.speakerDetection = true;
        host.current.soundGate = false;
        // Steps come in on the check thread and are taken out on the test's thread, hence the lock
        // around the queue.
        recognition = std::make_shared<SessionSpeakerRecognition>(host, [this](std::function<void()> step) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(step));
            arrived.notify_all();
        });
    }
    // Runs the next step the check thread handed back, as the strand would; false when none
    // comes (the guard only keeps a broken test from hanging).
    bool strand()
    {
        std::function<void()> step;
        {
            std::unique_lock lock(mutex);
            // The predicate also covers a step queued before the wait began, whose notification
            // nobody would have heard.
            if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !posted.empty(); })) return false;
            step = std::move(posted.front());
            posted.pop_front();
        }
        // Runs after the lock is given up: a step that led to another post on this thread would
        // otherwise wait for a mutex the thread already holds.
        step();
        return true;
    }
    bool nothingPosted()
    {
        std::lock_guard lock(mutex);
        return posted.empty();
    }
    // A voiced buzz at `hz` from `at` on, in 20 ms chunks of 16 kHz input.
    void voice(double hz, double at, double seconds)
    {
        // Rounded, because a quotient just under a whole number would lose a chunk when cut. 3.0 s
        // make 150 chunks and 0.02 s make one.
        const int chunks = static_cast<int>(std::lround(seconds / 0.02));
        for (int c = 0; c < chunks; ++c) {
            std::vector<std::int16_t> samples(320);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // The time runs on across chunks, and across calls through `at`, so the wave has
                // no jump at the seams. Sample 160 of chunk 1, counted from 0, lies at 0.02 + 0.01
                // = 0.03 s.
                const double t = at + c * 0.02 + static_cast<double>(i) / 16000;
                double v = 0;
                // Five harmonics, each weaker by its number. Their amplitudes add up to at most 1
                // + 1/2 + 1/3 + 1/4 + 1/5 = 2.28, and 0.15 times that is 0.34, so the sample stays
                // well inside 16 bits.
                for (int h = 1; h <= 5; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
                samples[i] = static_cast<std::int16_t>(std::lround(0.15 * v * 32767));
            }
            recognition->feed(AudioChunk{std::move(samples), 16000, at + c * 0.02});
        }
    }
    SpeakerRuntime& runtime() { return recognition->runtime(); }

    test::FakeSpeakerRecognitionHost host;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> posted;
    // Declared last, so the rig lets go of it first, while the host, the mutex and the queue its
    // poster uses still exist.
    std::shared_ptr<SessionSpeakerRecognition> recognition;
};

TEST(SessionSpeakerRecognition, TheModelLoadsOffTheStrandAndAChecksScoresNameTheCardsAndTheGender)
{
    RecognitionRig rig;
    const auto first = rig.host.card("Pfarrer Schmidt", {1, 0});
    const auto second = rig.host.card("Gast", {0, 1});
    // The reset asks for the model by itself, so the first step to come back is the load and not a
    // check.
    rig.recognition->reset();
    EXPECT_EQ(rig.host.changes, std::vector<std::string>{"Sitzungsstart"});
    EXPECT_EQ(rig.runtime().model, "loading") << "cards are enrolled and the detection is on";
    ASSERT_TRUE(rig.strand());
    EXPECT_EQ(rig.runtime().model, "ready");
    EXPECT_TRUE(rig.host.logged("Sprechererkennung bereit"));

    rig.voice(120, 0, 3.0);
    EXPECT_TRUE(rig.runtime().busy) << "the first check once 3 s are heard";
    rig.voice(120, 3.0, 1.0);
    // The check's end takes effect only when this step runs; until then the recognition counts as
    // busy.
    ASSERT_TRUE(rig.strand());
    EXPECT_TRUE(rig.nothingPosted()) << "one check at a time";
    EXPECT_FALSE(rig.runtime().busy);
    // The second counted on meanwhile: the next chunk starts the next check at once.
    rig.voice(120, 4.0, 0.02);
    EXPECT_TRUE(rig.runtime().busy);
    ASSERT_TRUE(rig.strand());
    // A pitch of 120 Hz is taken as male, while the 190 Hz of the last test is taken as female.
    // Both are read after a second check.
    EXPECT_EQ(rig.runtime().heardGender(), "male");
    EXPECT_EQ(rig.runtime().scores, (std::map<std::string, double>{{first, 1.0}, {second, 0.0}}));
    ASSERT_GE(rig.host.changes.size(), 2u);
    EXPECT_EQ(rig.host.changes.back(), "erkannt");

    // Set after the last check and still seen in the status, which goes by the host's current card
    // and needs no new check for it.
    rig.host.currentID = first;
    const auto status = rig.recognition->status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->mode, "auto");
    EXPECT_EQ(status->currentName, "Pfarrer Schmidt");
    EXPECT_TRUE(status->detecting);
    EXPECT_EQ(status->model, "ready");
    EXPECT_EQ(status->profiles.size(), 2u);

    // The score goes at once with the card, without waiting for another check.
    rig.recognition->forget(second);
    EXPECT_EQ(rig.runtime().scores, (std::map<std::string, double>{{first, 1.0}}));
}

TEST(SessionSpeakerRecognition, ACheckFromBeforeAResetIsDroppedAndNothingListensWhenItMayNot)
{
    RecognitionRig rig;
    EXPECT_FALSE(rig.recognition->status()) << "no cards, no status";
    // No card is enrolled and no load was asked for, yet three seconds of voice start a check,
    // which brings the load with it. That is why two steps come back below.
    rig.voice(190, 0, 3.0);
    ASSERT_TRUE(rig.runtime().busy);
    // Comes while the check is under way. Its steps still arrive and have to be run, so that the
    // test can show they change nothing.
    rig.recognition->reset();
    EXPECT_EQ(rig.host.changes, std::vector<std::string>{"Sitzungsstart"});
    ASSERT_TRUE(rig.strand()) << "the model, loaded for the check";
    ASSERT_TRUE(rig.strand()) << "the check";
    EXPECT_FALSE(rig.runtime().busy);
    EXPECT_TRUE(rig.runtime().scores.empty());
    EXPECT_FALSE(rig.runtime().heardGender()) << "the old check is dropped";
    EXPECT_EQ(rig.host.changes, std::vector<std::string>{"Sitzungsstart"});

    struct Case {
        const char* name;
        std::function<void(RecognitionRig&)> arrange;
    };
    const std::vector<Case> cases = {
        {"an enrolment records the input", [](RecognitionRig& r) { r.host.isEnrolling = true; }},
        {"the gate hears singing",
         [](RecognitionRig& r) {
             // The rig starts with the gate off, so it has to be switched on here along with what
             // it hears.
             r.host.current.soundGate = true;
             r.host.heard = "singing";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecognitionRig quiet;
        c.arrange(quiet);
        // One second more than the first check needs, so the quiet comes from the arranged
        // condition and not from too little sound.
        quiet.voice(190, 0, 4.0);
        EXPECT_FALSE(quiet.runtime().busy);
        EXPECT_TRUE(quiet.nothingPosted());
    }
}

TEST(SessionSpeakerRecognition, AModelThatCannotLoadIsReportedAndTheGenderStillDecided)
{
    RecognitionRig rig(true);
    rig.host.card("Pfarrer Schmidt", {1, 0});
    // Asked for directly, without a reset. The failure comes back as one step, just as a success
    // does.
    rig.recognition->loadModel();
    ASSERT_TRUE(rig.strand());
    EXPECT_EQ(rig.runtime().model, "failed");
    ASSERT_FALSE(rig.host.log.empty());
    EXPECT_EQ(rig.host.log.back().level, LogLevel::warning);
    EXPECT_NE(rig.host.log.back().message.find("Sprechermodell fehlt"), std::string::npos);

    // Each check tries the failed model again and goes by the pitch alone.
    rig.voice(190, 0, 3.0);
    // Two steps for each check: first the word of the failed load, then the check itself.
    ASSERT_TRUE(rig.strand());
    ASSERT_TRUE(rig.strand());
    // One more second is enough for the second check; only the first needs three.
    rig.voice(190, 3.0, 1.0);
    ASSERT_TRUE(rig.strand());
    ASSERT_TRUE(rig.strand());
    EXPECT_EQ(rig.runtime().model, "failed");
    EXPECT_EQ(rig.runtime().heardGender(), "female");
    // A card is enrolled, but without a model there is no embedding to compare with it.
    EXPECT_TRUE(rig.runtime().scores.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
