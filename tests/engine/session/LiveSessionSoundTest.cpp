#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/control/SettingsController.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/sound_gate/SoundGateAnalysis.hpp"
#include "platform/sound/SoundClassifier.hpp"
#include "server/control/SessionControlTarget.hpp"
#include "support/SoundFixtures.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

// Takes every start and keeps what the session asks of it.
class WatchedClassifier final : public SoundClassifier {
public:
    using SoundClassifier::SoundClassifier;
    void reset(double base) override { resets.push_back(base); }
    void feed(std::span<const float> samples) override { fed.emplace_back(samples.begin(), samples.end()); }
    void stop() override { ++stops; }
    std::optional<std::string> failed() const override { return std::nullopt; }

    std::vector<double> resets;
    std::vector<std::vector<float>> fed;
    int stops = 0;
};

// Cannot start, and says why, as a platform without a classifier would.
class FailingClassifier final : public SoundClassifier {
public:
    using SoundClassifier::SoundClassifier;
    void reset(double) override { reason = unavailableText; }
    void feed(std::span<const float>) override { ++fed; }
    void stop() override {}
    std::optional<std::string> failed() const override { return reason; }

    std::optional<std::string> reason;
    int fed = 0;
};

// Turns to the song scene on the first singing window it may turn on.
class WindowAnalysis final : public SpeakerAnalysis {
public:
    std::string description() const override { return "Sprechererkennung"; }
    void feedAudio(const AudioChunk&) override {}
    void resetForRun(bool) override {}
    void resetForService() override {}
    void addSoundWindow(const SoundGateWindow& window, bool mayTurnToSong) override
    {
        windows.emplace_back(window, mayTurnToSong);
        if (mayTurnToSong && window.isSinging()) singing = true;
    }
    void resetSoundGate() override { ++gateResets; }
    GateDecision decide(double, double, std::string_view, Strictness, const SourceLanguage&) override { return {}; }
    bool visitorSinging() const override { return singing; }
    void clearVisitorSinging() override { singing = false; }
    void checkText(const Sentence&) override {}

    std::vector<std::pair<SoundGateWindow, bool>> windows;
    bool singing = false;
    int gateResets = 0;
};

struct SoundService : IdleService {
    std::shared_ptr<WatchedClassifier> classifier;
    SoundClassifier::WindowHandler onWindow;
    int made = 0;
    // begin() gives the session a classifier that cannot start.
    bool failing = false;

    // With `watched`, the session gets a classifier that starts and records; else the platform's.
    void begin(const std::string& settings, bool watched)
    {
        start(settings, 0, [&](LiveSessionConfig& c) {
            if (failing) {
                c.soundClassifier = [this](SoundClassifier::WindowHandler handler) -> std::shared_ptr<SoundClassifier> {
                    ++made;
                    return std::make_shared<FailingClassifier>(std::move(handler));
                };
                return;
            }
            if (!watched) return;
            c.soundClassifier = [this](SoundClassifier::WindowHandler handler) {
                ++made;
                onWindow = handler;
                classifier = std::make_shared<WatchedClassifier>(std::move(handler));
                return classifier;
            };
        });
    }
    // 16 kHz samples from `at` on, in chunks of 0.1 s as an input delivers them; returns the
    // time after the last.
    double pushSamples(const std::vector<float>& samples, double at)
    {
        for (std::size_t i = 0; i < samples.size(); i += 1600) {
            std::vector<std::int16_t> pcm;
            for (std::size_t j = i; j < std::min(i + 1600, samples.size()); ++j)
                pcm.push_back(static_cast<std::int16_t>(std::clamp(samples[j], -1.0f, 1.0f) * 32767));
            const double duration = static_cast<double>(pcm.size()) / 16000;
            push(AudioChunk{std::move(pcm), 16000, at});
            at += duration;
        }
        return at;
    }
    // Waits until the classifier's windows up to `end` (session time) reached the gate.
    bool windowsUntil(double end)
    {
        return runUntil([&] {
            auto gate = std::dynamic_pointer_cast<SoundGateAnalysis>(probe().soundGate().analysis());
            return gate && !gate->gate().windows.empty() &&
                   gate->gate().windows.back().start + SoundGate::windowSeconds >= end - SoundGate::windowSeconds;
        });
    }
    // Waits until every whole window of the audio pushed up to `end` reached the gate: the
    // classifier works beside the strand, so its last window may come after the pushes.
    bool everyWindowUntil(double end)
    {
        return runUntil([&] {
            auto gate = std::dynamic_pointer_cast<SoundGateAnalysis>(probe().soundGate().analysis());
            return gate && !gate->gate().windows.empty() &&
                   gate->gate().windows.back().start + SoundGate::windowSeconds > end - SoundGate::windowSeconds;
        });
    }
    // Pushes one chunk into the running service and waits until the session took it.
    void push(AudioChunk chunk)
    {
        ASSERT_TRUE(runUntil([&] { return source->current.has_value(); }));
        const auto before = probe().pipeline().chunksThisRun;
        source->push(std::move(chunk));
        ASSERT_TRUE(runUntil([&] { return probe().pipeline().chunksThisRun == before + 1; }));
    }
    void pushTone(double at) { push(AudioChunk{std::vector<std::int16_t>(1600, 8192), 16000, at}); }
    void setGate(bool on)
    {
        const std::string json = std::string(R"({"regie": {"soundGate": )") + (on ? "true" : "false") + "}}";
        await([&]() -> boost::asio::awaitable<void> {
            co_await session->roles().get<SettingsController>()->updateSettings(json);
        });
    }
    int failureWarnings() const
    {
        int n = 0;
        for (const auto& line : session->service().log)
            if (line.level == LogLevel::warning && line.message == SoundClassifier::unavailableText) ++n;
        return n;
    }
};

TEST(LiveSessionSound, AClassifierThatCannotStartSaysWhyOnceAService)
{
    SoundService s;
    s.failing = true;
    s.begin(R"({"soundGate": true})", false);
    for (int i = 0; i < 3; ++i) s.pushTone(0.5 + 0.1 * i);
    ASSERT_NE(s.probe().soundGate().state().classifier, nullptr);
    EXPECT_EQ(s.probe().soundGate().state().classifierBase, 0.5);
    EXPECT_FALSE(s.probe().soundGate().state().analyzing);
    EXPECT_EQ(s.failureWarnings(), 1);

    // A new run and a switched gate start the classifier again, without a second warning.
    s.await([&] { return s.probe().restartPipeline(0); });
    s.pushTone(0);
    s.setGate(false);
    s.setGate(true);
    s.pushTone(0.1);
    EXPECT_EQ(s.failureWarnings(), 1);

    s.await([&] { return s.session->stop(); });
    s.goLive();
    s.pushTone(0);
    EXPECT_EQ(s.failureWarnings(), 2) << "once per service";
}

TEST(LiveSessionSound, ThePlatformClassifierRunsAndItsClassReachesTheStatus)
{
    SoundService s;
    s.begin(R"({"soundGate": true})", false);
    s.onSession([&] { EXPECT_EQ(s.probe().voiceDirectorStatus().sound, ""); });
    const double end = s.pushSamples(test::soundFixture("speech-test-0-145"), 0);
    ASSERT_NE(s.probe().soundGate().state().classifier, nullptr);
    EXPECT_TRUE(s.probe().soundGate().state().analyzing);
    EXPECT_EQ(s.failureWarnings(), 0);
    for (const auto& line : s.session->service().log)
        EXPECT_EQ(line.message.find("nicht verfügbar"), std::string::npos);
    ASSERT_TRUE(s.windowsUntil(end));
    s.onSession([&] { EXPECT_EQ(s.probe().voiceDirectorStatus().sound, "speech"); });
    s.setGate(false);
    s.onSession([&] { EXPECT_EQ(s.probe().voiceDirectorStatus().sound, "off"); });
}

// The nice value of the process' thread named `name`; none without such a thread.
std::optional<int> threadNice(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string named;
        std::getline(comm, named);
        if (named != name) continue;
        std::ifstream stat(task.path() / "stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // After the name in parentheses: the state is the 3rd field, the nice value the 19th.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && rest >> field; ++i)
            if (i == 19) return std::stoi(field);
    }
    return std::nullopt;
}

// On a core that other work keeps busy, the classifier must not take the recognizer's turn: its
// thread runs below the others.
TEST(LiveSessionSound, ThePlatformClassifierWorksOnANamedThreadBelowTheRecognizer)
{
    SoundService s;
    s.begin(R"({"soundGate": true})", false);
    const double end = s.pushSamples(test::soundFixture("speech-test-0-145"), 0);
    ASSERT_TRUE(s.windowsUntil(end));
    // The session made it on this thread, the strand's.
    const int here = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    EXPECT_EQ(threadNice(soundAnalysisThread), std::min(here + soundAnalysisNice, 19));
}

// Speech, a song, speech again, through the input and the real classifier: the speech is
// translated, the song's sentence held back, and the visitors see the song scene and back.
TEST(LiveSessionSound, ASongBetweenSpeechIsHeldBackAndShownAsTheSongScene)
{
    SoundService s;
    s.begin(R"({"soundGate": true})", false);
    const auto speech = test::soundFixture("speech-test-0-145");
    const auto singing = test::soundFixture("singing-test-0");
    const auto overBand = test::soundFixture("singingmusic-test-0");
    ASSERT_FALSE(speech.empty());
    const auto translated = [&](const std::string& text) {
        for (const auto& t : s.all<PipelineEvent::Translation>())
            if (t.text == FakeTranslator::output(text, t.language)) return true;
        return false;
    };
    const auto scenes = [&] {
        std::vector<Scene> out;
        for (const auto& e : s.all<PipelineEvent::Scene>()) out.push_back(e.value);
        return out;
    };
    const auto before = scenes();

    double t = s.pushSamples(speech, 0);
    t = s.pushSamples(speech, t);
    ASSERT_TRUE(s.everyWindowUntil(t));
    const std::string first = "Liebe Gemeinde, wir hören heute auf das Evangelium.";
    s.commitText(first, 0.3, t - 0.3);
    EXPECT_TRUE(s.runUntil([&] { return translated(first); }));
    EXPECT_EQ(s.session->service().visitorScene, Scene::sermon);

    const double songStart = t;
    t = s.pushSamples(singing, t);
    t = s.pushSamples(overBand, t);
    t = s.pushSamples(singing, t);
    ASSERT_TRUE(s.everyWindowUntil(t));
    EXPECT_EQ(s.session->service().visitorScene, Scene::song);
    auto now = scenes();
    ASSERT_EQ(now.size(), before.size() + 1);
    EXPECT_EQ(now.back(), Scene::song);
    const std::string sung = "Großer Gott, wir loben dich, Herr, wir preisen deine Stärke.";
    s.commitText(sung, songStart + 0.5, t - 0.2);
    EXPECT_EQ(s.probe().commits().gateDropped, 1);
    EXPECT_EQ(s.probe().commits().sentences.size(), 1u) << "the song's sentence is not committed";
    EXPECT_EQ(s.session->service().visitorScene, Scene::song);

    const double speechAgain = t;
    t = s.pushSamples(speech, t);
    t = s.pushSamples(speech, t);
    ASSERT_TRUE(s.everyWindowUntil(t));
    const std::string last = "Nun lasst uns beten.";
    s.commitText(last, speechAgain + 1.6, t - 0.3);
    EXPECT_TRUE(s.runUntil([&] { return translated(last); }));
    EXPECT_FALSE(translated(sung));
    EXPECT_EQ(s.probe().commits().gatePassed, 2);
    EXPECT_EQ(s.session->service().visitorScene, Scene::sermon);
    now = scenes();
    ASSERT_EQ(now.size(), before.size() + 2);
    EXPECT_EQ(now.back(), Scene::sermon);
    s.onSession([&] {
        const auto status = s.probe().voiceDirectorStatus();
        EXPECT_EQ(status.dropped, 1);
        EXPECT_EQ(status.passed, 2);
    });
    // The counts are the service's, as the test translator's count is: the next one starts at 0.
    s.await([&] { return s.session->stop(); });
    s.goLive();
    s.onSession([&] {
        const auto status = s.probe().voiceDirectorStatus();
        EXPECT_EQ(status.dropped, 0);
        EXPECT_EQ(status.passed, 0);
    });
}

TEST(LiveSessionSound, WithTheGateOffNoClassifierIsMade)
{
    SoundService s;
    s.begin(R"({"soundGate": false})", true);
    for (int i = 0; i < 3; ++i) s.pushTone(0.1 * i);
    EXPECT_EQ(s.made, 0);
    EXPECT_EQ(s.probe().soundGate().state().classifier, nullptr);
    EXPECT_EQ(s.failureWarnings(), 0);
    s.await([&] { return s.session->stop(); });
    EXPECT_EQ(s.probe().soundGate().state().classifier, nullptr);
}

TEST(LiveSessionSound, TheFirstChunkSetsTheBaseAndEveryChunkGoesInAt16kHz)
{
    SoundService s;
    s.begin(R"({"soundGate": true})", true);
    s.pushTone(0.5);
    s.push(AudioChunk{std::vector<std::int16_t>(800, -16384), 8000, 0.6});
    ASSERT_EQ(s.made, 1);
    EXPECT_EQ(s.classifier->resets, std::vector<double>{0.5});
    ASSERT_EQ(s.classifier->fed.size(), 2u);
    EXPECT_EQ(s.classifier->fed[0], std::vector<float>(1600, 0.25f));
    EXPECT_EQ(s.classifier->fed[1], std::vector<float>(1600, -0.5f)) << "8 kHz resampled to 16 kHz";
    EXPECT_EQ(s.failureWarnings(), 0);

    // Off: nothing is fed. On again: the next chunk is the new base.
    s.setGate(false);
    EXPECT_FALSE(s.probe().soundGate().state().classifierBase);
    s.pushTone(0.7);
    EXPECT_EQ(s.classifier->fed.size(), 2u);
    s.setGate(true);
    s.pushTone(2.0);
    EXPECT_EQ(s.classifier->resets, (std::vector<double>{0.5, 2.0}));
    EXPECT_EQ(s.classifier->fed.size(), 3u);

    // A new run goes on on the session's time line from where the last chunk ended.
    s.await([&] { return s.probe().restartPipeline(0); });
    s.pushTone(0);
    EXPECT_EQ(s.classifier->resets, (std::vector<double>{0.5, 2.0, 2.1}));

    s.await([&] { return s.session->stop(); });
    EXPECT_EQ(s.classifier->stops, 1);
    EXPECT_FALSE(s.probe().soundGate().state().classifierBase);
    s.goLive();
    s.pushTone(0);
    EXPECT_EQ(s.made, 1) << "kept for the session's life";
    EXPECT_EQ(s.classifier->resets.size(), 4u);
}

TEST(LiveSessionSound, WindowsReachTheSpeakerAnalysisAndMayTurnTheVisitorsToTheSong)
{
    SoundService s;
    auto analysis = std::make_shared<WindowAnalysis>();
    s.begin(R"({"soundGate": true})", true);
    s.onSession([&] { s.probe().soundGate().setAnalysis(analysis); });
    s.pushTone(0);
    ASSERT_TRUE(s.onWindow);
    const auto scenes = s.all<PipelineEvent::Scene>().size();

    // Windows come from the classifier's own thread.
    auto deliver = [&](SoundGateWindow window) {
        const auto before = analysis->windows.size();
        std::thread([&] { s.onWindow(window); }).join();
        ASSERT_TRUE(s.runUntil([&] { return analysis->windows.size() == before + 1; }));
    };
    deliver({0, 0.9, 0.1, 0});
    EXPECT_EQ(s.session->service().visitorScene, Scene::sermon);
    deliver({1.5, 0.1, 0.8, 0.3});
    EXPECT_EQ(s.session->service().visitorScene, Scene::song);
    deliver({3.0, 0.1, 0.9, 0.3});
    const auto events = s.all<PipelineEvent::Scene>();
    ASSERT_EQ(events.size(), scenes + 1) << "the song scene is shown once";
    EXPECT_EQ(events.back().value, Scene::song);

    s.setGate(false);
    EXPECT_EQ(analysis->gateResets, 1);
    deliver({4.5, 0.1, 0.9, 0});
    EXPECT_FALSE(analysis->windows.back().second) << "with the gate off the windows only count";
}

// Six seconds of input with the classifier's windows up to 4.5 s heard as quiet, so a sentence
// ending after 4.5 s lies over the window that has not come yet; `t` is the time fed.
void sixSecondsWithTheLastWindowMissing(SoundService& s, double& t)
{
    s.begin(R"({"soundGate": true})", true);
    t = 0;
    for (int i = 0; i < 60; ++i, t += 0.1) s.pushTone(t);
    ASSERT_TRUE(s.onWindow);
    for (double at = 0; at < 4.4; at += 1.5) s.onWindow({at, 0.05, 0, 0.1});
    ASSERT_TRUE(s.windowsUntil(6.0));
}

// A recognizer may commit a word before the classifier's window under it has come: the sentence
// waits for that window. Applause heard there holds it back (before, it passed for want of
// windows), speech lets it through; a sentence after it waits behind it, in order.
TEST(LiveSessionSound, ASentenceWaitsForTheClassifiersWindowUnderItsEnd)
{
    for (const bool speech : {false, true}) {
        SCOPED_TRACE(speech ? "speech" : "applause");
        SoundService s;
        double t = 0;
        ASSERT_NO_FATAL_FAILURE(sixSecondsWithTheLastWindowMissing(s, t));
        s.commitText("Up.", 4.7, 5.0);
        s.commitText("Und nun?", 5.2, 5.6);
        EXPECT_TRUE(s.probe().commits().sentences.empty());
        EXPECT_EQ(s.probe().commits().gateDropped, 0);

        s.onWindow({4.5, speech ? 0.9 : 0.05, 0, 0.1});
        const auto decided = [&] {
            return s.probe().commits().gateDropped + static_cast<int>(s.probe().commits().sentences.size());
        };
        ASSERT_TRUE(s.runUntil([&] { return decided() == 2; }));
        std::vector<std::string> texts;
        for (const auto& sentence : s.probe().commits().sentences) texts.push_back(sentence.text);
        if (speech)
            EXPECT_EQ(texts, (std::vector<std::string>{"Up.", "Und nun?"}));
        else
            EXPECT_EQ(s.probe().commits().gateDropped, 2) << "both sentences lie over the applause";
    }
}

// A sentence waits no longer than the classifier keeps up: once it has been fed well past the
// sentence without a window there, the sentence is decided on what it heard.
TEST(LiveSessionSound, ASentenceWaitsNoLongerThanTheClassifierKeepsUp)
{
    SoundService s;
    double t = 0;
    ASSERT_NO_FATAL_FAILURE(sixSecondsWithTheLastWindowMissing(s, t));
    s.commitText("Amen.", 4.7, 5.0);
    EXPECT_TRUE(s.probe().commits().sentences.empty());
    for (int i = 0; i < 30; ++i, t += 0.1) s.pushTone(t);
    ASSERT_TRUE(s.runUntil([&] { return s.probe().commits().sentences.size() == 1; }));
    EXPECT_EQ(s.probe().commits().gateDropped, 0);
}

// The desk and the toggles follow the operator's scene, the visitors the song the gate hears:
// RossTalk's "gpi 2" twice, the first time while the gate shows the visitors the song, comes back
// to the sermon, and a scene set by number is what the status reports.
TEST(LiveSessionSound, TheDeskFollowsTheOperatorsSceneAndTheVisitorsTheSong)
{
    SoundService s;
    auto analysis = std::make_shared<WindowAnalysis>();
    s.begin(R"({"soundGate": true})", true);
    s.onSession([&] { s.probe().soundGate().setAnalysis(analysis); });
    s.pushTone(0);
    ASSERT_TRUE(s.onWindow);
    const auto sing = [&](double at) {
        const auto before = analysis->windows.size();
        std::thread([&] { s.onWindow(SoundGateWindow{at, 0.1, 0.9, 0.3}); }).join();
        ASSERT_TRUE(s.runUntil([&] { return analysis->windows.size() == before + 1; }));
    };
    const auto status = [&] {
        SessionInfo info;
        s.onSession([&] { info = s.probe().statusSnapshot(); });
        return info;
    };
    SessionControlTarget desk(s.session->roles());
    const auto send = [&](const char* line) {
        s.await([&]() -> boost::asio::awaitable<void> { co_await desk.execute(ControlCommand::parse(line)); });
    };

    sing(0);
    SessionInfo info = status();
    EXPECT_EQ(info.scene, Scene::sermon);
    EXPECT_EQ(info.visitorScene, Scene::song);

    send("gpi 2");
    EXPECT_EQ(status().scene, Scene::song);
    EXPECT_FALSE(s.probe().translating());
    send("gpi 2");
    info = status();
    EXPECT_EQ(info.scene, Scene::sermon);
    EXPECT_EQ(info.visitorScene, std::nullopt) << "the visitors see the operator's choice";
    EXPECT_TRUE(s.probe().translating());

    send("scene 3");
    EXPECT_EQ(status().scene, Scene::announcement);
    EXPECT_EQ(s.all<PipelineEvent::Scene>().back(), (PipelineEvent::Scene{Scene::announcement, false}));
    // The gate turns the visitors to the song again with its next window that hears singing.
    sing(1.5);
    info = status();
    EXPECT_EQ(info.scene, Scene::announcement);
    EXPECT_EQ(info.visitorScene, Scene::song);
    EXPECT_EQ(s.all<PipelineEvent::Scene>().back(), (PipelineEvent::Scene{Scene::song, true}));
}

// A read English sermon that the classifier hears as speech over music: its sentences are
// all English words, which the lyrics test of a German sermon takes for a song. Heard as
// English, set or recognised, they are translated; a sentence the gate holds back says so.
TEST(LiveSessionSound, AnEnglishSermonOverMusicIsTranslatedAndAHeldBackSentenceIsLogged)
{
    struct Case {
        const char* name;
        std::string settings;
        // Where the automatic detection heard English, in session time.
        std::optional<double> heardEnglishAt;
        bool committed;
    };
    const std::vector<Case> cases = {
        {"German sermon", R"({"soundGate": true, "sourceDefaultsVersion": 1, "sourceLanguage": "de"})", std::nullopt,
         false},
        {"English sermon", R"({"soundGate": true, "sourceDefaultsVersion": 1, "sourceLanguage": "en"})", std::nullopt,
         true},
        {"automatic, heard English", R"({"soundGate": true, "sourceDefaultsVersion": 1, "sourceLanguageAuto": true})",
         0.5, true},
        {"automatic, English heard after it",
         R"({"soundGate": true, "sourceDefaultsVersion": 1, "sourceLanguageAuto": true})", 20.0, false},
    };
    const std::string text = "For the kingdom of heaven is like unto a man that is an householder.";
    const std::string held = "Rede/Gesang-Erkennung hält Satz zurück (englischer Liedtext über Musik): „" + text + "“";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundService s;
        s.begin(c.settings, true);
        s.onSession([&] {
            auto gate = std::dynamic_pointer_cast<SoundGateAnalysis>(s.probe().soundGate().analysis());
            ASSERT_NE(gate, nullptr);
            // Speech over music, as the classifier heard the LibriVox recordings.
            for (int i = 0; i < 8; ++i) gate->addSoundWindow({i * SoundGate::windowSeconds, 0.8, 0.1, 0.7}, true);
            ASSERT_EQ(gate->soundClass(), "speechmusic");
            if (c.heardEnglishAt) s.probe().noteSourceChange(SourceLanguage::en(), *c.heardEnglishAt);
        });
        s.commitText(text, 1.0, 9.0);
        EXPECT_EQ(s.probe().commits().sentences.size(), c.committed ? 1u : 0u);
        EXPECT_EQ(s.probe().commits().gateDropped, c.committed ? 0 : 1);
        const auto lines = s.logMessages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), held), c.committed ? 0 : 1);
        s.onSession([&] {
            const auto status = s.probe().voiceDirectorStatus();
            EXPECT_EQ(status.dropped, c.committed ? 0 : 1);
            EXPECT_EQ(status.passed, c.committed ? 1 : 0);
        });
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
