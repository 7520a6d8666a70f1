// The session's speaker cards and voice clones against the ElevenLabs stand-in on loopback.
#include <cmath>
#include <cstdlib>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <gtest/gtest.h>

#include "core/control/AudioController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/PronunciationController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/VoiceCloneLedger.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/speakers/SessionSpeakers.hpp"
#include "engine/voice/VoiceDirector.hpp"
#include "engine/window/LiveEngine.hpp"
#include "fakes/FakeElevenLabsServer.hpp"
#include "fakes/WAVFile.hpp"
#include "server/photo/PhotoCodec.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::FakeElevenLabsServer;
using test::SessionRig;
namespace fs = std::filesystem;

// Speech-like sound: a buzz with harmonics whose pitch wanders, `seconds` long, at 16 kHz.
std::string speechWAV(const fs::path& path, double seconds, double level = 0.2)
{
    // The count is cut to whole samples, so 30 s gives 480,000 of them. Tests rely on this exact
    // length when they compare seconds or byte counts later.
    std::vector<std::int16_t> samples;
    const auto n = static_cast<std::size_t>(seconds * 16000);
    samples.reserve(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 16000;
        // The phase is summed step by step instead of computed as frequency times t: the pitch
        // swings between 110 and 170 Hz, and a product with a changing frequency would distort
        // that swing. Adding small steps keeps the wave continuous at the intended pitch.
        phase += 2 * M_PI * (140 + 30 * std::sin(2 * M_PI * 0.7 * t)) / 16000;
        double v = 0;
        // Each harmonic has 1/h of the strength of the fundamental. The weights of all eight add
        // up to less than 2.72.
        for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / h;
        // At the default level of 0.2 the peak stays below 0.2 * 2.72 * 0.5, about 0.27 of full
        // scale, so the clamp does nothing. It matters for a much higher level, where the cast to
        // 16 bits would otherwise leave its range.
        samples.push_back(static_cast<std::int16_t>(std::clamp(level * v * 0.5, -1.0, 1.0) * 32767));
    }
    // Written to disk and read back, so a caller gets the bytes of a whole WAV file, header
    // included, to hand over as an upload. The file stays at `path` for tests that pass a path
    // instead.
    test::writeWAV(path.string(), 16000, 1, samples);
    return test::readText(path);
}

// Sets an environment variable for the lifetime of the object and puts the earlier state back at
// the end. The environment belongs to the whole process, so without this a test's value would
// reach the tests after it.
struct ScopedVariable {
    std::string name;
    // Empty means the variable did not exist before, which is not the same as a variable holding
    // an empty text.
    std::optional<std::string> saved;
    ScopedVariable(std::string n, const std::string& value) : name(std::move(n))
    {
        // The old value must be copied before setenv runs: the pointer from getenv refers to the
        // environment itself and may no longer be valid after a change.
        if (const char* v = std::getenv(name.c_str())) saved = v;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that did not exist before is removed again rather than left behind with an
        // empty value.
        if (saved)
            ::setenv(name.c_str(), saved->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// The rig most tests here use: a session wired to its own local voice server and its own temporary
// folder, with helpers that run a controller operation to its end and give back either the parsed
// answer or the text of the refusal. Each test makes its own, so cards, clones and request lists
// start empty every time.
struct SpeakerSession : SessionRig {
    FakeElevenLabsServer eleven;
    // Filled in the constructor body once the folder exists, and undone with the rig, so TMPDIR
    // points into the rig's folder just as long as the rig lives.
    std::optional<ScopedVariable> tmp;

    explicit SpeakerSession(const std::function<void(const fs::path&)>& before = {})
    {
        fs::create_directories(dir / "tmp");
        // Samples go to the system's temporary folder: here one the test can look into.
        tmp.emplace("TMPDIR", (dir / "tmp").string());
        // Must come before build: files a test plants here have to be in place when the session
        // starts reading its folder.
        if (before) before(dir.path());
        // The server is a member and so already constructed when this body runs, which is why its
        // address can be asked for here.
        build("", [this](LiveSessionConfig& c) {
            c.elevenLabsBaseURL = eleven.baseURL();
            c.elevenLabsKey = [] { return std::optional<std::string>(FakeElevenLabsServer::key); };
            c.voiceDirector.emplace();
            // The voice director has a key source of its own beside the session's. Both hand out
            // the key the local server expects.
            c.voiceDirector->elevenKey = [] { return std::optional<std::string>(FakeElevenLabsServer::key); };
            c.monitorResources = false;
        });
    }
    // Runs the operation as a coroutine until it has finished and parses its reply. An exception
    // from the operation comes out of `await` here, and `refusal` depends on that. Taking `op` by
    // value keeps the closure alive for the whole wait.
    JSON call(std::function<LiveSession::Task<std::string>()> op)
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> { reply = co_await op(); });
        return JSON::parse(reply);
    }
    // Gives back the text of the ControllerError an operation ends with. An operation that
    // succeeds yields a marker text, so a comparison with the expected refusal fails with
    // something readable. Exceptions of other types pass through to the test.
    std::string refusal(std::function<LiveSession::Task<std::string>()> op)
    {
        try {
            call(std::move(op));
        } catch (const ControllerError& e) {
            return e.what();
        }
        return "<keine Ablehnung>";
    }
    // Saves without an id, which makes a new card, and takes the id the session chose from the
    // last entry. This relies on new cards being added at the end of the list.
    std::string card(const std::string& name, const std::string& gender = "female")
    {
        auto doc = call([&] {
            return session->roles().get<SpeakerController>()->saveSpeaker(
                JSON{{"name", name}, {"gender", gender}}.dump());
        });
        return doc["profiles"].back()["id"];
    }
    // The two empty values at the end stand for no cut: the whole recording is used. The answer
    // carries the outcome under "clone" and the cards under "profiles", so a declined sample is
    // seen in the answer and not as an exception.
    JSON clone(const std::string& id, const std::string& audio, bool consent = true, bool enroll = false)
    {
        return call([&] {
            return session->roles().get<SpeakerController>()->cloneSpeakerVoice(id, audio, "wav", consent, enroll,
                                                                                std::nullopt, std::nullopt);
        });
    }
    // True if anything at all lies in the rig's temporary folder. Tests ask this after successes
    // and after refusals, since a recording of someone's voice must not stay behind on either
    // path.
    bool samplesLeft() const { return !fs::is_empty(dir / "tmp"); }
};

// Follows one card through its whole life: made, changed, chosen, deleted. Along the way it checks
// which fields the answer shows and which requests are refused.
TEST(LiveSessionSpeakers, CardsAreMadeChangedAndDeleted)
{
    SpeakerSession s;
    const auto id = s.card("Pastorin Jäger");
    // The id is formed from the name: lower case, the umlaut turned into its plain letter, the
    // space into a hyphen.
    EXPECT_EQ(id, "pastorin-jager");
    EXPECT_TRUE(s.logged("Sprecherkarte „Pastorin Jäger“ angelegt"));
    // The id in the body makes this a change instead of a new card. The gender is left out on
    // purpose of the check below: a field that is not sent keeps its value, so the card is still
    // "female".
    auto doc = s.call([&] {
        return s.session->roles().get<SpeakerController>()->saveSpeaker(
            R"({"id":"pastorin-jager","name":"P. Jäger","color":3})");
    });
    EXPECT_TRUE(s.logged("Sprecherkarte „P. Jäger“ geändert"));
    const auto card = doc["profiles"][0];
    EXPECT_EQ(card["name"], "P. Jäger");
    EXPECT_EQ(card["gender"], "female");
    EXPECT_EQ(card["color"], 3);
    EXPECT_EQ(card["enrolled"], false);
    EXPECT_EQ(card["cloneByApp"], false);
    EXPECT_EQ(card["appClones"], JSON::array());
    // The voice fingerprint belongs in speakers.json and stays out of the answer. Whether there is
    // one is told by "enrolled".
    EXPECT_FALSE(card.contains("embedding"));
    EXPECT_EQ(doc["mode"], "auto");
    // Compared as text because the written form counts: a float of 0.4 widened to double would
    // appear as 0.4000000059604645.
    EXPECT_EQ(doc["threshold"].dump(), "0.4");
    EXPECT_TRUE(doc["currentID"].is_null());
    // An id no card has is refused; it does not create a card under that id.
    EXPECT_EQ(s.refusal([&] {
        return s.session->roles().get<SpeakerController>()->saveSpeaker(R"({"id":"nix","name":"X"})");
    }),
              "Sprecher unbekannt");
    EXPECT_EQ(s.refusal([&] { return s.session->roles().get<SpeakerController>()->setSpeakerMode("nix"); }),
              "Sprecher unbekannt");
    // A mode is either a fixed word such as "auto" or the id of a card. That is why an unknown
    // word above is refused with the text for an unknown speaker.
    doc = s.call([&] { return s.session->roles().get<SpeakerController>()->setSpeakerMode(id); });
    EXPECT_EQ(doc["currentName"], "P. Jäger");
    // Deleting the card that is currently chosen also sets the mode back to "auto", so the mode
    // does not point at a card that is gone.
    doc = s.call([&] { return s.session->roles().get<SpeakerController>()->deleteSpeaker(id); });
    EXPECT_EQ(doc["profiles"], JSON::array());
    EXPECT_EQ(doc["mode"], "auto");
    EXPECT_EQ(s.refusal([&] { return s.session->roles().get<SpeakerController>()->deleteSpeaker(id); }),
              "Sprecher unbekannt");
}

// Calls the controller from a coroutine that runs on the plain context and not on the session's
// strand. The operations have to move onto the strand themselves, because their callers do not.
TEST(LiveSessionSpeakers, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    SpeakerSession s;
    const auto role = s.session->roles().get<SpeakerController>();
    EXPECT_TRUE(test::isTheArea<SessionSpeakers>(role, s.session));
    // From the context itself, off the session's strand, as a server connection calls it.
    JSON chosen;
    // The last argument drives the context step by step until the coroutine reports that it is
    // done. The two calls inside build on each other: the mode is set with the id from the first
    // reply.
    test::runOffStrand(
        s.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            const JSON saved = JSON::parse(co_await role->saveSpeaker(R"({"name":"Anna"})"));
            chosen = JSON::parse(co_await role->setSpeakerMode(saved["profiles"].back()["id"]));
        },
        [&](const auto& done) {
            while (!done()) s.step();
        });
    EXPECT_EQ(chosen["currentName"], "Anna");
    EXPECT_TRUE(s.logged("Sprecherkarte „Anna“ angelegt"));
}

// Enrols from an uploaded recording, then tries one that is too short and one that is no audio,
// and checks after both that no state and no temporary file is left.
TEST(LiveSessionSpeakers, EnrolsAVoiceFromAFile)
{
    SpeakerSession s;
    const auto id = s.card("Anna");
    const auto audio = speechWAV(s.dir / "anna.wav", 30);
    auto doc = s.call([&] { return s.session->roles().get<SpeakerController>()->enrollSpeaker(id, audio, "wav"); });
    EXPECT_EQ(doc["profiles"][0]["enrolled"], true);
    EXPECT_EQ(doc["profiles"][0]["enrolledSeconds"], 30.0);
    EXPECT_EQ(doc["profiles"][0]["enrolledFrom"], "datei");
    EXPECT_TRUE(s.logged("Sprecher „Anna“ eingelernt (30 s, datei)"));
    EXPECT_FALSE(s.samplesLeft());
    const auto file = JSON::parse(test::readText(s.dir / "speakers.json"));
    // The file is a bare array of cards, without the "profiles" wrapper of the answers. The
    // fingerprint in it has 80 numbers.
    EXPECT_EQ(file[0]["embedding"].size(), 80u);

    // 10 s lies below the minimum of 15 s named in the refusal. The 30 s above passed.
    const auto shortAudio = speechWAV(s.dir / "kurz.wav", 10);
    EXPECT_EQ(
        s.refusal([&] { return s.session->roles().get<SpeakerController>()->enrollSpeaker(id, shortAudio, "wav"); }),
        "Zu kurz: mindestens 15 s, besser 30–120 s");
    EXPECT_EQ(s.refusal([&] {
        return s.session->roles().get<SpeakerController>()->enrollSpeaker(id, std::string(2000, 'x'), "mp3");
    }),
              "Datei nicht lesbar (WAV, M4A oder MP3 nehmen)");
    // The flag has to fall after a refusal as well. While it is set, further enrolments are turned
    // away because one is said to be under way.
    EXPECT_FALSE(s.probe().speakerState().enrolling);
    EXPECT_FALSE(s.samplesLeft());
}

// Checks a recording for cloning without making a clone. A recording that does not suffice gives a
// normal answer with "ok" false; a request that makes no sense, such as an empty cut or an unknown
// card, is refused.
TEST(LiveSessionSpeakers, ChecksASample)
{
    SpeakerSession s;
    const auto id = s.card("Anna");
    const auto audio = speechWAV(s.dir / "anna.wav", 45);
    // The format is given in capitals here and in small letters further down; both are taken.
    const auto check = s.call([&] {
        return s.session->roles().get<SpeakerController>()->checkCloneSample(id, audio, "WAV", std::nullopt,
                                                                             std::nullopt);
    })["check"];
    EXPECT_EQ(check["ok"], true);
    EXPECT_EQ(check["totalSeconds"], 45.0);
    EXPECT_EQ(check["usedSeconds"], 45.0);
    EXPECT_FALSE(check.contains("speechShare"));
    // 45 s is more than the 30 s a clone needs but less than the advised minute, so the sample
    // passes with a warning.
    EXPECT_EQ(check["warnings"], JSON::array({"Nur 45 s Sprache – geht, ideal sind 1–3 min."}));
    // The two numbers are the start and end of a cut in seconds: 5 to 20 leaves 15 s, which is
    // under the 30 s needed, so "ok" is false although the whole recording passed.
    const auto cut = s.call([&] {
        return s.session->roles().get<SpeakerController>()->checkCloneSample(id, audio, "wav", 5.0, 20.0);
    })["check"];
    EXPECT_EQ(cut["totalSeconds"], 15.0);
    EXPECT_EQ(cut["ok"], false);
    EXPECT_EQ(s.refusal([&] {
        return s.session->roles().get<SpeakerController>()->checkCloneSample(id, audio, "wav", 10.0, 5.0);
    }),
              "Ausschnitt leer: Ende muss nach dem Anfang liegen.");
    EXPECT_EQ(s.refusal([&] {
        return s.session->roles().get<SpeakerController>()->checkCloneSample("nix", audio, "wav", std::nullopt,
                                                                             std::nullopt);
    }),
              "Sprecher unbekannt");
    EXPECT_FALSE(s.samplesLeft());
}

// Goes from the missing consent through a successful clone to its deletion, looking both at the
// session's answers and at what arrived at the server.
TEST(LiveSessionSpeakers, ClonesWithConsentAndDeletesOnlyItsOwnClones)
{
    SpeakerSession s;
    const auto id = s.card("Anna");
    const auto other = s.card("Bert", "male");
    const auto audio = speechWAV(s.dir / "anna.wav", 65);
    EXPECT_EQ(
        s.refusal([&] {
            return s.session->roles().get<SpeakerController>()->cloneSpeakerVoice(id, audio, "wav", false, false,
                                                                                  std::nullopt, std::nullopt);
        }),
        "Ohne Einverständnis kein Klon: bitte bestätigen, dass die Person dem Klonen ihrer Stimme zugestimmt hat.");
    // The consent is checked before any request goes out, so the recording has not left the
    // session.
    EXPECT_TRUE(s.eleven.cloneRequests().empty());

    // Consent and enrolment are both set: one recording gives the card its cloned voice and its
    // fingerprint for recognition.
    auto doc = s.clone(id, audio, true, true);
    const auto reply = doc["clone"];
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    // The local server names the voice of its first clone "klon1". Each rig has its own server, so
    // the same name turns up in the other tests.
    EXPECT_EQ(reply["voiceID"], "klon1");
    EXPECT_EQ(reply["name"], "Anna (Kelvane)");
    const auto card = doc["profiles"][0];
    EXPECT_EQ(card["elevenVoiceID"], "klon1");
    EXPECT_EQ(card["cloneByApp"], true);
    EXPECT_EQ(card["enrolled"], true);
    EXPECT_TRUE(card.contains("cloneConsentAt"));
    EXPECT_EQ(card["appClones"][0]["assigned"], true);
    EXPECT_EQ(card["appClones"][0]["sampleSeconds"], 65.0);
    EXPECT_TRUE(s.logged("Stimme von „Anna“ geklont (ElevenLabs, 65 s Sample) und der Karte zugewiesen"));
    EXPECT_FALSE(s.samplesLeft());

    const auto request = s.eleven.cloneRequests().at(0);
    // Cuts off "multipart/form-data; boundary=", which is 19 + 2 + 9 = 30 characters, and leaves
    // the boundary itself. A header written differently would break this cut.
    const auto parts = FakeElevenLabsServer::parseMultipart(request.body, request.header("content-type").substr(30));
    // The parts are looked at by position: the name, the description, the labels as JSON and, in
    // last place, the audio. The count is asserted because the lines below index into the list.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].body, "Anna (Kelvane)");
    EXPECT_NE(parts[1].body.find("(Sprecherkarte anna, 65 s Sample)"), std::string::npos);
    EXPECT_EQ(JSON::parse(parts[2].body),
              (JSON{{"app", "kelvane-live"}, {"card", "anna"}, {"language", "de"}, {"gender", "female"}}));
    // 65 s at 32 kHz, 16 bit.
    EXPECT_EQ(parts[4].body.size(), 44u + 65u * 32000u * 2u);

    // The voice exists and was made by the app, but for another card. It gets the same refusal as
    // a voice nobody here knows, and neither attempt reaches the server.
    EXPECT_EQ(
        s.refusal([&] { return s.session->roles().get<SpeakerController>()->deleteSpeakerClone(other, "klon1"); }),
        "Nur Stimmen, die die App selbst für diese Karte angelegt hat, können hier gelöscht werden.");
    EXPECT_EQ(s.refusal([&] { return s.session->roles().get<SpeakerController>()->deleteSpeakerClone(id, "fremd"); }),
              "Nur Stimmen, die die App selbst für diese Karte angelegt hat, können hier gelöscht werden.");
    EXPECT_TRUE(s.eleven.deletedVoices().empty());
    // Removes the voice from the account, from the card and from the card's list of clones.
    // Without its clone the card has an empty voice id.
    doc = s.call([&] { return s.session->roles().get<SpeakerController>()->deleteSpeakerClone(id, "klon1"); });
    EXPECT_EQ(s.eleven.deletedVoices(), (std::vector<std::string>{"klon1"}));
    EXPECT_EQ(doc["profiles"][0]["elevenVoiceID"], "");
    EXPECT_TRUE(doc["profiles"][0].contains("cloneConsentAt")) << "the consent stays";
    EXPECT_EQ(doc["profiles"][0]["appClones"], JSON::array());
    EXPECT_TRUE(s.logged("Klon „Anna (Kelvane)“ bei ElevenLabs gelöscht"));
}

// Runs through the ways a clone can fail, one after another on the same card. After each the card
// must be as before, since a half-finished clone would leave it pointing at a voice that does not
// exist.
TEST(LiveSessionSpeakers, ARefusedSampleOrAccountChangesNothing)
{
    SpeakerSession s;
    const auto id = s.card("Anna");
    auto doc = s.clone(id, speechWAV(s.dir / "kurz.wav", 20));
    EXPECT_EQ(doc["clone"]["ok"], false);
    // A poor sample is reported inside a normal answer, with a code and the details of the check,
    // so the caller can still show the cards.
    EXPECT_EQ(doc["clone"]["code"], "sample");
    EXPECT_EQ(doc["clone"]["error"], "Zu kurz: 20 s, mindestens 30 s (ideal 1–3 min).");
    EXPECT_TRUE(doc["clone"].contains("check"));
    EXPECT_TRUE(s.eleven.cloneRequests().empty());

    // Bytes that cannot be decoded get the same code, but no "check": the comparison is with the
    // whole object, so an extra key would fail it.
    doc = s.clone(id, std::string(3000, 'x'));
    EXPECT_EQ(doc["clone"],
              (JSON{{"ok", false}, {"code", "sample"}, {"error", "Datei nicht lesbar (WAV, M4A oder MP3 nehmen)"}}));

    // The next clone request is answered with the account's voice limit. The session turns this
    // into the code "quota" and adds how many voice places are taken.
    s.eleven.failNextClone(400, R"({"detail":{"status":"voice_limit_reached","message":"limit"}})");
    doc = s.clone(id, speechWAV(s.dir / "gut.wav", 40));
    EXPECT_EQ(doc["clone"]["code"], "quota");
    const std::string error = doc["clone"]["error"];
    EXPECT_TRUE(error.ends_with(" Belegt: 3 von 30 Stimmplätzen.")) << error;
    EXPECT_EQ(doc["profiles"][0]["elevenVoiceID"], "");
    // The ledger is read afresh from its file, so this checks what is on disk and not what the
    // session remembers.
    EXPECT_TRUE(VoiceCloneLedger(s.dir / "eleven-clones.json").all().empty());
    EXPECT_FALSE(s.probe().speakerState().cloning);

    // Enrolment with too short a recording ends the clone before it is tried.
    EXPECT_EQ(s.refusal([&] {
        // With 10 s the sample is too short for both purposes. The text names 15 s, the minimum
        // for enrolment, not the 30 s for a clone, which shows that enrolment comes first.
        return s.session->roles().get<SpeakerController>()->cloneSpeakerVoice(
            id, speechWAV(s.dir / "zehn.wav", 10), "wav", true, true, std::nullopt, std::nullopt);
    }),
              "Zu kurz: mindestens 15 s, besser 30–120 s");
    EXPECT_FALSE(s.probe().speakerState().cloning);
    EXPECT_FALSE(s.probe().speakerState().enrolling);
    // Of the four attempts one reached the server, the one answered with the voice limit. The
    // other three ended before any request.
    EXPECT_EQ(s.eleven.cloneRequests().size(), 1u);
    EXPECT_FALSE(s.samplesLeft());
}

// Starts the session on a damaged folder: a card file that cannot be read and a directory where
// the clone ledger should be a file. The session must still work, lose no old data and say what is
// wrong.
TEST(LiveSessionSpeakers, BrokenFilesAreKeptAsideAndFailedLedgerWritesLogged)
{
    SpeakerSession s([](const fs::path& dir) {
        // This is valid JSON but no usable card, as it has nothing but an id. So the file counts
        // as unreadable for its content, not for its syntax.
        test::writeText(dir / "speakers.json", R"([{"id":"a"}])");
        // A folder where the ledger's file should be: every write of it fails.
        fs::create_directories(dir / "eleven-clones.json");
    });
    const auto id = s.card("Anna");
    bool keptAside = false;
    // The name goes on after "broken-" with a part the test does not know, so it is found by its
    // beginning: rfind with position 0 matches at the start or not at all.
    for (const auto& entry : fs::directory_iterator(s.dir.path()))
        if (entry.path().filename().string().rfind("speakers.json.broken-", 0) == 0) {
            keptAside = true;
            // The old content must be unchanged, so that someone can still rescue cards from it by
            // hand.
            EXPECT_EQ(test::readText(entry.path()), R"([{"id":"a"}])");
        }
    EXPECT_TRUE(keptAside);
    bool warned = false;
    // The message ends with the new file name, so its beginning is compared.
    for (const auto& m : s.logMessages()) warned |= m.rfind("Sprecherkarten unlesbar, beiseitegelegt als ", 0) == 0;
    EXPECT_TRUE(warned);
    // The folder is said as soon as the ledger is read, not first when a clone is lost.
    bool folderSaid = false;
    for (const auto& m : s.logMessages())
        folderSaid |= m.rfind("Klon-Liste: an Stelle von eleven-clones.json liegt keine Datei", 0) == 0;
    EXPECT_TRUE(folderSaid) << testing::PrintToString(s.logMessages());
    EXPECT_TRUE(fs::is_directory(s.dir / "eleven-clones.json"));

    // A clone the ledger cannot hold is no clone: after a restart nothing would prove the voice
    // ours to delete. It is removed from the account again and the caller hears why.
    try {
        // The exception is expected, so it is caught here by type and its text compared. Coming
        // past this call without one fails the test.
        s.clone(id, speechWAV(s.dir / "gut.wav", 40));
        FAIL() << "a clone the ledger does not hold was answered as made";
    } catch (const WriteError& e) {
        EXPECT_EQ(std::string(e.what()), "eleven-clones.json nicht gespeichert: an Stelle der Datei steht ein Ordner");
    }
    // One request and one deletion: the voice was really made at the server, then taken back when
    // the ledger could not be written. Without the deletion it would go on filling a voice place.
    ASSERT_EQ(s.eleven.cloneRequests().size(), 1u);
    EXPECT_EQ(s.eleven.deletedVoices(), (std::vector<std::string>{"klon1"}));
    const auto doc = s.call([&] { return s.session->roles().get<SpeakerController>()->speakersJSON(); });
    EXPECT_EQ(doc["profiles"][0]["elevenVoiceID"], "") << doc.dump();
    EXPECT_TRUE(s.logged("Stimme von „Anna“ nicht geklont: eleven-clones.json nicht gespeichert: an Stelle der Datei "
                         "steht ein Ordner"));
    // Waited for instead of expected at once, because this line may come after the reply. It is
    // about the ledger as such, while the line above is about the card's clone.
    ASSERT_TRUE(s.runUntil([&] {
        for (const auto& m : s.logMessages())
            if (m.rfind("Klon-Liste nicht gespeichert (", 0) == 0) return true;
        return false;
    })) << testing::PrintToString(s.logMessages());
}

// Being inside the strand's turn is not the same as being bound to the strand. A coroutine started
// on the plain executor resumes there after a wait, so an operation that judged by the moment of
// the call would go on changing the session off the strand.
TEST(LiveSessionSpeakers, ACallerInsideTheStrandsTurnOnAnotherExecutorIsTakenOntoTheStrand)
{
    SpeakerSession s;
    const auto id = s.card("Anna");
    const std::string voice = s.clone(id, speechWAV(s.dir / "gut.wav", 40))["clone"]["voiceID"];
    // Started from inside the strand's turn, but on the plain executor: the removal waits
    // on the network and must still come back to the strand afterwards.
    std::optional<std::string> reply;
    // `reply` and `voice` are locals of the test and are used by reference or copied into the
    // call, so the test must wait below until the coroutine has ended.
    boost::asio::dispatch(s.session->strand(), [&] {
        boost::asio::co_spawn(s.io.get_executor(),
                              s.session->roles().get<SpeakerController>()->deleteSpeakerClone(id, voice),
                              [&](std::exception_ptr e, std::string r) {
                                  // On an error `reply` stays empty, so the wait below fails
                                  // instead of the test reading a missing value.
                                  if (!e) reply = std::move(r);
                              });
    });
    ASSERT_TRUE(s.runUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(s.eleven.deletedVoices(), (std::vector<std::string>{voice}));
    EXPECT_EQ(JSON::parse(*reply)["profiles"][0]["elevenVoiceID"], "");
}

// A preview costs credits, so the same request must be paid once and then come from the cache.
// Before that, the test goes through the requests turned away for lacking a usable voice or word.
TEST(LiveSessionSpeakers, PreviewsAreRenderedOnceAndServedFromTheCache)
{
    SpeakerSession s;
    EXPECT_EQ(s.refusal([&] {
        return s.session->roles().get<PronunciationController>()->pronunciationPreview(R"({"spoken":"Jäger"})");
    }),
              "Bitte eine Stimme wählen.");
    // A voice name of 201 characters is treated like a missing one.
    EXPECT_EQ(s.refusal([&] {
        return s.session->roles().get<PronunciationController>()->pronunciationPreview(
            JSON{{"voice", std::string(201, 'v')}}.dump());
    }),
              "Bitte eine Stimme wählen.");
    // The voice is valid here, so the refusal is about the word: one with a leading hyphen, one
    // with a slash and an empty one.
    for (const char* spoken : {"-Jäger", "a/b", ""})
        EXPECT_EQ(s.refusal([&] {
            return s.session->roles().get<PronunciationController>()->pronunciationPreview(
                JSON{{"voice", "eleven:anna1"}, {"spoken", spoken}}.dump());
        }),
                  "Bitte ein Wort oder einen Vorschlag zum Anhören angeben.")
            << spoken;
    // Blanks at the ends are dropped and the double blank inside becomes one, giving "O’Neil Jr.".
    // The sentence around it adds its own full stop, hence the two dots in the expected text.
    const std::string request = R"({"voice":"eleven:anna1","language":"de","spoken":"  O’Neil  Jr. "})";
    const auto first =
        s.call([&] { return s.session->roles().get<PronunciationController>()->pronunciationPreview(request); });
    EXPECT_EQ(first["text"], "Heute predigt Pastor O’Neil Jr..");
    EXPECT_EQ(first["cached"], false);
    EXPECT_EQ(first["paid"], true);
    // The first rendering is charged at one credit per character of the spoken text.
    EXPECT_EQ(first["credits"], first["characters"]);
    EXPECT_EQ(first["url"], "/api/pronunciation/preview/" + first["id"].get<std::string>() + ".wav");
    const auto second =
        s.call([&] { return s.session->roles().get<PronunciationController>()->pronunciationPreview(request); });
    EXPECT_EQ(second["cached"], true);
    EXPECT_EQ(second["credits"], 0);
    EXPECT_EQ(second["id"], first["id"]);
    EXPECT_DOUBLE_EQ(second["seconds"].get<double>(), first["seconds"].get<double>());
    // Both calls together led to one request at the server, which proves the second answer came
    // from the cache and not merely with the same id.
    EXPECT_EQ(s.eleven.speechRequests().size(), 1u);

    std::optional<std::string> audio;
    s.await([&]() -> boost::asio::awaitable<void> {
        audio = co_await s.session->roles().get<PronunciationController>()->pronunciationPreviewAudio(first["id"]);
    });
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->substr(0, 4), "RIFF");

    const auto sample = s.call([&] {
        return s.session->roles().get<PronunciationController>()->pronunciationPreview(
            R"({"voice":"eleven:anna1","sample":-1})");
    });
    // A negative sample number is brought into range: -1 comes back as 9.
    EXPECT_EQ(sample["sample"], 9);
    EXPECT_EQ(sample["fallback"], false);
    const auto probe = s.call([&] {
        return s.session->roles().get<PronunciationController>()->pronunciationPreview(
            R"({"voice":"eleven:anna1","probe":true,"language":"fr"})");
    });
    // The spoken text is English here although the request names French.
    EXPECT_EQ(probe["text"], "Welcome! This is how my voice sounds in the translation.");
}

// Reads the account once and then looks for the same figures in the costs and in the session's
// status. The order counts: the costs are asked for after the account has been read.
TEST(LiveSessionSpeakers, TheAccountReadingFeedsTheCreditMeter)
{
    SpeakerSession s;
    const auto account = s.call([&] { return s.session->roles().get<CostsController>()->elevenLabsAccountJSON(); });
    EXPECT_EQ(account["used"], 1200);
    EXPECT_EQ(account["limit"], 100000);
    EXPECT_EQ(account["tier"], "creator");
    // The account answer is passed on raw; the meter's reading of it is in the costs.
    EXPECT_FALSE(account.contains("credits"));
    const auto costs = s.call([&] { return s.session->roles().get<CostsController>()->costsJSON(); });
    // The limit less what is used: 100,000 - 1,200.
    EXPECT_EQ(costs["eleven"]["left"], 98800);
    EXPECT_EQ(costs["eleven"]["priceSource"], "Creator: 22 $ / 100.000 Credits");
    SessionInfo status;
    s.await([&]() -> boost::asio::awaitable<void> { status = co_await s.session->status(); });
    EXPECT_FALSE(status.elevenCredits) << "no voice director yet";
    // The status shows the credits once prepare has set up the voice director. Before that the
    // field is empty although the account has already been read.
    s.await([&] { return s.session->prepare(); });
    s.await([&]() -> boost::asio::awaitable<void> { status = co_await s.session->status(); });
    ASSERT_TRUE(status.elevenCredits);
    EXPECT_EQ(status.elevenCredits->used, 1200);
}

// Goes through the operations of the app's window, which take a path instead of bytes and report a
// refusal as text in the answer instead of throwing.
TEST(LiveEngineSpeakers, TheWindowsOperationsReadTheFileAndAnswerWithText)
{
    SpeakerSession s;
    // The engine works on the rig's session, so a card made through the rig is known to it.
    auto engine = LiveEngine::create(s.session, s.dir / "web", s.dir / "hls", nullptr);
    // Runs one operation to its end and returns its answer, which holds either `data` or `error`.
    // That is why the checks below can compare a refusal without catching anything.
    auto run = [&](auto op) {
        AppAnswer answer;
        s.await([&]() -> boost::asio::awaitable<void> { answer = co_await op(); });
        return answer;
    };
    const auto id = s.card("Anna");
    test::writeText(s.dir / "klein.wav", std::string(1000, 'x'));
    EXPECT_EQ(run([&] { return engine->speakerEngine().cloneSampleCheck(id, s.dir / "klein.wav"); }).error,
              "Datei nicht lesbar");
    // The file name has no extension, and the sample is still accepted as audio.
    speechWAV(s.dir / "Aufnahme", 40);
    const auto check = run([&] { return engine->speakerEngine().cloneSampleCheck(id, s.dir / "Aufnahme"); });
    ASSERT_TRUE(check.data) << check.error.value_or("");
    EXPECT_EQ(JSON::parse(*check.data)["check"]["ok"], true);
    // The consent is the last flag here, while cloneSpeakerVoice takes it before the flag for
    // enrolment. Mixing up the two would clone without consent.
    EXPECT_EQ(
        run([&] { return engine->speakerEngine().voiceClone(id, s.dir / "Aufnahme", true, false); }).error,
        "Ohne Einverständnis kein Klon: bitte bestätigen, dass die Person dem Klonen ihrer Stimme zugestimmt hat.");
    const auto cloned = run([&] { return engine->speakerEngine().voiceClone(id, s.dir / "Aufnahme", true, true); });
    ASSERT_TRUE(cloned.data);
    EXPECT_EQ(JSON::parse(*cloned.data)["clone"]["ok"], true);
    const auto preview = run([&] { return engine->speakerEngine().clonePreview("klon1", "de"); });
    ASSERT_TRUE(preview.data) << preview.error.value_or("");
    EXPECT_EQ(preview.data->substr(0, 4), "RIFF");
    EXPECT_EQ(run([&] { return engine->speakerEngine().cloneDelete("nix", "klon1"); }).error, "Sprecher unbekannt");
    // The clone goes before the card: deleting a clone needs the card it belongs to, as the
    // refusal for an unknown card above shows.
    EXPECT_TRUE(run([&] { return engine->speakerEngine().cloneDelete(id, "klon1"); }).data);
    EXPECT_TRUE(run([&] { return engine->speakerEngine().speakerDelete(id); }).data);
    std::optional<std::string> cards;
    // The list of cards comes as optional text and not as an AppAnswer, so it does not go through
    // `run`.
    s.await([&]() -> boost::asio::awaitable<void> { cards = co_await engine->speakerEngine().speakerCards(); });
    EXPECT_EQ(JSON::parse(*cards)["profiles"], JSON::array());
}

TEST(LiveSessionSpeakers, TheVoiceHasTheGenderOfTheCardChosenBeforeTheStart)
{
    struct Case {
        std::string gender;
        // As the card holds it: a card saved without a gender is a man's.
        std::string expectedGender;
        std::string voice;
    };
    // The last case traces the default: an empty gender is stored as "male", and so the voice is
    // M4 and not F5.
    for (const auto& c : std::vector<Case>{{"female", "female", "F5"}, {"male", "male", "M4"}, {"", "male", "M4"}}) {
        // Each case has a new session, because the point is a card chosen before prepare. In a
        // session already prepared the voice director would exist before the choice.
        SpeakerSession s;
        const auto id = s.card("Gast", c.gender);
        s.call([&] { return s.session->roles().get<SpeakerController>()->setSpeakerMode(id); });
        s.await([&] { return s.session->prepare(); });
        auto director = s.probe().voices().director;
        ASSERT_TRUE(director);
        const auto context = director->currentContext();
        EXPECT_EQ(context.state, VoiceState::speaker) << c.gender;
        EXPECT_EQ(context.speakerName, "Gast");
        EXPECT_EQ(context.speakerGender, c.expectedGender);
        // Without a clone of the card the generic voice of its gender speaks.
        EXPECT_EQ(director->choice("de").value, c.voice) << c.gender;
    }
}

// Feeds the recognition by hand and checks which of three sources decides the voice: the fixed
// mode, the recognised card or the gender heard from the pitch. Here the mode changes after
// prepare, so the running voice director has to follow.
TEST(LiveSessionSpeakers, InAutomaticModeTheRecognisedSpeakerAndGenderChooseTheVoice)
{
    SpeakerSession s;
    const auto id = s.card("Pastorin Jäger", "female");
    s.await([&] { return s.session->prepare(); });
    auto director = s.probe().voices().director;
    ASSERT_TRUE(director);
    struct Case {
        std::string mode;
        // An empty value means the recognition has heard nothing of that kind: no known card, or
        // no pitch.
        std::optional<std::string> card;
        std::optional<std::string> gender;
        VoiceState state;
        std::string speakerGender;
    };
    // In "auto" a recognised card wins over the pitch. "weg" is the id of no card, so the pitch
    // decides there, and with nothing heard the voice is a man's. The fixed modes ignore both:
    // "guest" stays male although the card and a woman's pitch are heard.
    const std::vector<Case> cases{
        {"auto", std::nullopt, std::nullopt, VoiceState::male, "male"},
        {"auto", std::nullopt, "female", VoiceState::female, "female"},
        {"auto", id, "male", VoiceState::speaker, "female"}, // the card knows better than the pitch
        {"auto", "weg", "female", VoiceState::female, "female"},
        {"male", std::nullopt, "female", VoiceState::male, "male"},
        {"female", std::nullopt, std::nullopt, VoiceState::female, "female"},
        {"guest", id, "female", VoiceState::male, "male"},
    };
    for (const auto& c : cases) {
        s.call([&] { return s.session->roles().get<SpeakerController>()->setSpeakerMode(c.mode); });
        // What the recognition hears: two clear votes for the card after a pause, and a pitch.
        s.onSession([&] {
            // Both are reset first, since the cases share one session and votes from the case
            // before would otherwise still count.
            auto& heard = s.probe().speakerRuntime();
            heard.decider.reset();
            heard.gender.reset();
            // The score of 0.9 is well above the threshold of 0.4 that the cards test reads from a
            // new session.
            if (c.card)
                for (double t : {1.0, 2.0}) heard.decider.feed({{*c.card, 0.9f}}, t, 0.0);
            // 210 Hz is heard as a woman's voice and 110 Hz as a man's.
            if (c.gender) heard.gender.feed(*c.gender == "female" ? 210.0 : 110.0);
            // Feeding alone changes nothing the director sees. This call works out the context
            // from the mode and the recognition and passes it on.
            s.probe().updateVoiceContext("erkannt", std::nullopt);
        });
        const auto context = director->currentContext();
        EXPECT_EQ(context.state, c.state) << c.mode << " " << c.card.value_or("-") << " " << c.gender.value_or("-");
        EXPECT_EQ(context.speakerGender, c.speakerGender) << c.mode << " " << c.gender.value_or("-");
        EXPECT_EQ(context.speakerName, c.state == VoiceState::speaker ? "Pastorin Jäger" : "");
        // The voice named for a language follows (a woman's on-device voice is F5, a man's M4).
        const std::string shown =
            context.speakerGender == "female" && c.state != VoiceState::male ? "KI-Stimme F5" : "KI-Stimme M4";
        // The description may be written later than the context, so it is waited for. `contains`
        // is asked first because `at` throws for a language not yet there.
        EXPECT_TRUE(s.runUntil([&] {
            const auto& texts = s.probe().voices().voiceDescriptions;
            return texts.contains("fr") && texts.at("fr") == shown;
        })) << c.mode
            << " " << shown;
    }
}
// Stores a large picture, looks at the file that comes out of it, then replaces and removes it.
TEST(LiveSessionSpeakers, APhotoIsKeptSmallAndUprightAndAChangeGivesANewName)
{
    SpeakerSession s;
    const auto id = s.card("Pastor Walther", "male");
    RGBImage big(1600, 1200);
    // The repeating byte pattern keeps the picture from being one flat colour.
    for (std::size_t i = 0; i < big.pixels.size(); ++i) big.pixels[i] = static_cast<std::uint8_t>(i % 251);
    const auto png = encodePNG(big);
    ASSERT_TRUE(png);
    auto doc = s.call([&] { return s.session->roles().get<SpeakerController>()->setSpeakerPhoto(id, *png); });
    ASSERT_TRUE(doc["profiles"][0].contains("photo"));
    const std::string first = doc["profiles"][0]["photo"];
    // The page's address of the photo, versioned by the file's random part.
    EXPECT_TRUE(first.starts_with("/api/speakers/pastor-walther/photo?v=")) << first;
    // The version has 8 characters.
    EXPECT_EQ(first.size(), std::string("/api/speakers/pastor-walther/photo?v=").size() + 8) << first;
    EXPECT_TRUE(s.logged("Foto für „Pastor Walther“ gespeichert"));
    std::optional<fs::path> file;
    s.await([&]() -> boost::asio::awaitable<void> {
        file = co_await s.session->roles().get<SpeakerController>()->speakerPhotoFile(id);
    });
    ASSERT_TRUE(file);
    const std::string stored = test::readText(*file);
    // These three bytes begin a JPEG: a PNG was handed in, but the photo is kept as JPEG.
    EXPECT_EQ(stored.substr(0, 3), std::string("\xFF\xD8\xFF"));
    // The limit of 4000 is far above the stored size, so the numbers below are those of the file
    // itself: 1600 x 1200 divided by 4, with the proportions kept.
    const auto small = uprightThumbnail(stored, 4000);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 400);
    EXPECT_EQ(small->height, 300);

    // The very same picture still gets a new address. A page that has kept the old photo under its
    // address therefore loads the new one.
    doc = s.call([&] { return s.session->roles().get<SpeakerController>()->setSpeakerPhoto(id, *png); });
    EXPECT_NE(doc["profiles"][0]["photo"], first);
    EXPECT_EQ(s.refusal([&] { return s.session->roles().get<SpeakerController>()->setSpeakerPhoto(id, "kein Bild"); }),
              "Bild nicht lesbar (JPEG oder PNG nehmen)");
    EXPECT_EQ(s.refusal([&] { return s.session->roles().get<SpeakerController>()->setSpeakerPhoto("nix", *png); }),
              "Sprecher unbekannt");
    doc = s.call([&] { return s.session->roles().get<SpeakerController>()->deleteSpeakerPhoto(id); });
    EXPECT_FALSE(doc["profiles"][0].contains("photo"));
    EXPECT_TRUE(s.logged("Foto von „Pastor Walther“ entfernt"));
}

// Saves one card again and again with odd values and checks how each field is read: what is
// converted, what is limited, what clears the field and what leaves it alone.
TEST(LiveSessionSpeakers, ACardIsReadByTheFieldRulesOfThePage)
{
    SpeakerSession s;
    // Three of the four bodies are valid JSON. They are refused all the same because a card has to
    // be an object.
    for (const char* body : {"[]", "\"Anna\"", "kein JSON", "7"})
        EXPECT_EQ(s.refusal([&] { return s.session->roles().get<SpeakerController>()->saveSpeaker(body); }),
                  "JSON nötig")
            << body;
    const auto id = s.card("Anna");
    // Adds the id to a copy of the fields, so every save changes the same card. The session has
    // just this one, hence the first row.
    auto save = [&](const JSON& fields) {
        JSON body = fields;
        body["id"] = id;
        return s.call(
            [&] { return s.session->roles().get<SpeakerController>()->saveSpeaker(body.dump()); })["profiles"][0];
    };
    struct Case {
        JSON fields;
        std::optional<JSON> consent; // none: the key is absent
        std::optional<JSON> color;
        bool hidden = false;
    };
    // The order matters, as each case starts from the card the one before left. The colour 2.9 is
    // cut to 2 and stays 2 while it is not sent, 9 is limited to 7, and the text "3" or null
    // clears it. A consent that is no proper time, like "gestern" or 17, clears the earlier one.
    const std::vector<Case> cases{
        {{{"cloneConsentAt", "2025-03-02T10:15:00Z"}, {"color", 2.9}}, "2025-03-02T10:15:00Z", 2},
        {{{"cloneConsentAt", "gestern"}}, std::nullopt, 2},
        {{{"cloneConsentAt", "2025-03-02T10:15:00Z"}}, "2025-03-02T10:15:00Z", 2},
        {{{"cloneConsentAt", 17}}, std::nullopt, 2},
        {{{"color", 9}, {"hidden", true}}, std::nullopt, 7, true},
        {{{"hidden", false}}, std::nullopt, 7},
        {{{"color", "3"}}, std::nullopt, std::nullopt},
        {{{"color", 4}}, std::nullopt, 4},
        {{{"color", nullptr}, {"hidden", true}}, std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto row = save(c.fields);
        EXPECT_EQ(row.contains("cloneConsentAt") ? std::optional(row["cloneConsentAt"]) : std::nullopt, c.consent)
            << c.fields.dump();
        EXPECT_EQ(row.contains("color") ? std::optional(row["color"]) : std::nullopt, c.color) << c.fields.dump();
        // Only a hidden card carries the key.
        EXPECT_EQ(row.contains("hidden"), c.hidden) << c.fields.dump();
        if (c.hidden) EXPECT_EQ(row["hidden"], true);
    }
}

// The five LibriVox clips of one reader, end to end: about 25 s of real speech.
std::vector<std::int16_t> readerSpeech()
{
    // The clips are joined in a fixed order, so the same speech comes out each time and two
    // enrolments from it sound like one person.
    std::vector<std::int16_t> all;
    for (const char* clip : {"0870", "0880", "0890", "0920", "0930"}) {
        const auto part = test::wavSamples(test::librivoxClips /
                                           ("sense_and_sensibility_01_austen_64kb-" + std::string(clip) + ".wav"));
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A session whose input the test feeds: the reader's speech, pushed in tenths of a second.
struct LiveEnrolmentSession : test::IdleService {
    // `live` chooses whether a service is running when the enrolment starts. The tests cover both,
    // because outside a service the input has to be opened for the recording and closed
    // afterwards.
    explicit LiveEnrolmentSession(bool live)
    {
        setUp("", 0, [](LiveSessionConfig& c) { c.monitorResources = false; });
        if (live) goLive();
    }
    std::string card(const std::string& name)
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> {
            reply = co_await session->roles().get<SpeakerController>()->saveSpeaker(JSON{{"name", name}}.dump());
        });
        return JSON::parse(reply)["profiles"].back()["id"];
    }
    // Started on the strand; the reply, or "!" and the refusal, lands in `reply`.
    void startLive(const std::string& id, double seconds, std::optional<std::string>& reply)
    {
        // The id and the length are copied because the coroutine goes on after this function has
        // returned. `reply` is held by reference and must outlive the coroutine, so tests keep it
        // beside the session and wait for it.
        onSession([&, id, seconds] {
            boost::asio::co_spawn(
                session->strand(),
                [&, id, seconds]() -> boost::asio::awaitable<void> {
                    // A good reply is a JSON object and starts with a brace, so a leading "!"
                    // marks a refusal without doubt. Any other exception is dropped by `detached`;
                    // `reply` then stays empty and the waiting test fails.
                    try {
                        reply = co_await session->roles().get<SpeakerController>()->enrollSpeakerLive(id, seconds);
                    } catch (const ControllerError& e) {
                        reply = std::string("!") + e.what();
                    }
                },
                boost::asio::detached);
        });
    }
    // Like `refusal` of the other rig, but the error is caught inside the coroutine. It can run
    // while a live enrolment is under way in the background.
    std::string refusedNow(std::function<LiveSession::Task<std::string>()> op)
    {
        std::string text = "<keine Ablehnung>";
        await([&]() -> boost::asio::awaitable<void> {
            try {
                co_await op();
            } catch (const ControllerError& e) {
                text = e.what();
            }
        });
        return text;
    }
    // `seconds` of the reader, over and over, as the input delivers it.
    void speak(double seconds)
    {
        // Static, so the clips are read from disk once for all sessions of the process.
        static const std::vector<std::int16_t> reader = readerSpeech();
        const auto total = static_cast<std::size_t>(seconds * 16000);
        // Pieces of 1600 samples are a tenth of a second: 16 s makes 160 of them. A length that is
        // no multiple of this is filled up to a whole piece.
        for (std::size_t at = 0; at < total; at += 1600) {
            std::vector<std::int16_t> piece(1600);
            // The position wraps at the end of the speech, which is how about 25 s of clips can
            // fill two minutes.
            for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = reader[(heard + i) % reader.size()];
            heard += piece.size();
            // The time given is that of the end of the piece, 0.1 s for the first one.
            source->push(AudioChunk{std::move(piece), 16000, static_cast<double>(heard) / 16000});
            // Lets the session work off what is ready after each piece, so the input arrives bit
            // by bit and not as one heap.
            runFor(std::chrono::milliseconds(0));
        }
    }
    // Samples delivered so far, over all calls of `speak`. Both the place in the speech and the
    // input's time go on from here, so the clock does not jump back between two enrolments.
    std::size_t heard = 0;
};

// Enrols the same reader on two cards during a service, which must lead to a warning, then carries
// the cards over to a second session.
TEST(LiveSessionSpeakers, ALiveEnrolmentRecordsTheServicesInputAndWarnsOfALookAlike)
{
    LiveEnrolmentSession s(true);
    const auto first = s.card("Lesung");
    std::optional<std::string> reply;
    s.startLive(first, 20, reply);
    // The enrolment runs in the background, so the test waits until it has begun. Tried earlier,
    // the two refusals below might not come.
    ASSERT_TRUE(s.runUntil([&] { return s.probe().speakerState().enrolling; }));
    // One enrolment at a time, also from a file.
    EXPECT_EQ(s.refusedNow([&] { return s.session->roles().get<SpeakerController>()->enrollSpeakerLive(first, 30); }),
              "Es wird gerade schon eingelernt");
    EXPECT_EQ(s.refusedNow([&] {
        return s.session->roles().get<SpeakerController>()->enrollSpeaker(first, std::string(2000, 'x'), "wav");
    }),
              "Es wird gerade schon eingelernt");
    // One second more than asked for, so the recording is sure to fill up.
    s.speak(21);
    ASSERT_TRUE(s.runUntil([&] { return reply.has_value(); }, std::chrono::seconds(30)));
    ASSERT_NE(reply->front(), '!') << *reply;
    // A card must not be compared with itself, or every enrolment would end in this warning.
    EXPECT_FALSE(s.logged("„Lesung“ klingt sehr ähnlich wie „Lesung“, die Erkennung kann sie verwechseln"));

    // The same reader a second time, on another card, asked for 5 s: the shortest, 15 s, is heard.
    const auto second = s.card("Gast am Pult");
    // The old reply has to go, or the wait further down would be over at once.
    reply.reset();
    s.startLive(second, 5, reply);
    // Speech counts from the moment the recording runs, so the test does not speak before that.
    ASSERT_TRUE(s.runUntil([&] { return s.probe().inputMonitor().testRecording().has_value(); }));
    s.speak(16);
    ASSERT_TRUE(s.runUntil([&] { return reply.has_value(); }, std::chrono::seconds(30)));
    ASSERT_NE(reply->front(), '!') << *reply;
    const auto doc = JSON::parse(*reply);
    EXPECT_EQ(doc["enrolling"], false);
    const auto row = doc["profiles"][1];
    EXPECT_EQ(row["id"], second);
    EXPECT_EQ(row["enrolled"], true);
    EXPECT_EQ(row["enrolledFrom"], "live");
    EXPECT_TRUE(s.logged("Testaufnahme: 15 s von Testquelle"));
    // The recording stays as the session's test recording.
    std::optional<fs::path> recording;
    s.await([&]() -> boost::asio::awaitable<void> {
        recording = co_await s.session->roles().get<AudioController>()->audioTestRecordingURL();
    });
    ASSERT_TRUE(recording);
    // 44 bytes of header plus 480,000 bytes: 15 s at 16 kHz with 2 bytes each, so the recording
    // ends at its length and not with the 16 s spoken.
    EXPECT_EQ(fs::file_size(*recording), 44u + 2u * 15u * 16000u);
    bool enrolledLine = false;
    // The seconds in this line are left open; its beginning and its end are compared.
    for (const auto& m : s.logMessages())
        enrolledLine |= m.starts_with("Sprecher „Gast am Pult“ eingelernt (") && m.ends_with(" s, live)");
    EXPECT_TRUE(enrolledLine) << testing::PrintToString(s.logMessages());
    EXPECT_TRUE(s.logged("„Gast am Pult“ klingt sehr ähnlich wie „Lesung“, die Erkennung kann sie verwechseln"));
    EXPECT_FALSE(s.probe().speakerState().enrolling);
    EXPECT_EQ(s.refusedNow([&] { return s.session->roles().get<SpeakerController>()->enrollSpeakerLive("nix", 30); }),
              "Sprecher unbekannt");

    // The cards enrolled here carry to another installation with their fingerprints.
    std::string cards;
    s.await([&]() -> boost::asio::awaitable<void> {
        cards = co_await s.session->roles().get<SpeakerController>()->speakerCardsJSON();
    });
    // The second session runs no service and has no cards of its own. "enrolled" can be true there
    // just because the fingerprint came with the import.
    LiveEnrolmentSession other(false);
    std::string imported;
    other.await([&]() -> boost::asio::awaitable<void> {
        imported = co_await other.session->roles().get<SpeakerController>()->importSpeakers(cards);
    });
    const auto answer = JSON::parse(imported);
    EXPECT_EQ(answer["imported"]["added"], 2);
    EXPECT_EQ(answer["profiles"][1]["enrolled"], true);
    EXPECT_EQ(answer["profiles"][1]["enrolledFrom"], "live");
}

// Covers the upper limit and the clean-up of the input, then an enrolment that meets a recording
// already running.
TEST(LiveSessionSpeakers, ALiveEnrolmentOutsideAServiceHearsAtMostTwoMinutes)
{
    LiveEnrolmentSession s(false);
    const auto id = s.card("Gast");
    std::optional<std::string> reply;
    // 300 s are asked for, and the log below shows 120 s, the most that is recorded. The 125 s
    // spoken therefore suffice.
    s.startLive(id, 300, reply);
    ASSERT_TRUE(s.runUntil([&] { return s.probe().inputMonitor().testRecording().has_value(); }));
    EXPECT_TRUE(s.logged("Testaufnahme: 120 s von Testquelle"));
    s.speak(125);
    ASSERT_TRUE(s.runUntil([&] { return reply.has_value(); }, std::chrono::seconds(60)));
    ASSERT_NE(reply->front(), '!') << *reply;
    EXPECT_EQ(JSON::parse(*reply)["profiles"][0]["enrolled"], true);
    // The input opened for the recording is closed again.
    EXPECT_EQ(s.source->stops, s.source->starts);

    // A test recording under way is the recording's refusal, passed on; nothing is enrolled.
    const auto other = s.card("Lektorin");
    std::optional<std::string> clip;
    // Starts a plain test recording of 1 s in the background. It waits for input, so it is still
    // running when the enrolment is tried.
    s.onSession([&] {
        boost::asio::co_spawn(
            s.session->strand(),
            [&]() -> boost::asio::awaitable<void> {
                try {
                    co_await s.session->roles().get<AudioController>()->audioTestRecord(1);
                    clip = "fertig";
                } catch (const ControllerError& e) {
                    clip = e.what();
                }
            },
            boost::asio::detached);
    });
    ASSERT_TRUE(s.runUntil([&] { return s.probe().inputMonitor().testRecording().has_value(); }));
    EXPECT_EQ(s.refusedNow([&] { return s.session->roles().get<SpeakerController>()->enrollSpeakerLive(other, 30); }),
              "Testaufnahme läuft schon");
    // The enrolment had already passed its own checks when the recording turned it away. The flag
    // must be down again, or no later enrolment could start.
    EXPECT_FALSE(s.probe().speakerState().enrolling);
    // Gives the plain recording slightly more than its 1 s, which shows that the refused enrolment
    // did not disturb it.
    s.speak(1.1);
    ASSERT_TRUE(s.runUntil([&] { return clip.has_value(); }));
    EXPECT_EQ(clip, "fertig");
    std::string cards;
    s.await([&]() -> boost::asio::awaitable<void> {
        cards = co_await s.session->roles().get<SpeakerController>()->speakersJSON();
    });
    EXPECT_EQ(JSON::parse(cards)["profiles"][1]["enrolled"], false);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
