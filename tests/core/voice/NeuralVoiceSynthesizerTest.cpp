/*
 * Puts a recording engine behind the neural voice synthesizer and checks what reaches it and what
 * comes back. The synthesizer gets a factory and loads the engine when it is first needed; texts,
 * styles and speeds then land in a shared record that the tests read. The engine returns fixed
 * samples, so the checks cover style lookup, splitting, conversion and load state, not sound.
 */
#include "core/voice/NeuralVoiceSynthesizer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/records/NeuralVoices.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::runOn;

// Records what it was asked; each call renders 0.1 s of a float value per character.
struct Calls {
    int initialized = 0;
    bool failLoad = false;
    std::vector<std::string> styles;
    std::vector<std::string> texts;
    std::vector<float> speeds;
};

class RecordingEngine final : public NeuralVoiceEngine {
public:
    explicit RecordingEngine(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    std::string label() const override { return "Probe"; }
    void initialize() override
    {
        // Counted before the throw, so failed loads are included.
        ++calls_->initialized;
        if (calls_->failLoad) throw std::runtime_error("Modell fehlt");
    }
    NeuralVoiceStyle loadStyle(const std::string& voice) override
    {
        calls_->styles.push_back(voice);
        return {voice, voice};
    }
    std::vector<float> synthesize(const std::string& text, const std::string&, const NeuralVoiceStyle&, int steps,
                                  float speed, double) override
    {
        EXPECT_EQ(steps, 8);
        calls_->texts.push_back(text);
        calls_->speeds.push_back(speed);
        // The length does not depend on the text: 4410 silent samples, 4410 at 0.5 and 4410 silent
        // again, which is 0.1 s each at 44100 Hz.
        std::vector<float> out(4410, 0.0f);
        out.insert(out.end(), 4410, 0.5f);
        out.insert(out.end(), 4410, 0.0f);
        return out;
    }

private:
    std::shared_ptr<Calls> calls_;
};

struct Rig {
    asio::io_context io;
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    // Must stay below calls, because the factory copies that pointer when this member is
    // initialized.
    NeuralVoiceSynthesizer voice{[c = calls] { return std::make_unique<RecordingEngine>(c); }};
};

TEST(NeuralVoiceSynthesizer, StylesAreKeyedByUpperCaseAndUnknownNamesSpeakM4)
{
    Rig rig;
    runOn(rig.io, rig.voice.synthesize("Hallo.", "de", "f5", 1.0));
    runOn(rig.io, rig.voice.synthesize("Hallo.", "de", "F5", 1.0));
    runOn(rig.io, rig.voice.synthesize("Hallo.", "de", "", 1.0));
    runOn(rig.io, rig.voice.synthesize("Hallo.", "de", "x9", 1.0));
    // "f5" and "F5" share one loaded style. The empty name and "x9" both end up as M4 yet load it
    // twice, since a style is remembered under the name asked for and not under the one it
    // resolves to.
    EXPECT_EQ(rig.calls->styles, (std::vector<std::string>{"F5", "M4", "M4"}));
    EXPECT_EQ(rig.calls->initialized, 1) << "one load";
    EXPECT_EQ(rig.voice.state(), NeuralVoiceSynthesizer::State::ready);
    EXPECT_TRUE(rig.voice.lastSeconds());
}

TEST(NeuralVoiceSynthesizer, RateAndSampleConversion)
{
    struct Case {
        double rate;
        float speed;
    };
    // The speed is the rate times 1.05, and rates below 1 count as 1: 0.5 gives 1.05, 1.2 gives
    // 1.26.
    for (const auto c : {Case{0.5, 1.05f}, Case{1.0, 1.05f}, Case{1.1, 1.155f}, Case{1.2, 1.26f}})
        EXPECT_FLOAT_EQ(NeuralVoiceSynthesizer::engineSpeed(c.rate), c.speed) << c.rate;
    // Values are limited to -1 and 1 and scaled by 32767, so -32768 does not occur. The fraction
    // is cut off: 0.5 gives 16383.5 and becomes 16383.
    EXPECT_EQ(NeuralVoiceSynthesizer::toInt16({1.0f, 1.7f, -1.0f, -3.0f, 0.5f}),
              (std::vector<std::int16_t>{32767, 32767, -32767, -32767, 16383}));
}

TEST(NeuralVoiceSynthesizer, LongTextsAreRenderedInPartsAndJoined)
{
    Rig rig;
    const std::string text = "Der erste Satz ist nicht sehr lang, aber er reicht. Der zweite Satz folgt sogleich "
                             "und schließt an. Und zum Schluss noch ein dritter.";
    const auto chunk = runOn(rig.io, rig.voice.synthesize(text, "de", "M1", 1.0));
    EXPECT_EQ(chunk.sampleRate, 44100);
    EXPECT_EQ(rig.calls->texts.size(), 3u);
    // The loud middles of the three parts alone make 3 * 4410 samples, so more than that means no
    // part was lost and some silence is left around them.
    EXPECT_GT(chunk.samples.size(), 3u * 4410);

    runOn(rig.io, rig.voice.synthesize("Kurz.", "de", "M1", 1.0));
    EXPECT_EQ(rig.calls->texts.back(), "Kurz.");
}

TEST(NeuralVoiceSynthesizer, AFailedLoadIsReportedAndRetried)
{
    Rig rig;
    rig.calls->failLoad = true;
    try {
        runOn(rig.io, rig.voice.synthesize("Hallo.", "de", "M1", 1.0));
        // Reached only if nothing was thrown; FAIL then ends the test here.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Modell fehlt");
    }
    EXPECT_EQ(rig.voice.state(), NeuralVoiceSynthesizer::State::failed);
    EXPECT_EQ(rig.voice.lastError(), "KI-Stimmen nicht geladen: Modell fehlt");
    runOn(rig.io, rig.voice.warmUp("M1")); // swallows the failure

    rig.calls->failLoad = false;
    runOn(rig.io, rig.voice.ensureReady());
    EXPECT_EQ(rig.voice.state(), NeuralVoiceSynthesizer::State::ready);
    EXPECT_EQ(rig.voice.lastError(), "KI-Stimmen nicht geladen: Modell fehlt") << "kept after a later success";
    // The failed synthesis, the warm-up and ensureReady each tried to load, so a failure is not
    // remembered as final.
    EXPECT_EQ(rig.calls->initialized, 3);
}

TEST(NeuralVoiceSynthesizer, StateNamesAndVoiceLists)
{
    for (auto s : {NeuralVoiceSynthesizer::State::idle, NeuralVoiceSynthesizer::State::loading,
                   NeuralVoiceSynthesizer::State::ready, NeuralVoiceSynthesizer::State::failed})
        EXPECT_EQ(macVoiceStateFromString(toString(s)), s);
    // Names are matched with their exact case.
    EXPECT_FALSE(macVoiceStateFromString("Ready"));
    EXPECT_TRUE(NeuralVoices::supports("uk"));
    EXPECT_FALSE(NeuralVoices::supports("fa"));
    EXPECT_EQ(NeuralVoices::engineVoice("m2"), "M2");
    EXPECT_FALSE(ElevenVoices::supports("te"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
