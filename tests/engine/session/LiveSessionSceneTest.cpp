/*
 * Takes a live session through scene changes and source language switches and checks the log, the
 * emitted events, the service state and whether the source was started again. Calls on the session
 * are awaited through IdleService, while probe() gives access to inner state such as the segmenter
 * and the commits. The language switches are table driven: a SourceCase row sets up a mode, makes
 * one call and lists its expected effects, measured against totals taken just before the call.
 */
#include <gtest/gtest.h>

#include "engine/FakeRecorder.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

int count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(LiveSessionScene, ASongDropsTheOpenSentenceAndStopsTranslating)
{
    IdleService s;
    auto recorder = std::make_shared<test::FakeRecorder>();
    s.start("", 0, [&](LiveSessionConfig& c) { c.recordingOverride = true; });
    s.onSession([&] {
        // Has to be in place before setRecording(true), so that the recorder made there is the
        // fake whose scenes are counted below.
        s.probe().extensions().makeRecorder = [recorder](const std::filesystem::path&, double) { return recorder; };
    });
    s.await([&] { return s.session->setRecording(true); });
    // Leaves an uncommitted sentence in the segmenter; without it the empty open text checked
    // below would prove nothing about the song scene.
    s.await([&] {
        return s.probe().handleRecognition(RecognitionEvent::partial("Und nun singen wir", 1),
                                           s.probe().pipeline().generation);
    });
    s.await([&] { return s.session->setScene(Scene::song); });
    EXPECT_FALSE(s.probe().translating());
    EXPECT_EQ(s.probe().pipeline().segmenter->openText(""), "");
    EXPECT_TRUE(s.logged("Szene lied (manuell)"));
    EXPECT_EQ(s.all<PipelineEvent::Scene>().back().value, Scene::song);
    // The same scene again still logs, emits and tells the recorder.
    const auto scenes = s.all<PipelineEvent::Scene>().size();
    // The log and recorder totals are 2 because both song calls count; the events are compared
    // with the total taken just before, so earlier scene events do not matter.
    s.await([&] { return s.session->setScene(Scene::song); });
    EXPECT_EQ(count(s.logMessages(), "Szene lied (manuell)"), 2);
    EXPECT_EQ(s.all<PipelineEvent::Scene>().size(), scenes + 1);
    EXPECT_EQ(std::count(recorder->scenes.begin(), recorder->scenes.end(), Scene::song), 2);
    EXPECT_EQ(s.session->service().sceneSource, "manual");
}

// Choosing a preaching scene must not lift the pause: translating stays false until resume(),
// which then takes it up without another setScene() call.
TEST(LiveSessionScene, APreachingSceneWhilePausedWaitsForResume)
{
    IdleService s;
    s.start("");
    s.await([&] { return s.session->pause(); });
    s.await([&] { return s.session->setScene(Scene::prayer); });
    EXPECT_FALSE(s.probe().translating());
    s.await([&] { return s.session->resume(); });
    EXPECT_TRUE(s.probe().translating());
}

// The setting and the lock are separate. With automatic detection on, switching it off keeps
// settingAfter true and sets lockedAfter; choosing uk, which the detection does not cover, turns
// the setting itself off and sets no lock.
struct SourceCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores.
    const char* name;
    bool settingAuto;
    bool locked; // locked by hand before the call
    std::string sourceBefore;
    // The call: a language for setSourceLanguage, "auto-on"/"auto-off" for setSourceAuto.
    std::string call;
    bool settingAfter;
    bool lockedAfter;
    std::string sourceAfter;
    std::vector<bool> sourceAutoEvents;
    std::vector<std::string> lines;
    // A row can change state without a restart: automatic off on an already fixed de sets the lock
    // and logs a line, but the source is not started again.
    bool restarts;
};

class LiveSessionSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(LiveSessionSource, ModesAndTheirRestarts)
{
    const auto& c = GetParam();
    IdleService s;
    s.start(std::string(R"({"sourceDefaultsVersion": 1, "sourceLanguageAuto": )") + (c.settingAuto ? "true" : "false") +
            R"(, "sourceLanguage": ")" + c.sourceBefore + R"("})");
    // Done before the totals below are taken, so the lock's own line, event and restart are not
    // put down to the call under test.
    if (c.locked) s.await([&] { return s.session->setSourceAuto(false); });
    const auto logBefore = s.session->service().log.size();
    const auto eventsBefore = s.all<PipelineEvent::SourceAuto>().size();
    const int startsBefore = s.source->starts;

    // Any other text must be a code that fromRawValue() knows, because its optional result is
    // dereferenced directly.
    if (c.call == "auto-on" || c.call == "auto-off")
        s.await([&] { return s.session->setSourceAuto(c.call == "auto-on"); });
    else
        s.await([&] { return s.session->setSourceLanguage(*SourceLanguage::fromRawValue(c.call)); });
    s.runFor(std::chrono::milliseconds(5));

    EXPECT_EQ(s.session->settings().sourceLanguageAuto, c.settingAfter);
    EXPECT_EQ(s.session->service().sourceLocked, c.lockedAfter);
    EXPECT_EQ(s.session->service().source.rawValue, c.sourceAfter);
    std::vector<bool> autoEvents;
    auto all = s.all<PipelineEvent::SourceAuto>();
    for (auto i = eventsBefore; i < all.size(); ++i) autoEvents.push_back(all[i].value);
    EXPECT_EQ(autoEvents, c.sourceAutoEvents);
    std::vector<std::string> lines;
    const auto& log = s.session->service().log;
    // Lines beginning with "Pipeline:" are left out, so the rows need not list them; a "Pipeline
    // neu gestartet" line would be kept, as the colon is part of the prefix.
    for (auto i = logBefore; i < log.size(); ++i)
        if (log[i].message.rfind("Pipeline:", 0) != 0) lines.push_back(log[i].message);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(s.source->starts > startsBefore, c.restarts);
    // The language is stored even when it is merely locked in automatic mode: the call en on a de
    // session leaves en here with the automatic setting still on.
    EXPECT_EQ(s.session->settings().sourceLanguage, c.sourceAfter);
}

const char* restartLine = "Erkennung mit neuer Quellsprache neu gestartet (Replay beginnt von vorn)";

// One case a row: the formatter would give every value a line of its own.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, LiveSessionSource,
    ::testing::Values(
        SourceCase{"AutomaticToOtherLanguageIsFixed", true, false, "de", "uk", false, false, "uk", {false},
                   {"Quellsprache uk", restartLine}, true},
        SourceCase{"AutomaticToSameLanguageLocks", true, false, "en", "en", true, true, "en", {false},
                   {"Quellsprache auf en gesperrt", restartLine}, true},
        SourceCase{"AutomaticToGermanOrEnglishLocks", true, false, "de", "en", true, true, "en", {false},
                   {"Quellsprache auf en gesperrt", restartLine}, true},
        SourceCase{"AutomaticSwitchedOffLocks", true, false, "de", "auto-off", true, true, "de", {false},
                   {"Quellsprache auf de gesperrt", "Erkennung mit einem Erkenner neu gestartet"}, true},
        SourceCase{"LockedBackToAutomatic", true, true, "de", "auto-on", true, false, "de", {true},
                   {"Quellsprache automatisch", "Erkennung mit zwei Erkennern neu gestartet"}, true},
        SourceCase{"FixedToAutomaticSwitchesTheSettingOn", false, false, "en", "auto-on", true, false, "en", {true},
                   {"Quellsprache automatisch (Einstellung eingeschaltet)"}, true},
        SourceCase{"FixedAutomaticOffOnlyLocks", false, false, "de", "auto-off", false, true, "de", {false},
                   {"Quellsprache auf de gesperrt"}, false},
        SourceCase{"FixedSameLanguageDoesNothing", false, false, "de", "de", false, false, "de", {}, {}, false},
        SourceCase{"AutomaticOnlyForGermanAndEnglish", false, false, "fr", "auto-on", false, false, "fr", {},
                   {"Automatik der Quellsprache gibt es nur für Deutsch/Englisch (Predigtsprache fr)"}, false},
        SourceCase{"AutomaticTwiceOffDoesNothing", true, true, "de", "auto-off", true, true, "de", {}, {}, false}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(LiveSessionSourceDetection, TheCurrentLanguageIsRecordedButFlushesNothing)
{
    IdleService s;
    s.start("");
    s.await([&] {
        return s.probe().handleRecognition(RecognitionEvent::partial("Offener Satz", 1),
                                           s.probe().pipeline().generation);
    });
    // de is already the current language, so the open sentence stays open; the switch to en below
    // ends and commits it, giving exactly one sentence.
    s.await([&] { return s.probe().sourceDetected(SourceLanguage::de()); });
    EXPECT_TRUE(s.probe().commits().sentences.empty());
    s.await([&] { return s.probe().sourceDetected(SourceLanguage::en()); });
    EXPECT_EQ(s.session->service().source, SourceLanguage::en());
    EXPECT_EQ(s.probe().commits().sentences.size(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
