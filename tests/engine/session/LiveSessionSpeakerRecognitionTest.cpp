// The session's live speaker recognition: the window and its checks, the switch of the voice
// context, and the stamps of the sentences; end to end, a hand-over from a preacher to a guest
// and back, spoken by espeak-ng (tests/tools/make-speaker-handover.sh).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/control/SpeakerController.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/voice/VoiceDirector.hpp"
#include "fakes/WAVFile.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;
namespace fs = std::filesystem;

struct RecognitionService : IdleService {
    // The buzzes that stand in for voices here are music to the sound gate, which would keep
    // the recognition from listening: the gate is off unless a test names it.
    void begin(const std::string& settings = R"({"soundGate": false})")
    {
        start(settings, 0, [](LiveSessionConfig& c) {
            c.voiceDirector.emplace();
            c.voiceDirector->elevenKey = [] { return std::optional<std::string>(); };
            c.monitorResources = false;
        });
    }
    JSON call(std::function<LiveSession::Task<std::string>()> op)
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> { reply = co_await op(); });
        return JSON::parse(reply);
    }
    std::string card(const std::string& name, const std::string& gender)
    {
        auto doc = call([&] {
            return session->roles().get<SpeakerController>()->saveSpeaker(
                JSON{{"name", name}, {"gender", gender}}.dump());
        });
        return doc["profiles"].back()["id"];
    }
    void enrolled(const std::string& id, std::vector<float> embedding)
    {
        onSession([&] { probe().speakerStore()->setEmbedding(id, std::move(embedding), 30, "datei", 0); });
    }
    SpeakerRuntime& runtime() const { return probe().speakerRuntime(); }
    // 20 ms chunks of 48 kHz input through the audio pump, each waited for, and each check that
    // starts waited for too.
    void play(const std::vector<std::int16_t>& samples16k, double from, double rate = 16000)
    {
        const auto step = static_cast<std::size_t>(rate * 0.02);
        for (std::size_t at = 0; at + step <= samples16k.size(); at += step) {
            const double t = from + static_cast<double>(at) / rate;
            source->push(AudioChunk{{samples16k.begin() + static_cast<std::ptrdiff_t>(at),
                                     samples16k.begin() + static_cast<std::ptrdiff_t>(at + step)},
                                    rate,
                                    t});
            const double end = t + 0.02;
            EXPECT_TRUE(runUntil([&] {
                bool done = false;
                onSession([&] { done = probe().pipeline().lastChunkAudioEnd >= end - 1e-9 && !runtime().busy; });
                return done;
            }));
        }
    }
};

// A voiced buzz at `hz`, `seconds` long, at 16 kHz.
std::vector<std::int16_t> buzz(double hz, double seconds, double level = 0.3)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / 16000;
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
        out[i] = static_cast<std::int16_t>(std::lround(level * v / 2 * 32767));
    }
    return out;
}

TEST(LiveSessionSpeakerRecognition, TheFirstCheckComesAfterThreeSecondsAndQuietWindowsAreSkipped)
{
    RecognitionService s;
    s.begin();
    s.play(std::vector<std::int16_t>(16000 * 4, 0), 0);
    s.onSession([&] {
        EXPECT_FALSE(s.runtime().heardGender()) << "quiet: no check";
        EXPECT_EQ(s.runtime().ring.size(), SpeakerRuntime::windowSamples);
    });
    s.play(buzz(120, 0.9), 4);
    s.onSession([&] { EXPECT_FALSE(s.runtime().heardGender()) << "no second of new audio yet"; });
    s.play(buzz(120, 2.0), 4.9);
    s.onSession([&] { EXPECT_EQ(s.runtime().heardGender(), "male"); });
    // The state stays a man's voice, so the log says nothing; a woman's voice is logged.
    s.play(buzz(190, 6.0), 6.9);
    EXPECT_TRUE(s.logged("Stimme: Kein Redner erkannt · weiblich erkannt (erkannt)"));
    s.onSession([&] { EXPECT_EQ(s.runtime().heardGender(), "female"); });
}

TEST(LiveSessionSpeakerRecognition, OneCheckAtATimeWhileTheSecondsKeepCounting)
{
    RecognitionService s;
    s.begin();
    s.play(buzz(120, 3.0), 0);
    s.onSession([&] {
        auto& r = s.runtime();
        ASSERT_TRUE(r.ring.full());
        // A check in flight: due checks are skipped, the counter goes on.
        r.busy = true;
        const auto before = r.sinceCheck;
        for (int i = 0; i < 100; ++i) s.probe().feedSpeakerAudio(AudioChunk{buzz(120, 0.02), 16000, 3.0 + i * 0.02});
        EXPECT_EQ(r.sinceCheck, before + 100 * 320);
        EXPECT_EQ(r.ring.size(), SpeakerRuntime::windowSamples);
        // Its answer in, the next chunk starts the next check at once.
        r.busy = false;
        s.probe().feedSpeakerAudio(AudioChunk{buzz(120, 0.02), 16000, 5.0});
        EXPECT_TRUE(r.busy);
        EXPECT_EQ(r.sinceCheck, 0);
    });
}

TEST(LiveSessionSpeakerRecognition, ThreeHoursOfHandOversKeepEveryListBounded)
{
    RecognitionService s;
    s.begin();
    const auto anna = s.card("Anna", "female");
    const auto ben = s.card("Ben", "male");
    s.enrolled(anna, {1, 0, 0});
    s.enrolled(ben, {0, 1, 0});
    // One check a second for three hours; the speaker changes every half minute.
    s.onSession([&] {
        auto& r = s.runtime();
        for (int t = 0; t < 3 * 3600; ++t) {
            const bool annaSpeaks = (t / 30) % 2 == 0;
            r.busy = true;
            s.probe().speakerRecognition().apply(
                SpeakerCheck{r.generation,
                             true,
                             {{anna, annaSpeaks ? 0.9f : 0.1f}, {ben, annaSpeaks ? 0.1f : 0.9f}},
                             annaSpeaks ? 210.0 : 110.0,
                             t - 1.0,
                             static_cast<double>(t)});
            s.probe().stampSpeaker(t, static_cast<double>(t));
        }
        EXPECT_EQ(r.voiceTimeline.size(), VoiceTimeline<VoiceDirector::Stamp>::limit);
        EXPECT_EQ(r.scores.size(), 2u);
        EXPECT_EQ(r.pauses.held(), 0u);
    });
    EXPECT_LE(s.session->service().log.size(), 200u);
}

TEST(LiveSessionSpeakerRecognition, WhileAnEnrolmentRunsNothingIsFed)
{
    RecognitionService s;
    s.begin();
    s.onSession([&] {
        const auto& state = s.probe().speakerState();
        const_cast<std::remove_cvref_t<decltype(state)>&>(state).enrolling = true;
        s.probe().feedSpeakerAudio(AudioChunk{buzz(120, 1.0), 16000, 0});
        EXPECT_EQ(s.runtime().ring.size(), 0u);
        EXPECT_EQ(s.runtime().pauses.held(), 0u);
    });
}

TEST(LiveSessionSpeakerRecognition, ACheckNamesTheCardAndADeletedCardLeavesNothingBehind)
{
    RecognitionService s;
    s.begin();
    const auto anna = s.card("Anna", "female");
    const auto ben = s.card("Ben", "male");
    s.enrolled(anna, {1, 0, 0});
    s.enrolled(ben, {0, 1, 0});
    auto check = [&](std::map<std::string, float> scores, double time) {
        s.onSession([&] {
            auto& r = s.runtime();
            r.busy = true;
            s.probe().speakerRecognition().apply(
                SpeakerCheck{r.generation, true, std::move(scores), 200.0, time - 1, time});
            EXPECT_FALSE(r.busy);
        });
    };
    check({{anna, 0.9f}, {ben, 0.1f}}, 10);
    check({{anna, 0.9f}, {ben, 0.1f}}, 11);
    EXPECT_TRUE(s.logged("Stimme: ✓ Redner erkannt: „Anna“ (erkannt)"));
    s.onSession([&] {
        const auto status = s.probe().speakerStatus();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->currentName, "Anna");
        // Rounded to two decimals in single precision, as the status always showed them.
        EXPECT_FLOAT_EQ(static_cast<float>(status->scores.at(anna)), 0.9f);
        EXPECT_FLOAT_EQ(static_cast<float>(status->scores.at(ben)), 0.1f);
        EXPECT_TRUE(status->detecting);
    });
    s.call([&] { return s.session->roles().get<SpeakerController>()->deleteSpeaker(anna); });
    s.onSession([&] {
        EXPECT_FALSE(s.runtime().decider.current());
        EXPECT_FALSE(s.runtime().scores.contains(anna));
        const auto status = s.probe().speakerStatus();
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->currentID);
        EXPECT_EQ(s.probe().voices().director->currentContext().speakerName, "");
    });
    // A check that began before the deletion still scores the card; it gets no vote.
    check({{anna, 0.9f}, {ben, 0.1f}}, 12);
    check({{anna, 0.9f}, {ben, 0.1f}}, 13);
    s.onSession([&] {
        EXPECT_FALSE(s.runtime().decider.current());
        EXPECT_EQ(s.runtime().decider.evidence(), 0);
        EXPECT_FALSE(s.runtime().scores.contains(anna));
    });
}

TEST(LiveSessionSpeakerRecognition, ASentenceTakesTheSpeakerWhoWasSpeakingWhenItBegan)
{
    RecognitionService s;
    s.begin();
    const auto guest = s.card("Gast", "female");
    s.onSession([&] {
        auto& r = s.runtime();
        r.voiceTimeline.clear();
        r.voiceTimeline.insert(-INFINITY, VoiceDirector::Stamp(*r.lastContext));
    });
    // Switched by hand before any audio: at audio time 0.
    s.call([&] { return s.session->roles().get<SpeakerController>()->setSpeakerMode(guest); });
    s.onSession([&] {
        s.probe().stampSpeaker(1, -1.0);
        s.probe().stampSpeaker(2, -2.0);
        s.probe().stampSpeaker(3, std::nullopt);
        auto director = s.probe().voices().director;
        EXPECT_EQ(director->stampOf(1)->speakerName, "Gast");
        EXPECT_EQ(director->stampOf(2)->speakerName, "");
        EXPECT_FALSE(director->stampOf(3));
        // The same situation again changes nothing and logs nothing.
        const auto entries = s.runtime().voiceTimeline.size();
        s.probe().updateVoiceContext("von Hand", 20.0);
        EXPECT_EQ(s.runtime().voiceTimeline.size(), entries);
    });
    int logged = 0;
    for (const auto& m : s.logMessages()) logged += m == "Stimme: Von Hand: „Gast“ (von Hand)" ? 1 : 0;
    EXPECT_EQ(logged, 1);
}

// The samples of a 16-bit mono WAV as sox writes it.
std::vector<std::int16_t> readPCM(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            std::vector<std::int16_t> out(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(out.data(), bytes.data() + at + 8, out.size() * 2);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The fixture script of the source tree, found upwards from the test program (which lives in
// the build folder inside it).
fs::path handoverScript()
{
    std::error_code ignored;
    for (auto at = fs::read_symlink("/proc/self/exe", ignored).parent_path(); !at.empty() && at != at.root_path();
         at = at.parent_path())
        if (fs::exists(at / "tests/tools/make-speaker-handover.sh")) return at / "tests/tools/make-speaker-handover.sh";
    return {};
}

TEST(LiveSessionSpeakerRecognition, AHandOverFromThePreacherToAGuestAndBack)
{
    if (std::system("command -v espeak-ng >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "espeak-ng oder sox fehlt";
    RecognitionService s;
    const fs::path made = s.dir / "handover";
    const auto script = handoverScript();
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(std::system(("'" + script.string() + "' '" + made.string() + "'").c_str()), 0);
    s.begin(R"({"sourceLanguage":"en"})");
    const auto pastor = s.card("Pastor Weber", "male");
    const auto guest = s.card("Gastrednerin", "female");
    for (const auto& [id, file] : {std::pair{pastor, "preacher-sample.wav"}, std::pair{guest, "guest-sample.wav"}}) {
        const auto doc = s.call([&] {
            return s.session->roles().get<SpeakerController>()->enrollSpeaker(id, test::readText(made / file), "wav");
        });
        ASSERT_TRUE(doc["profiles"].is_array());
    }

    struct Line {
        double start = 0, end = 0;
        std::string speaker, text;
    };
    std::vector<Line> lines;
    std::istringstream tsv(test::readText(made / "handover.tsv"));
    for (std::string row; std::getline(tsv, row);) {
        Line l;
        std::istringstream cells(row);
        std::string start, end;
        std::getline(cells, start, '\t');
        std::getline(cells, end, '\t');
        std::getline(cells, l.speaker, '\t');
        std::getline(cells, l.text);
        l.start = std::stod(start);
        l.end = std::stod(end);
        lines.push_back(l);
    }
    const auto audio = readPCM(made / "handover.wav");
    ASSERT_GT(audio.size(), 16000u * 40);

    // The audio up to each sentence's end, then the sentence as the recognizer would commit it.
    std::size_t played = 0;
    std::vector<std::int64_t> seqs;
    for (const auto& line : lines) {
        const auto until = std::min(audio.size(), static_cast<std::size_t>(line.end * 16000) / 320 * 320);
        s.play(
            {audio.begin() + static_cast<std::ptrdiff_t>(played), audio.begin() + static_cast<std::ptrdiff_t>(until)},
            static_cast<double>(played) / 16000);
        played = until;
        s.commitText(line.text, line.start, line.end);
        s.onSession([&] { seqs.push_back(s.probe().commits().sentences.back().seq); });
    }
    s.play({audio.begin() + static_cast<std::ptrdiff_t>(played), audio.end()}, static_cast<double>(played) / 16000);

    EXPECT_TRUE(s.logged("Stimme: ✓ Redner erkannt: „Pastor Weber“ (erkannt)"));
    EXPECT_TRUE(s.logged("Stimme: ✓ Redner erkannt: „Gastrednerin“ (erkannt)"));
    auto director = s.probe().voices().director;
    ASSERT_TRUE(director);
    // Each sentence is spoken as the speaker who began it; the first one after a hand-over may
    // still carry the one before, since a switch needs two clear checks.
    std::string previous;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto stamp = director->stampOf(seqs[i]);
        ASSERT_TRUE(stamp) << lines[i].text;
        const std::string expected = lines[i].speaker == "guest" ? "Gastrednerin" : "Pastor Weber";
        const bool firstAfterHandOver = i > 0 && lines[i - 1].speaker != lines[i].speaker;
        if (stamp->speakerName != expected) {
            EXPECT_TRUE(firstAfterHandOver || (i == 0 && stamp->speakerName.empty()))
                << i << " " << lines[i].text << ": " << stamp->speakerName;
        }
    }
    // The voice follows: a man's on-device voice for the preacher, a woman's for the guest.
    std::deque<VoiceTimeline<VoiceDirector::Stamp>::Entry> timeline;
    s.onSession([&] {
        timeline = s.runtime().voiceTimeline.entries();
        const auto status = s.probe().speakerStatus();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->currentName, "Pastor Weber");
        EXPECT_EQ(s.probe().voiceDirectorStatus().detected, "✓ Redner erkannt: Pastor Weber");
    });
    std::vector<std::string> voices;
    for (const auto& entry : timeline) {
        auto context = director->currentContext();
        context.state = entry.stamp.state;
        context.speakerName = entry.stamp.speakerName;
        context.cloneID = entry.stamp.cloneID;
        context.speakerGender = entry.stamp.speakerGender;
        const auto voice = director->choice("fr", context).value;
        if (voices.empty() || voices.back() != voice) voices.push_back(voice);
    }
    EXPECT_EQ(voices, (std::vector<std::string>{"M4", "F5", "M4"}));
    // How long after each hand-over (the first sentence of the new speaker) the voice followed.
    for (const auto& entry : timeline)
        std::cout << "Wechsel bei " << entry.at << " s: " << entry.stamp.speakerName << "\n";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
