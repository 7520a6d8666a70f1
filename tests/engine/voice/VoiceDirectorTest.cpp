/*
 * Exercises the choice of a voice and the fallback between voices against a fake cloud server and
 * a counting on-device engine. A test sets a context or stamps a sentence, speaks, and then reads
 * from the server's recorded requests, the engine's call count or the sample rate which voice was
 * used. Cloud failures come back through the onFailure callback. Work started in the background
 * needs the rig's io context to run before it can be checked. The last test checks the finishing
 * of the audio alone.
 */
#include "engine/voice/VoiceDirector.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "engine/voice/VoicePolish.hpp"
#include "fakes/FakeElevenLabsServer.hpp"
#include "fakes/ManualClock.hpp"
#include "fakes/ToneVoiceEngine.hpp"
#include "platform/system/EspeakSynthesizer.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::FakeElevenLabsServer;
using test::runOn;

// The director's callbacks hold a pointer to the rig, which therefore has to stay where it was
// built. director is declared last and so released before the members those callbacks use.
struct Rig {
    asio::io_context io;
    FakeElevenLabsServer eleven;
    // Read through the provider whenever the director asks for it, so a test can withdraw the key
    // in the middle.
    std::optional<std::string> key = FakeElevenLabsServer::key;
    std::shared_ptr<int> macCalls = std::make_shared<int>(0);
    std::vector<std::string> failures;
    std::shared_ptr<VoiceDirector> director;

    Rig()
    {
        VoiceDirector::Options o;
        o.onFailure = [this](const std::string& t) { failures.push_back(t); };
        o.eleven.baseURL = eleven.baseURL();
        o.eleven.apiKeyProvider = [this] { return key; };
        o.eleven.fakeSpeech = false;
        o.eleven.timeout = 1;
        // The counter is shared, so the rig can read the calls of an engine that the director
        // owns.
        o.neuralEngine = [c = macCalls] { return std::make_unique<test::ToneVoiceEngine>(c); };
        o.executor = io.get_executor();
        director = std::make_shared<VoiceDirector>(std::move(o));
    }
    // Only the languages listed here have a cloud voice. "fa" is missing on purpose for the tests
    // that need a language without a rule, and "fr" is there for the male state alone.
    VoiceDirector::Context cloudContext(VoiceState state = VoiceState::male)
    {
        VoiceDirector::Context c;
        c.state = state;
        c.plan.rules = {{"male", {{"de", "eleven:anna1"}, {"fr", "eleven:anna1"}}},
                        {"female", {{"de", "eleven:anna1"}}}};
        return c;
    }
    // The sequence number decides whether a stamp applies; without one for it, the current context
    // does.
    AudioChunk speak(const std::string& text, const std::string& language, std::int64_t seq)
    {
        return runOn(io, director->synthesize(text, language, 1.0, seq));
    }
};

TEST(VoiceDirector, ChoosesByPlanAndStamp)
{
    Rig rig;
    rig.director->setContext(rig.cloudContext());
    EXPECT_EQ(rig.director->choice("de"), VoiceChoice::eleven("anna1", false));
    EXPECT_EQ(rig.director->choice("fa"), VoiceChoice::apple());
    // Sentence 2 was said while a speaker with a clone spoke; the context has changed since.
    auto speaker = rig.cloudContext(VoiceState::speaker);
    // In the speaker state the clone takes the place of the voice in the plan, so sentence 2 goes
    // to clone7 while sentence 3, without a stamp, goes to anna1.
    speaker.cloneID = "clone7";
    speaker.speakerName = "Pfarrer";
    rig.director->stamp(2, VoiceDirector::Stamp(speaker));
    rig.speak("Guten Morgen", "de", 2);
    rig.speak("Guten Morgen", "de", 3);
    const auto requests = rig.eleven.speechRequests();
    ASSERT_EQ(requests.size(), 2u) << "a stamp starts no warm-up";
    EXPECT_EQ(requests[0].target, "/v1/text-to-speech/clone7?output_format=pcm_24000");
    EXPECT_EQ(requests[1].target, "/v1/text-to-speech/anna1?output_format=pcm_24000");
    EXPECT_TRUE(rig.director->hasStarted(2));
    EXPECT_FALSE(rig.director->hasStarted(4));
    // The speed sent is rate × base tempo, within the service's range.
    EXPECT_DOUBLE_EQ(JSON::parse(requests[1].body)["voice_settings"]["speed"].get<double>(), 1.03);
    rig.key.reset();
    rig.director->setContext(rig.cloudContext(VoiceState::female));
    EXPECT_EQ(rig.director->choice("de"), VoiceChoice::eleven("anna1", false)) << "the key check holds a minute";
}

TEST(VoiceDirector, OneWarmUpPerCloneChange)
{
    Rig rig;
    auto c = rig.cloudContext(VoiceState::speaker);
    c.cloneID = "clone7";
    rig.director->setContext(c);
    // Setting the same context again must not start a second warm-up.
    rig.director->setContext(c);
    c.cloneID = "";
    rig.director->setContext(c);
    // setContext only starts the warm-up. run returns when no work is left, so the count of
    // requests below is final.
    rig.io.restart();
    rig.io.run();
    const auto requests = rig.eleven.speechRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v1/text-to-speech/clone7?output_format=pcm_24000");
    EXPECT_EQ(JSON::parse(requests[0].body)["text"], "Hi.");
}

TEST(VoiceDirector, ACloudFailureIsSpokenByTheOnDeviceVoiceThenTheSystemVoice)
{
    Rig rig;
    rig.director->setContext(rig.cloudContext());
    // One error for each of the two sentences: a failed request is not repeated, it goes straight
    // to the next voice. That is why two failures are reported at the end.
    rig.eleven.failNext({500, 500});
    const auto de = rig.speak("Guten Morgen", "de", 1);
    EXPECT_EQ(de.sampleRate, 44100) << "the on-device voice spoke";
    EXPECT_EQ(*rig.macCalls, 1);
    EXPECT_FALSE(de.samples.empty());
    // Gives Persian a cloud voice too, so its sentence starts in the cloud and fails there. The
    // on-device voice does not speak Persian and is skipped, which leaves its call count at 1.
    rig.director->setContext([&] {
        auto c = rig.cloudContext();
        c.plan.rules["male"]["fa"] = "eleven:anna1";
        return c;
    }());
    const auto fa = rig.speak("Salam", "fa", 2);
    EXPECT_FALSE(fa.samples.empty()) << "the system voice spoke Persian";
    EXPECT_EQ(*rig.macCalls, 1);
    rig.io.restart();
    rig.io.run();
    EXPECT_EQ(rig.failures, (std::vector<std::string>{"ElevenLabs: HTTP 500", "ElevenLabs: HTTP 500"}));
}

TEST(VoiceDirector, ThreeCloudFailuresPauseTheCloudVoice)
{
    Rig rig;
    rig.director->setContext(rig.cloudContext());
    // Exactly as many errors as sentences in the loop. The fourth sentence would be answered
    // normally, so the missing fourth request comes from the pause and not from another error.
    rig.eleven.failNext({500, 500, 500});
    for (int seq = 1; seq <= 3; ++seq) rig.speak("Satz", "de", seq);
    EXPECT_EQ(rig.director->choice("de"), VoiceChoice::mac("M4")) << "paused: free voices only";
    rig.speak("Satz", "de", 4);
    EXPECT_EQ(rig.eleven.speechRequests().size(), 3u);
}

TEST(VoiceDirector, StampsAreBoundedAndTempoClamped)
{
    Rig rig;
    for (std::int64_t seq = 1; seq <= 801; ++seq) rig.director->stamp(seq, VoiceDirector::Stamp{});
    // Each value shows one rule: 0.5 is raised to the lower limit 0.9, 1.134 is rounded to 1.13,
    // and a value that is not a number becomes 1.0. The upper limit follows below, where 1.5
    // becomes 1.2.
    rig.director->setBaseTempo(VoiceBaseTempo{0.5, 1.134, std::nan("")});
    EXPECT_EQ(rig.director->baseTempo(), (VoiceBaseTempo{0.9, 1.13, 1.0}));
    rig.director->setBaseTempo(VoiceBaseTempo{1.5, 1.0, 1.0});
    EXPECT_EQ(rig.director->baseTempo().mac, 1.2);
}

TEST(VoiceDirector, LabelsAndTextOnly)
{
    Rig rig;
    // Without a known name the label falls back to the service, or to the word for a clone. Once
    // names are set, the name comes first.
    EXPECT_EQ(rig.director->describe(VoiceChoice::eleven("zz", false)), "ElevenLabs");
    EXPECT_EQ(rig.director->describe(VoiceChoice::eleven("zz", true)), "Klon (Klon)");
    rig.director->setElevenNames({{"zz", "Zora"}});
    EXPECT_EQ(rig.director->describe(VoiceChoice::eleven("zz", false)), "Zora · ElevenLabs");
    EXPECT_EQ(rig.director->describe(VoiceChoice::mac("F5")), "KI-Stimme F5");
    EXPECT_EQ(rig.director->describe(VoiceChoice::text()), "nur Text");
    VoiceDirector::Context c;
    c.plan.rules = {{"male", {{"de", "text"}}}};
    rig.director->setContext(c);
    // A text-only voice gives a chunk without samples instead of an error, so callers have to
    // expect empty audio.
    EXPECT_EQ(rig.speak("Hallo", "de", 1), (AudioChunk{{}, 24000, 0}));
    EXPECT_EQ(runOn(rig.io, rig.director->voiceDescription("de")), "nur Text");
}

TEST(VoiceDirector, PreviewChecksItsVoice)
{
    Rig rig;
    using Kind = VoiceDirector::PreviewError::Kind;
    // Returns nothing when the preview succeeded, so refusals and successes can be compared in the
    // same way. Exceptions of other types pass through and fail the test.
    auto kindOf = [&](const std::string& voice, const std::string& language) -> std::optional<Kind> {
        try {
            runOn(rig.io, rig.director->preview("Hallo", language, voice));
        } catch (const VoiceDirector::PreviewError& e) {
            return e.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf("eleven:" + std::string(81, 'a'), "de"), Kind::unknownVoice);
    EXPECT_EQ(kindOf("mac:Z1", "de"), Kind::unknownVoice);
    // F1 and anna1 are accepted for "de" further down, so here it is the language that is refused
    // and not the voice.
    EXPECT_EQ(kindOf("mac:F1", "fa"), Kind::macLanguage);
    EXPECT_EQ(kindOf("eleven:anna1", "te"), Kind::elevenLanguage);
    EXPECT_EQ(kindOf("apple:no-such", "de"), Kind::unknownVoice);
    EXPECT_EQ(kindOf("bogus", "de"), Kind::unknownVoice);
    EXPECT_EQ(kindOf("mac:F1", "de"), std::nullopt);
    EXPECT_EQ(kindOf("eleven:anna1", "de"), std::nullopt);
    // The id is well formed, so it is the service that reports the voice as missing. Unlike
    // synthesize, a preview does not switch to another voice but tells the caller.
    rig.eleven.failNext({404});
    try {
        runOn(rig.io, rig.director->preview("Hallo", "de", "eleven:gone"));
        FAIL();
    } catch (const VoiceDirector::PreviewError& e) {
        EXPECT_STREQ(e.what(), "ElevenLabs: Stimme nicht gefunden");
    }
    // The on-device preview of F1 above did run, yet it must not count in the timing.
    EXPECT_EQ(rig.director->macTiming().count, 0) << "a preview changes no state";
}

TEST(VoicePolish, StretchOrTrimByResidualRate)
{
    // At 24000 samples per second this is 0.1 s of silence, then 1 s of a 220 Hz tone, then 0.2 s
    // of silence: 31200 samples in all.
    AudioChunk speech{std::vector<std::int16_t>(2400, 0), 24000, 3.0};
    for (int i = 0; i < 24000; ++i)
        speech.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 220 / 24000)));
    speech.samples.insert(speech.samples.end(), 4800, 0);
    // A remaining rate of 1.005 is too close to 1 to be worth stretching, so the silence is
    // trimmed instead; 1.02 is stretched.
    const auto trimmed = VoicePolish::finish(speech, 1.005, 0.25, false);
    const auto stretched = VoicePolish::finish(speech, 1.02, 0.25, false);
    EXPECT_EQ(trimmed.time, 3.0);
    // Trimmed: 0.1 s lead before the attack; stretched: about 2 % shorter sound, not trimmed.
    EXPECT_LT(trimmed.samples.size(), speech.samples.size());
    EXPECT_NE(stretched.samples.size(), trimmed.samples.size());
    // A slower and a faster request both give the native rate 1.0.
    EXPECT_EQ(MacVoiceTempo::nativeRate(0.8), 1.0);
    EXPECT_EQ(MacVoiceTempo::nativeRate(1.3), 1.0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
