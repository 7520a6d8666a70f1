/*
 * Drives ElevenLabsSynthesizer against a fake service and checks the requests it sends, the audio
 * it returns and its behaviour on errors. A call for one of its own languages goes to the service
 * and reports its characters; other languages go to the fallback. Failures are reported through
 * onFailure and then either thrown or, with allowFallback set, covered by the fallback. Three in a
 * row pause the service until the manual clock has moved on. The static helpers for PCM, voice
 * lists and account data are tested without the rig.
 */
#include "core/voice/ElevenLabsSynthesizer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPClient.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeElevenLabsServer.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::FakeElevenLabsServer;
using test::runOn;

// The callbacks given to the synthesizer capture this, so a Rig must stay where it was built and
// must not be copied or moved. synth stands last and is thus destroyed before the members those
// callbacks use.
struct Rig {
    asio::io_context io;
    FakeElevenLabsServer eleven;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<FakeSynthesizer> fallback =
        std::make_shared<FakeSynthesizer>(io.get_executor(), 0, std::set<std::string>{"en", "de"});
    std::optional<std::string> key = FakeElevenLabsServer::key;
    std::vector<std::string> failures;
    std::vector<std::pair<std::string, std::int64_t>> characters;
    std::shared_ptr<ElevenLabsSynthesizer> synth;

    explicit Rig(std::optional<std::string> voice = "anna1", std::string model = "eleven_flash_v2_5")
    {
        ElevenLabsSynthesizer::Options o;
        o.languages = {"de", "uk"};
        o.fallback = fallback;
        o.voiceID = std::move(voice);
        o.model = std::move(model);
        o.timeout = 1;
        o.baseURL = eleven.baseURL();
        // Reads the member at each call, so a test can remove or restore the key after
        // construction.
        o.apiKeyProvider = [this] { return key; };
        o.clock = clock;
        // Must be off here: with it on, the synthesizer makes silence by itself and the server
        // would see no request.
        o.fakeSpeech = false;
        synth = std::make_shared<ElevenLabsSynthesizer>(std::move(o));
        synth->onFailure = [this](const std::string& text) { failures.push_back(text); };
        synth->onLanguageCharacters = [this](const std::string& l, std::int64_t n) { characters.emplace_back(l, n); };
    }
    AudioChunk say(const std::string& text, const std::string& language = "de", double rate = 1.0)
    {
        return runOn(io, synth->synthesize(text, language, rate));
    }
    // Unlike say, this names the voice for the single call and can pass a speed, which ends up in
    // the request body.
    AudioChunk speak(const std::string& text, const std::string& voice, std::optional<double> speed = {})
    {
        return runOn(io, synth->speak(text, "de", voice, speed));
    }
    // Needs at least one speech request to have arrived, since back() on an empty list is
    // undefined.
    JSON lastBody() const { return JSON::parse(eleven.speechRequests().back().body); }
};

TEST(ElevenLabsSynthesizer, SpeaksRawPCMWithTheProtocolsRequest)
{
    Rig rig;
    const auto chunk = rig.say("Hallo");
    EXPECT_EQ(chunk.sampleRate, 24000);
    EXPECT_EQ(chunk.samples.size(), 500u);
    EXPECT_EQ(chunk.samples.front(), 1000);
    const auto request = rig.eleven.speechRequests().at(0);
    EXPECT_EQ(request.target, "/v1/text-to-speech/anna1?output_format=pcm_24000");
    EXPECT_EQ(request.header("xi-api-key"), FakeElevenLabsServer::key);
    EXPECT_EQ(request.header("content-type"), "application/json");
    // This model gets a language_code. The multilingual model in the next test is sent without
    // one.
    EXPECT_EQ(rig.lastBody(), (JSON{{"text", "Hallo"}, {"model_id", "eleven_flash_v2_5"}, {"language_code", "de"}}));
    EXPECT_EQ(rig.characters, (std::vector<std::pair<std::string, std::int64_t>>{{"de", 5}}));
    EXPECT_TRUE(rig.synth->lastSeconds());
}

TEST(ElevenLabsSynthesizer, ModelsVoiceSettingsAndSpeedShapeTheBody)
{
    Rig rig("anna1", "eleven_multilingual_v2");
    rig.say("Hallo", "de", 1.4); // the rate is no cloud matter
    EXPECT_EQ(rig.lastBody(), (JSON{{"text", "Hallo"}, {"model_id", "eleven_multilingual_v2"}}));
    // An unknown model name is replaced by eleven_flash_v2_5 instead of being kept or rejected.
    rig.synth->setModel("unknown");
    EXPECT_EQ(rig.synth->model(), "eleven_flash_v2_5");
    // Only the settings that hold a value reach the body; the others are left out and not sent as
    // null. The speed of the speak call is merged into the same object.
    rig.synth->setVoiceSettings(ElevenVoiceSettings{0.5, std::nullopt, std::nullopt, true, std::nullopt});
    rig.speak("Hallo", "bert2", 1.1);
    EXPECT_EQ(rig.eleven.speechRequests().back().target, "/v1/text-to-speech/bert2?output_format=pcm_24000");
    EXPECT_EQ(rig.lastBody()["voice_settings"],
              (JSON{{"stability", 0.5}, {"use_speaker_boost", true}, {"speed", 1.1}}));
}

TEST(ElevenLabsSynthesizer, OtherLanguagesGoToTheFallbackUncounted)
{
    Rig rig;
    const auto chunk = rig.say("Hello there", "en", 1.5);
    // The fallback does follow the rate, so 1.5 has to show in the length of its audio.
    EXPECT_EQ(chunk.samples.size(),
              static_cast<std::size_t>(FakeSynthesizer::secondsFor("Hello there", 1.5) * chunk.sampleRate));
    EXPECT_TRUE(rig.eleven.speechRequests().empty());
    EXPECT_TRUE(rig.characters.empty());
    EXPECT_EQ(runOn(rig.io, rig.synth->availableLanguages()), (std::vector<std::string>{"de", "en", "uk"}));
}

TEST(ElevenLabsSynthesizer, ThreeFailuresPauseForThirtySeconds)
{
    Rig rig;
    // The numbers are the HTTP statuses of the next replies, one per request; 0 stands for a reply
    // that does not come.
    rig.eleven.failNext({500, 401, 429});
    // allowFallback is off unless set, so each failure reaches the caller as well as onFailure.
    for (int i = 0; i < 3; ++i) EXPECT_THROW(rig.say("Eins"), ElevenError);
    EXPECT_EQ(rig.failures, (std::vector<std::string>{"ElevenLabs: HTTP 500", "ElevenLabs: HTTP 401 (Schlüssel)",
                                                      "ElevenLabs: HTTP 429 (Guthaben/Limit)"}));
    EXPECT_FALSE(rig.synth->isUsable());
    try {
        rig.say("Zwei");
        FAIL();
    } catch (const ElevenError& e) {
        // The fourth call fails on the pause itself and carries no HTTP status kind, which tells
        // it apart from a refused request.
        EXPECT_EQ(e.kind(), ElevenError::Kind::badResponse);
    }
    EXPECT_EQ(rig.failures.back(), "ElevenLabs pausiert nach Fehlern");
    EXPECT_EQ(rig.eleven.speechRequests().size(), 3u) << "nothing is sent during the pause";

    rig.synth->allowFallback = true;
    EXPECT_FALSE(rig.say("Drei").samples.empty()) << "the fallback answers during the pause";

    // Exactly 30 seconds end the pause. The request count of four below also proves that "Drei"
    // was not sent.
    rig.clock->advance(30);
    EXPECT_TRUE(rig.synth->isUsable());
    rig.say("Vier");
    EXPECT_EQ(rig.eleven.speechRequests().size(), 4u);
}

TEST(ElevenLabsSynthesizer, ASuccessBetweenFailuresKeepsItReady)
{
    Rig rig;
    rig.eleven.failNext({500, 502});
    EXPECT_THROW(rig.say("a"), ElevenError);
    EXPECT_THROW(rig.say("b"), ElevenError);
    // This success sets the count back to zero. Without it the next failure would be the third and
    // start the pause, yet two and two leave the synthesizer usable.
    rig.say("c");
    rig.eleven.failNext({500, 500});
    EXPECT_THROW(rig.say("d"), ElevenError);
    EXPECT_THROW(rig.say("e"), ElevenError);
    EXPECT_TRUE(rig.synth->isUsable());
}

TEST(ElevenLabsSynthesizer, AHangIsATimeOutAndTheFallbackSpeaks)
{
    Rig rig;
    rig.synth->allowFallback = true;
    // The timeout of 1 s passes in real time, as nobody advances the manual clock. The failure is
    // still reported although the caller gets audio.
    rig.eleven.failNext({0});
    const auto chunk = rig.say("Hallo");
    EXPECT_FALSE(chunk.samples.empty());
    EXPECT_EQ(rig.failures, std::vector<std::string>{"ElevenLabs: Zeitüberschreitung"});
}

TEST(ElevenLabsSynthesizer, PCMParsing)
{
    // Samples are 16-bit little-endian: 34 12 is 0x1234 = 4660 and FF FF is -1. The odd fifth byte
    // is dropped.
    const auto chunk = ElevenLabsSynthesizer::chunkFromPCM(std::string("\x34\x12\xFF\xFF\x01", 5));
    EXPECT_EQ(chunk.samples, (std::vector<std::int16_t>{4660, -1}));
    EXPECT_EQ(chunk.sampleRate, 24000);
    Rig rig;
    // One byte makes no whole sample. A reply without audio counts as an http error even though
    // its status is 200.
    rig.eleven.setSpeechBody("x");
    try {
        rig.say("Hallo");
        FAIL();
    } catch (const ElevenError& e) {
        EXPECT_EQ(e.kind(), ElevenError::Kind::http);
        EXPECT_EQ(e.status(), 200);
    }
}

TEST(ElevenLabsSynthesizer, WithoutAVoiceTheFirstMaleOneIsChosenOnce)
{
    Rig rig(std::nullopt);
    // With neither a set voice nor one in the call, the voice list is fetched and its choice kept,
    // so the second call needs no new list.
    rig.speak("Hallo", "");
    rig.speak("Nochmal", "");
    EXPECT_EQ(rig.eleven.voiceListRequests().size(), 1u);
    EXPECT_EQ(rig.eleven.speechRequests().back().target, "/v1/text-to-speech/bert2?output_format=pcm_24000");
    EXPECT_EQ(runOn(rig.io, rig.synth->voiceDescription("de")), "Bert · ElevenLabs");

    Rig empty(std::nullopt);
    // An empty list leaves nothing to choose. The call throws and onFailure gets the general text
    // without a status.
    empty.eleven.setVoices(JSON::array());
    EXPECT_THROW(empty.speak("Hallo", ""), ElevenError);
    EXPECT_EQ(empty.failures, std::vector<std::string>{"ElevenLabs: Fehler"});
}

TEST(ElevenLabsSynthesizer, AVoiceIdThatIsNoPlainNameNeverReachesThePath)
{
    // The ID becomes part of the URL path, where "../" or "?" would change the target. Such an ID
    // is refused before a request is built.
    for (const char* id : {"../user", "a b", "ä", "x?y=1"}) {
        Rig rig;
        EXPECT_FALSE(ElevenLabsSynthesizer::isValidVoiceID(id));
        EXPECT_THROW(rig.speak("Hallo", id), ElevenError) << id;
        EXPECT_TRUE(rig.eleven.speechRequests().empty()) << id;
    }
    EXPECT_TRUE(ElevenLabsSynthesizer::isValidVoiceID("Ab_9-x"));
    // 81 characters are too long, even if each one is allowed.
    EXPECT_FALSE(ElevenLabsSynthesizer::isValidVoiceID(std::string(81, 'a')));
}

TEST(ElevenLabsSynthesizer, MissingKeyIsReportedAndNothingSent)
{
    Rig rig;
    // Cleared before the first isUsable call, because an earlier answer with the key present would
    // be held as well.
    rig.key.reset();
    EXPECT_FALSE(rig.synth->isUsable());
    EXPECT_THROW(rig.say("Hallo"), ElevenError);
    EXPECT_EQ(rig.failures, std::vector<std::string>{"ElevenLabs-Schlüssel fehlt"});
    EXPECT_TRUE(rig.eleven.speechRequests().empty());
    // The key check holds its answer for a minute.
    rig.key = FakeElevenLabsServer::key;
    EXPECT_FALSE(rig.synth->isUsable());
    rig.clock->advance(60);
    EXPECT_TRUE(rig.synth->isUsable());
}

TEST(ElevenLabsSynthesizer, DescriptionsOfSpeakerAndDefaultVoices)
{
    Rig rig;
    rig.synth->setSpeakerVoice("clone7", "");
    // A speaker voice with an empty name shows just the service, without looking up a name.
    EXPECT_EQ(runOn(rig.io, rig.synth->voiceDescription("de")), "ElevenLabs");
    rig.synth->setSpeakerVoice(std::nullopt, std::nullopt);
    EXPECT_EQ(runOn(rig.io, rig.synth->voiceDescription("de")), "Anna · ElevenLabs");
    EXPECT_EQ(runOn(rig.io, rig.synth->voiceDescription("de")), "Anna · ElevenLabs");
    // Counts requests of every kind, so the description with the speaker voice caused none either.
    EXPECT_EQ(rig.eleven.http().requests().size(), 1u) << "the name is fetched once";
}

TEST(ElevenLabsSynthesizer, VoiceListOrderAndAccount)
{
    asio::io_context io;
    FakeElevenLabsServer eleven;
    // The list comes back ordered by category, cloned before generated before premade, with an
    // entry without category last. "q" has no name and is shown by its ID, and the entry without a
    // voice_id is dropped.
    eleven.setVoices(JSON::parse(R"([
        {"voice_id": "b", "name": "b", "category": "premade"},
        {"voice_id": "z", "name": "z", "category": "cloned"},
        {"voice_id": "a", "name": "a", "category": "generated", "labels": {"gender": "female"}},
        {"voice_id": "q"},
        {"name": "no id"}
    ])"));
    const HTTPClient client;
    const auto voices =
        runOn(io, ElevenLabsSynthesizer::listVoices(client, eleven.baseURL(), FakeElevenLabsServer::key));
    std::vector<std::string> names;
    for (const auto& v : voices) names.push_back(v.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "b", "q"}));
    EXPECT_EQ(voices[1].at("gender"), "female");
    EXPECT_TRUE(runOn(io, ElevenLabsSynthesizer::listVoices(client, eleven.baseURL(), std::nullopt)).empty());

    auto account = runOn(io, ElevenLabsSynthesizer::account(client, eleven.baseURL(), FakeElevenLabsServer::key));
    EXPECT_EQ(account, (JSON{{"used", 1200}, {"limit", 100000}, {"resetUnix", 1767225600}, {"tier", "creator"}}));
    // Account problems come back as an error text in the JSON, not as an exception. A 403 is
    // explained as a permission the key lacks.
    eleven.setSubscription(403, "{}");
    account = runOn(io, ElevenLabsSynthesizer::account(client, eleven.baseURL(), FakeElevenLabsServer::key));
    EXPECT_EQ(account["error"], "Schlüssel braucht „User: Read“ (elevenlabs.io › Developers › API Keys)");
    EXPECT_EQ(runOn(io, ElevenLabsSynthesizer::account(client, eleven.baseURL(), std::nullopt))["error"],
              "kein Schlüssel");
}

TEST(ElevenLabsSynthesizer, FakeSpeechIsSilenceByLength)
{
    asio::io_context io;
    ElevenLabsSynthesizer::Options o;
    o.languages = {"de"};
    o.fakeSpeech = true;
    // Names under .invalid are reserved and do not resolve, so a real request would fail. No key
    // provider or fallback is given either, and the synthesizer still counts as usable.
    o.baseURL = "https://unreachable.invalid/";
    ElevenLabsSynthesizer synth(std::move(o));
    EXPECT_TRUE(synth.isUsable());
    struct Case {
        std::string text;
        std::size_t samples;
    };
    // 1600 samples per character, but at least 2400: ten characters give 16000, while "a" and the
    // empty text are raised to the minimum.
    for (const auto& c : {Case{"0123456789", 16000}, Case{"a", 2400}, Case{"", 2400}}) {
        const auto chunk = runOn(io, synth.synthesize(c.text, "de"));
        EXPECT_EQ(chunk.samples.size(), c.samples) << c.text;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
