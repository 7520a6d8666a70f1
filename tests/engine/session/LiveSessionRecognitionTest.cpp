#include <tuple>

#include <gtest/gtest.h>

#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::SessionRig;

using Cut = std::tuple<std::string, double, double>;

// Eight utterances of sixteen words over eight seconds each, without punctuation, two seconds
// apart: each is one sentence, cut by the pause after it, never by the twelve-second limit.
ScriptedTranscript unpunctuatedSermon()
{
    static const char* words[] = {"wir", "danken", "dir",  "guter", "Gott",  "für",  "diesen",     "Morgen",
                                  "und", "für",    "alle", "die",   "heute", "hier", "versammelt", "sind"};
    ScriptedTranscript transcript;
    double t = 1;
    for (int u = 0; u < 8; ++u) {
        std::string text;
        for (const char* w : words) text += (text.empty() ? "" : " ") + std::string(w);
        text += " " + std::to_string(u + 1);
        transcript.entries.emplace_back(text, t, t + 8);
        t += 10;
    }
    return transcript;
}

// The sentences a service gives when its recognizer hands out the transcript `latency`
// seconds after the audio it belongs to. The input is pushed in 0.1 s chunks and the session
// runs dry after each one, so nothing depends on the machine's speed.
std::vector<Cut> sentencesWithLatency(double latency)
{
    SessionRig rig;
    auto source = std::make_shared<test::PushSource>();
    // The input is a constant level, no speech the sound gate would let through.
    rig.build(R"({"translationTimeout": 2, "soundGate": false})", [&](LiveSessionConfig& c) {
        c.audioSource = source;
        c.recognizer = std::make_shared<ScriptedRecognizer>(rig.io.get_executor(), unpunctuatedSermon(), latency, true);
        c.translators = {{std::make_shared<FakeTranslator>(rig.io.get_executor(), "Test", 0.0)}};
    });
    rig.await([&] { return rig.session->start(); });
    EXPECT_TRUE(rig.runUntil([&] { return source->current.has_value(); }));
    const auto drain = [&] {
        rig.io.restart();
        while (rig.io.poll() > 0) {}
    };
    // The sermon's 81 s, then long enough for the latest recognizer to catch up.
    const int chunks = static_cast<int>((81 + latency + 3) * 10);
    for (int i = 0; i < chunks; ++i) {
        source->push(AudioChunk{std::vector<std::int16_t>(1600, 3000), 16000, i * 0.1});
        drain();
    }
    source->stop();
    EXPECT_TRUE(rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 5s));
    std::vector<Cut> out;
    for (const auto& s : rig.all<PipelineEvent::Sentence>())
        out.emplace_back(s.value.text, s.value.start.value_or(-1), s.value.end.value_or(-1));
    return out;
}

TEST(LiveSessionRecognition, ARecognizerBehindTheInputGivesTheSameSentencesLater)
{
    const auto onTime = sentencesWithLatency(0);
    // Which sentences came, and where they were cut: a count alone does not say what went missing.
    ASSERT_EQ(onTime.size(), 8u) << testing::PrintToString(onTime);
    for (const auto& [text, start, end] : onTime) EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 16) << text;
    // Five seconds behind, as a loaded core leaves it, and further behind than the longest sentence.
    for (double latency : {5.0, 15.0}) EXPECT_EQ(sentencesWithLatency(latency), onTime) << latency << " s behind";
}

// A recognizer driven by hand, one event at a time, on a service without the sound gate.
struct HandDriven : test::IdleService {
    HandDriven() { start(R"({"soundGate": false})"); }
    void hear(RecognitionEvent event)
    {
        await([&] { return probe().handleRecognition(std::move(event), probe().pipeline().generation); });
        runFor(5ms);
    }
    std::vector<std::string> sentences() const
    {
        std::vector<std::string> out;
        for (const auto& s : all<PipelineEvent::Sentence>()) out.push_back(s.value.text);
        return out;
    }
};

TEST(LiveSessionRecognition, PartialsSecondsApartAreNoSentenceBeforeTheirFinal)
{
    // Whisper's partials: a decode of the speech so far, seconds apart, closed with a mark where
    // its audio ends ("… der Welt.") or held over a gap longer than a pause, while the
    // speech goes on.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> partials;
        std::string final;
    } cases[] = {
        {"a mark at the end of a partial",
         {{"Die Kollekte ist für die Arbeit der Welt.", 3}, {"Die Kollekte ist für die Arbeit der Diakonie mit", 5}},
         "Die Kollekte ist für die Arbeit der Diakonie mit obdachlosen Menschen bestimmt."},
        {"partials further apart than a long pause",
         {{"Liebe Gemeinde, ich", 2}, {"Liebe Gemeinde, ich begrüße Sie herzlich zu", 4}},
         "Liebe Gemeinde, ich begrüße Sie herzlich zu unserem Gottesdienst."},
    };
    for (const auto& c : cases) {
        HandDriven s;
        for (const auto& [text, at] : c.partials) s.hear(RecognitionEvent::partial(text, at));
        EXPECT_TRUE(s.sentences().empty()) << c.name;
        s.hear(RecognitionEvent::final(c.final, 1, c.partials.back().second + 1.5));
        EXPECT_EQ(s.sentences(), std::vector<std::string>{c.final}) << c.name;
    }
}

TEST(LiveSessionRecognition, AFinalTakesTheOpenLineItSettlesAway)
{
    struct Case {
        std::string final;
        std::vector<std::string> sentences;
        std::string line; // the open line after it
    } cases[] = {
        {"Gnade sei mit euch und Friede von Gott.", {"Gnade sei mit euch und Friede von Gott."}, ""},
        {"Gnade sei mit euch. Und Friede von", {"Gnade sei mit euch."}, "Und Friede von"},
    };
    for (const auto& c : cases) {
        HandDriven s;
        s.hear(RecognitionEvent::partial("Gnade sei mit euch und Friede", 2));
        ASSERT_FALSE(s.all<PipelineEvent::Partial>().empty());
        EXPECT_EQ(s.all<PipelineEvent::Partial>().back().text, "Gnade sei mit euch und Friede");
        s.hear(RecognitionEvent::final(c.final, 1, 3));
        EXPECT_EQ(s.sentences(), c.sentences) << c.final;
        EXPECT_EQ(s.all<PipelineEvent::Partial>().back().text, c.line) << c.final;
    }
}

// Whatever the recognizer gives, no loop reaches a phone: a sentence that says one phrase over
// and over keeps it once, one that repeats the sentence before goes (with a log line), and the
// next sentence of the sermon comes through. A short response may come twice.
TEST(LiveSessionRecognition, ALoopOfTheRecognizerNeverBecomesASentence)
{
    HandDriven s;
    double t = 1;
    for (const char* text :
         {"Der Friede Gottes bewahre eure Herzen und Sinne und Sinne und Sinne und Sinne und Sinne.",
          "Der Friede Gottes bewahre eure Herzen und Sinne.", "Amen.", "Amen.", "Geht hin in Frieden."}) {
        s.hear(RecognitionEvent::final(text, t, t + 2));
        t += 3;
    }
    EXPECT_EQ(s.sentences(), (std::vector<std::string>{"Der Friede Gottes bewahre eure Herzen und Sinne", "Amen.",
                                                       "Amen.", "Geht hin in Frieden."}));
    EXPECT_TRUE(s.logged("Satz wiederholt den vorigen, verworfen: „Der Friede Gottes bewahre eure Herzen und Sinne.“"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
