// The sound gate alone, against a fake session: the classifier's windows come back through the
// poster, turn the visitors to the song and back, and hold a sung sentence back; the settings'
// switch and a classifier that cannot start behave as the session relies on.
#include "engine/sound_gate/SessionSoundGate.hpp"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/speakers/SoundGate.hpp"
#include "engine/sound_gate/SoundGateAnalysis.hpp"
#include "fakes/FakeSoundGateHost.hpp"
#include "platform/sound/SoundClassifier.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Records what the gate asks of it; `failure` makes every start fail with that reason.
class RecordingClassifier final : public SoundClassifier {
public:
    using SoundClassifier::SoundClassifier;
    void reset(double base) override { resets.push_back(base); }
    void feed(std::span<const float> samples) override { fed.emplace_back(samples.begin(), samples.end()); }
    void stop() override { ++stops; }
    std::optional<std::string> failed() const override { return failure; }
    void window(const SoundGateWindow& w) const { deliver(w); }

    std::optional<std::string> failure;
    std::vector<double> resets;
    std::vector<std::vector<float>> fed;
    int stops = 0;
};

struct GateRig {
    test::FakeSoundGateHost host;
    // Steps the gate posted to the strand, run by strand().
    std::vector<std::function<void()>> posted;
    std::shared_ptr<RecordingClassifier> classifier;
    std::optional<std::string> failure;
    int made = 0;
    std::shared_ptr<SessionSoundGate> gate;

    // Steps of the classifier's work, run by analysis(), when the gate has an analysis strand.
    std::vector<std::function<void()>> analysing;

    explicit GateRig(bool on = true, bool analysisStrand = false)
    {
        host.current.soundGate = on;
        SessionSoundGate::AnalysisPost analyze;
        if (analysisStrand) analyze = [this](std::function<void()> step) { analysing.push_back(std::move(step)); };
        gate = std::make_shared<SessionSoundGate>(
            host, [this](std::function<void()> step) { posted.push_back(std::move(step)); },
            [this](std::function<void(const SoundGateWindow&)> handler) {
                ++made;
                classifier = std::make_shared<RecordingClassifier>(std::move(handler));
                classifier->failure = failure;
                return classifier;
            },
            std::move(analyze));
    }
    void strand()
    {
        auto steps = std::exchange(posted, {});
        for (auto& step : steps) step();
    }
    void analysis()
    {
        auto steps = std::exchange(analysing, {});
        for (auto& step : steps) step();
    }
    // 0.1 s of a steady tone at 16 kHz.
    void tone(double at) { gate->feed(AudioChunk{std::vector<std::int16_t>(1600, 8192), 16000, at}); }
    // One window of the classifier, from its thread's side, then the strand's turn.
    void window(const SoundGateWindow& w)
    {
        const auto before = host.heard.size();
        classifier->window(w);
        EXPECT_EQ(host.heard.size(), before) << "nothing reaches the session off the strand";
        strand();
    }
};

SoundGateWindow singing(double at) { return {at, 0.1, 0.9, 0.3}; }
SoundGateWindow speech(double at) { return {at, 0.9, 0.05, 0.0}; }

TEST(SessionSoundGate, ASongTurnsTheVisitorsToTheSongHoldsItsSentenceAndSpeechTurnsThemBack)
{
    GateRig rig;
    rig.tone(0.5);
    ASSERT_EQ(rig.made, 1);
    EXPECT_EQ(rig.classifier->resets, std::vector<double>{0.5});
    EXPECT_EQ(rig.classifier->fed, std::vector<std::vector<float>>{std::vector<float>(1600, 0.25f)});

    for (int i = 0; i < 4; ++i) rig.window(singing(i * SoundGate::windowSeconds));
    EXPECT_EQ(rig.host.scenes, std::vector<Scene>{Scene::song}) << "shown once";
    EXPECT_EQ(rig.host.heard.size(), 4u);
    EXPECT_EQ(rig.gate->soundClass(), "singing");
    EXPECT_FALSE(rig.gate->speechOpen());

    const auto sung = rig.gate->admit(0.5, 5.5, "Großer Gott, wir loben dich", SourceLanguage::de());
    ASSERT_TRUE(sung);
    EXPECT_FALSE(sung->translate);
    EXPECT_FALSE(sung->reason.empty());
    EXPECT_EQ(rig.host.scenes.size(), 1u);

    for (int i = 4; i < 12; ++i) rig.window(speech(i * SoundGate::windowSeconds));
    EXPECT_TRUE(rig.gate->speechOpen());
    const auto spoken = rig.gate->admit(12.5, 17.0, "Nun lasst uns beten.", SourceLanguage::de());
    ASSERT_TRUE(spoken);
    EXPECT_TRUE(spoken->translate);
    EXPECT_EQ(rig.host.scenes, (std::vector<Scene>{Scene::song, Scene::sermon}));
}

TEST(SessionSoundGate, WindowsOutsideALiveServiceOnlyCountAndAnEndedGateDropsThem)
{
    GateRig rig;
    rig.host.isLive = false;
    rig.tone(0);
    for (int i = 0; i < 4; ++i) rig.window(singing(i * SoundGate::windowSeconds));
    EXPECT_TRUE(rig.host.scenes.empty());
    EXPECT_EQ(rig.host.heard.size(), 4u);

    // A window posted just before the session let go of the gate is dropped on the strand.
    rig.classifier->window(singing(10));
    rig.gate.reset();
    rig.strand();
    EXPECT_EQ(rig.host.heard.size(), 4u);
}

TEST(SessionSoundGate, TheSwitchDecidesWhatIsFedAndANewRunOrSwitchRestartsTheClassifier)
{
    GateRig rig(false);
    rig.tone(0);
    EXPECT_EQ(rig.made, 0) << "never made while the gate stays off";
    EXPECT_FALSE(rig.gate->admit(0, 1, "Text", SourceLanguage::de()));
    EXPECT_TRUE(rig.gate->speechOpen());
    rig.host.isTranslating = false;
    EXPECT_FALSE(rig.gate->speechOpen());

    rig.host.current.soundGate = true;
    rig.gate->switched();
    rig.tone(1.0);
    rig.tone(1.1);
    ASSERT_EQ(rig.made, 1);
    EXPECT_EQ(rig.classifier->resets, std::vector<double>{1.0});
    EXPECT_EQ(rig.gate->state().classifierBase, 1.0);
    rig.gate->newRun(false);
    EXPECT_FALSE(rig.gate->state().classifierBase);
    rig.tone(2.0);
    EXPECT_EQ(rig.classifier->resets, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(rig.classifier->fed.size(), 3u);

    rig.gate->stop();
    EXPECT_EQ(rig.classifier->stops, 1);
    EXPECT_FALSE(rig.gate->state().analyzing);
    rig.tone(3.0);
    EXPECT_EQ(rig.made, 1) << "kept for the session's life";
    EXPECT_EQ(rig.classifier->resets.size(), 3u);
}

TEST(SessionSoundGate, AClassifierThatCannotStartIsReportedOnceAServiceAndFedNothing)
{
    GateRig rig;
    rig.failure = "Tonerkenner nicht verfügbar: kein Modell";
    const auto warnings = [&] {
        int n = 0;
        for (const auto& line : rig.host.log) n += line.level == LogLevel::warning && line.message == *rig.failure;
        return n;
    };
    rig.tone(0);
    rig.tone(0.1);
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(rig.classifier->fed.empty());
    EXPECT_FALSE(rig.gate->state().analyzing);
    EXPECT_TRUE(rig.gate->admit(0, 1, "Liebe Gemeinde", SourceLanguage::de())->translate)
        << "without windows every sentence passes";

    rig.gate->newRun(true);
    rig.tone(0);
    EXPECT_EQ(warnings(), 1) << "a new run says nothing new";
    rig.gate->newService();
    rig.gate->newRun(true);
    rig.tone(0);
    EXPECT_EQ(warnings(), 2);
}

// On an analysis strand the engine strand only hands the audio over: the classifier starts, is
// fed (resampled there) and stops in the order of the chunks; what it cannot start is reported
// on the strand once; a window of the run before a new start is dropped.
TEST(SessionSoundGate, OnAnAnalysisStrandTheClassifierWorksThereInOrder)
{
    GateRig rig(true, true);
    rig.tone(0.5);
    rig.gate->feed(AudioChunk{std::vector<std::int16_t>(800, -16384), 8000, 0.6});
    ASSERT_EQ(rig.made, 1);
    EXPECT_TRUE(rig.classifier->resets.empty()) << "nothing of the classifier's work on the engine strand";
    EXPECT_TRUE(rig.classifier->fed.empty());
    EXPECT_EQ(rig.analysing.size(), 3u);
    rig.analysis();
    EXPECT_EQ(rig.classifier->resets, std::vector<double>{0.5});
    EXPECT_EQ(rig.classifier->fed,
              (std::vector<std::vector<float>>{std::vector<float>(1600, 0.25f), std::vector<float>(1600, -0.5f)}));

    rig.classifier->window(speech(0.5));
    rig.gate->newRun(false);
    rig.tone(2.0);
    rig.analysis();
    rig.classifier->window(speech(2.0));
    rig.strand();
    ASSERT_EQ(rig.host.heard.size(), 1u) << "the first run's window came after the new start";
    EXPECT_EQ(rig.host.heard[0].start, 2.0);
    EXPECT_EQ(rig.gate->soundClass(), "speech");

    rig.gate->stop();
    EXPECT_EQ(rig.classifier->stops, 0);
    rig.analysis();
    EXPECT_EQ(rig.classifier->stops, 1);

    GateRig failing(true, true);
    failing.failure = "Tonerkenner nicht verfügbar: kein Modell";
    failing.tone(0);
    failing.analysis();
    EXPECT_TRUE(failing.host.log.empty()) << "reported on the engine strand";
    EXPECT_TRUE(failing.gate->state().analyzing);
    failing.tone(0.1);
    failing.strand();
    EXPECT_FALSE(failing.gate->state().analyzing);
    failing.tone(0.2);
    EXPECT_EQ(failing.analysing.size(), 1u) << "the chunk of 0.1 s is still handed over, the next is not";
    ASSERT_EQ(failing.host.log.size(), 1u);
    EXPECT_EQ(failing.host.log[0].message, *failing.failure);
    EXPECT_EQ(failing.host.log[0].level, LogLevel::warning);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
