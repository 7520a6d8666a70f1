/*
 * Checks that the parts of a live session can be used one role at a time. A class that only
 * inherits the roles shows their built-in answers, which are empty data for many queries and a
 * refusal with a German message for many actions. A small fake of a single role logs the commands
 * it receives, and a table of roles is filled from one session object and then changed in one
 * slot. Compile-time checks at the end make sure that a session pointer can be passed wherever one
 * of the listed roles is wanted.
 */
#include "core/control/ControllerRoles.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/control/AudioController.hpp"
#include "core/control/BibleController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/CostsController.hpp"
#include "core/control/CueController.hpp"
#include "core/control/DiagnosticsController.hpp"
#include "core/control/InterfaceOutputsController.hpp"
#include "core/control/LiveSessionController.hpp"
#include "core/control/PlaybackController.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/control/PronunciationController.hpp"
#include "core/control/RemoteController.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/control/TestFilesController.hpp"
#include "core/control/TrainingController.hpp"
#include "core/control/VideoSpeakerController.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::runAwaitable;

// A role whose operations all have defaults needs nothing of its own to stand in for a session
// without the feature.
class BareRoles final : public AudioController,
                        public TestFilesController,
                        public CostsController,
                        public PronunciationController,
                        public SessionLogController,
                        public PlaybackController,
                        public ProPresenterController,
                        public CueController,
                        public RunningOrderController,
                        public SpeakerController,
                        public VideoSpeakerController,
                        public RemoteController,
                        public TrainingController,
                        public InterfaceOutputsController,
                        public DiagnosticsController {};

// The show-control side needs only the session-control role: a fake of it implements its nine
// commands and nothing of the other ninety operations.
class CommandLog final : public SessionControlController {
public:
    // One line of text for each command, in the order of arrival, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> calls;

    // The commands are not coroutines themselves. They build their text and return the task of
    // note(), which does the logging.
    Task<void> start() override { return note("start"); }
    Task<void> pause() override { return note("pause"); }
    Task<void> resume() override { return note("resume"); }
    Task<void> stop() override { return note("stop"); }
    Task<void> setScene(Scene scene) override { return note("scene " + std::string(toString(scene))); }
    Task<void> setSourceLanguage(SourceLanguage source) override { return note("source " + source.rawValue); }
    Task<void> setLanguage(std::string code, bool active) override
    {
        // The parentheses are needed: + binds tighter than ?:, so without them the joined string
        // would become the condition and the line would not compile.
        return note("language " + code + (active ? " on" : " off"));
    }
    Task<void> setRecording(bool on) override { return note(on ? "record on" : "record off"); }
    Task<void> setHints(std::string text) override { return note("hints " + text); }

private:
    // Takes the string by value so that the coroutine keeps its own copy. The callers pass
    // temporaries that are gone once they have returned the task, and a reference could dangle if
    // the body ran after that.
    Task<void> note(std::string call)
    {
        calls.push_back(std::move(call));
        co_return;
    }
};

// Runs a call that is expected to be refused and hands back the error, so that its kind and
// wording can be compared in one EXPECT_EQ. Other exception types pass through and fail the test.
ControllerError refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ControllerError& error) {
        return error;
    }
    ADD_FAILURE() << "no ControllerError";
    return ControllerError::badRequest("");
}

TEST(ControllerRoles, EachRoleAnswersAsASessionWithoutTheFeature)
{
    BareRoles roles;
    // A connection test reports failure in its result, with ok false and a message, and does not
    // throw. The caller can show it like any other test result.
    const auto test = runAwaitable(roles.propresenterTest("127.0.0.1", 1025));
    EXPECT_FALSE(test.ok);
    EXPECT_EQ(test.error, "ProPresenter nicht verfügbar");
    EXPECT_FALSE(runAwaitable(roles.propresenterStatus()));
    // Playlists and thumbnails are queries, but they refuse as well. Only the status above answers
    // with an empty value.
    EXPECT_EQ(refusal([&] { runAwaitable(roles.propresenterPlaylists(true)); }),
              ControllerError::unavailable("ProPresenter nicht eingerichtet"));
    EXPECT_EQ(refusal([&] { runAwaitable(roles.propresenterThumbnail(0)); }),
              ControllerError::unavailable("ProPresenter nicht eingerichtet"));

    EXPECT_TRUE(runAwaitable(roles.recentCues(10, std::nullopt)).empty());
    // Asks for a pause but gets a default LookaheadPause back, without an error. A caller has to
    // look at the returned state to see that nothing was switched.
    EXPECT_EQ(runAwaitable(roles.setLookaheadPause(true, std::string("Regie"))), LookaheadPause{});
    // The feed is a null pointer, so a caller must check it before use.
    EXPECT_EQ(runAwaitable(roles.reasoningFeed()), nullptr);

    // Reading the running order gives an empty one, and the list of shown entries is empty too,
    // while replacing the order or marking an entry as shown is refused.
    EXPECT_TRUE(runAwaitable(roles.runningOrder()).entries.empty());
    EXPECT_EQ(refusal([&] { runAwaitable(roles.setRunningOrder("{}")); }),
              ControllerError::unavailable("Ablauf nicht verfügbar"));
    EXPECT_EQ(refusal([&] { runAwaitable(roles.runningOrderShown("e1", std::nullopt, std::nullopt)); }),
              ControllerError::unavailable("Ablauf nicht verfügbar"));
    EXPECT_TRUE(runAwaitable(roles.runningOrderShownList()).empty());

    // The empty answers keep their JSON shape: an object with an empty profiles list here, and a
    // bare array for the cards.
    EXPECT_EQ(runAwaitable(roles.speakersJSON()), R"({"profiles":[]})");
    EXPECT_EQ(runAwaitable(roles.speakerCardsJSON()), "[]");
    EXPECT_EQ(refusal([&] { runAwaitable(roles.saveSpeaker("{}")); }),
              ControllerError::unavailable("Sprecherkarten nicht verfügbar"));
    // Cloning a voice has its own refusal text, separate from the one for saving a speaker card.
    EXPECT_EQ(refusal([&] { runAwaitable(roles.checkCloneSample("k1", "", "wav", std::nullopt, std::nullopt)); }),
              ControllerError::unavailable("Stimme klonen nicht verfügbar"));
    EXPECT_FALSE(runAwaitable(roles.speakerPhotoFile("k1")));

    // The keys are present with null values, so a reader can tell "not available" from an answer
    // of the wrong shape.
    EXPECT_EQ(runAwaitable(roles.videoSpeakerJSON()), R"({"settings":null,"status":null,"ndiAvailable":false})");
    EXPECT_EQ(refusal([&] { runAwaitable(roles.setVideoSpeaker("{}")); }),
              ControllerError::unavailable("Sprecher über das Bild nicht verfügbar"));

    EXPECT_EQ(runAwaitable(roles.remoteToken()), "");
    EXPECT_EQ(refusal([&] { runAwaitable(roles.remote("start", std::nullopt)); }),
              ControllerError::unavailable("Vuvezivir-Steuerung nicht verfügbar"));

    // Reading gives default training data, whereas storing data and translating a test sentence
    // are refused, each with a message of its own.
    EXPECT_EQ(runAwaitable(roles.training()), TrainingData{});
    EXPECT_EQ(refusal([&] { runAwaitable(roles.setTraining(TrainingData{})); }),
              ControllerError::unavailable("Training nicht verfügbar"));
    EXPECT_EQ(refusal([&] { runAwaitable(roles.trainingTranslate("Amen.", "en")); }),
              ControllerError::unavailable("Testsatz nicht verfügbar"));

    EXPECT_EQ(runAwaitable(roles.interfaceOutputJSON()),
              R"({"settings":null,"status":null,"devices":[],"languages":[]})");
    EXPECT_EQ(refusal([&] { runAwaitable(roles.setInterfaceOutput("{}")); }),
              ControllerError::unavailable("Ausgang zum Interface nicht verfügbar"));

    // Starting the upload is an action, yet it answers with an error state in JSON instead of
    // throwing. Asking for the state afterwards gives idle, so the failed start leaves no trace.
    EXPECT_EQ(runAwaitable(roles.startDiagnosticsUpload()), R"({"state":"error","error":"nicht verfügbar"})");
    EXPECT_EQ(runAwaitable(roles.diagnosticsUploadJSON()), R"({"state":"idle"})");

    // Device and source lists are empty arrays and a subscription yields nothing, but recording a
    // test and listening in are refused.
    EXPECT_EQ(runAwaitable(roles.audioDevicesJSON()), "[]");
    EXPECT_EQ(runAwaitable(roles.ndiSourcesJSON(0.5)), "[]");
    EXPECT_FALSE(runAwaitable(roles.pcmSubscribe("en")));
    EXPECT_EQ(refusal([&] { runAwaitable(roles.audioTestRecord(1)); }),
              ControllerError::unavailable("Testaufnahme nicht verfügbar"));
    EXPECT_EQ(refusal([&] { runAwaitable(roles.listenJSON("{}")); }),
              ControllerError::unavailable("Reinhören nicht verfügbar"));

    EXPECT_EQ(runAwaitable(roles.testFilesJSON()), R"({"folders":[],"files":[]})");
    // Playing is refused, while the player status and the media lookup simply come back empty.
    EXPECT_EQ(refusal([&] { runAwaitable(roles.playTestFile("t1", 2.0)); }),
              ControllerError::unavailable("Testdateien nicht verfügbar"));
    EXPECT_FALSE(runAwaitable(roles.testPlayerStatus()));
    EXPECT_FALSE(runAwaitable(roles.testFileMedia("t1")));

    // These two are empty objects without keys, unlike the file list above, so a reader must cope
    // with absent fields.
    EXPECT_EQ(runAwaitable(roles.costsJSON()), "{}");
    EXPECT_EQ(runAwaitable(roles.elevenLabsAccountJSON()), "{}");

    EXPECT_EQ(runAwaitable(roles.pronunciationInfoJSON()), "{}");
    EXPECT_EQ(refusal([&] { runAwaitable(roles.pronunciationSuggest("{}")); }),
              ControllerError::unavailable("Aussprache-Helfer nicht verfügbar"));
    EXPECT_FALSE(runAwaitable(roles.pronunciationPreviewAudio("p1")));

    // The folder and the running recording are reported as absent rather than as an error, and the
    // log has no entries.
    EXPECT_FALSE(runAwaitable(roles.recordingsFolder()));
    EXPECT_FALSE(runAwaitable(roles.runningRecording()));
    EXPECT_TRUE(runAwaitable(roles.recentLog(10)).empty());
}

// The table of a fake of several roles: every role it is made of is the fake; a side role it
// does not implement stays empty; an area put in a slot answers that role alone.
TEST(ControllerRolesTable, TheControllerFillsEverySlotAndAnAreaReplacesOne)
{
    EXPECT_TRUE(ControllerRoles{}.empty());
    const auto session = std::make_shared<FakeLiveSessionController>();
    ControllerRoles roles = ControllerRoles::of(session);
    EXPECT_FALSE(roles.empty());
    // The cast gives the address of that base inside the fake. An object with several bases can
    // have a different address for each, so the slot has to hold the converted pointer for the
    // comparison to succeed.
    EXPECT_EQ(roles.get<SessionStatusController>().get(), static_cast<SessionStatusController*>(session.get()));
    EXPECT_EQ(roles.get<CueController>().get(), static_cast<CueController*>(session.get()));
    EXPECT_EQ(roles.get<TrainingController>().get(), static_cast<TrainingController*>(session.get()));
    EXPECT_EQ(roles.get<DiagnosticsController>().get(), static_cast<DiagnosticsController*>(session.get()));
    EXPECT_EQ(roles.get<AudienceController>().get(), static_cast<AudienceController*>(session.get()));
    EXPECT_EQ(roles.get<SessionLogController>().get(), static_cast<SessionLogController*>(session.get()));
    EXPECT_EQ(roles.get<PlaybackController>().get(), static_cast<PlaybackController*>(session.get()));
    // An empty slot comes back as a null pointer, so callers must check roles that a session may
    // lack.
    EXPECT_EQ(roles.get<BibleController>(), nullptr);
    EXPECT_EQ(roles.get<SpeechModelController>(), nullptr);
    // A null session gives an empty table.
    EXPECT_TRUE(ControllerRoles::of(std::shared_ptr<FakeLiveSessionController>()).empty());

    auto area = std::make_shared<BareRoles>();
    // The area also implements CueController, but set() touches only the slot named in its
    // template argument. The cue slot checked below therefore still points to the session.
    roles.set<TrainingController>(area);
    EXPECT_EQ(roles.get<TrainingController>().get(), static_cast<TrainingController*>(area.get()));
    EXPECT_EQ(roles.get<CueController>().get(), static_cast<CueController*>(session.get()));
}

TEST(ControllerRoles, ATestTranslationHasAllSevenKeysAndTheSentenceChecks)
{
    const TrainingTranslation t{"Amen.", "Amen.", "en", "Amen.", "Attrappe", {"Amen"}, {}};
    const JSON encoded = json::encode(t);
    // The last field is left empty above and is still written, since all seven keys are counted.
    EXPECT_EQ(encoded.size(), 7u);
    EXPECT_EQ(json::decode<TrainingTranslation>(encoded), t);
    JSON missing = encoded;
    missing.erase("examples");
    // Decoding does not fill in a default for the erased key but throws, so a sender has to
    // include it.
    EXPECT_THROW(json::decode<TrainingTranslation>(missing), DecodeError);
    // checked() returns the trimmed sentence, and callers should go on with that return value.
    EXPECT_EQ(TrainingTranslation::checked("  Amen. \n", "en", SourceLanguage::de()), "Amen.");
    // Characters, not bytes: 600 umlauts pass.
    std::string umlauts;
    // "ü" takes two bytes in UTF-8, so the string has 1200 bytes but 600 characters, exactly the
    // limit. The one added below makes 601 and is refused.
    for (int i = 0; i < 600; ++i) umlauts += "ü";
    EXPECT_EQ(TrainingTranslation::checked(umlauts, "en", SourceLanguage::de()), umlauts);
    EXPECT_EQ(refusal([&] { TrainingTranslation::checked(umlauts + "ü", "en", SourceLanguage::de()); }),
              ControllerError::badRequest("Testsatz zu lang (max. 600 Zeichen)"));
    // "de" is well formed but equals the source language, so there would be nothing to translate.
    // The entries with dots or a slash are no language codes and get the same message.
    for (const char* bad : {"", "de", ".", "..", ".en", "en/x"})
        EXPECT_EQ(refusal([&] { TrainingTranslation::checked("Amen.", bad, SourceLanguage::de()); }),
                  ControllerError::badRequest("Sprache ungültig"))
            << bad;
    GlossaryEntry amen;
    amen.term = "Amen";
    amen.core = true;
    // The term occurs twice in the sentence but is listed once.
    EXPECT_EQ(TrainingTranslation::glossaryTerms("Amen, Amen.", {amen}), std::vector<std::string>{"Amen"});
}

TEST(ControllerRoles, AFakeOfOneRoleTakesTheCommandsOfThatRole)
{
    auto log = std::make_shared<CommandLog>();
    // Both pointers refer to one object: control is what a caller of the role sees, while log
    // keeps the concrete type so that the calls can be read.
    const SessionControlControllerPtr control = log;
    runAwaitable(control->setScene(Scene::song));
    runAwaitable(control->setLanguage("uk", false));
    // CommandLog does not override this one, so the role's own default runs and nothing is logged.
    // That is why four calls leave three entries.
    runAwaitable(control->setSourceAuto(true));
    runAwaitable(control->start());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"scene lied", "language uk off", "start"}));
}

// The session is the union of its roles: whoever holds it can hand it to a caller of one role.
static_assert(std::is_convertible_v<LiveSessionControllerPtr, SessionControlControllerPtr>);
// Checked while compiling: if the session stops deriving publicly from one of these roles, the
// build fails here, before a test runs.
static_assert(std::is_convertible_v<LiveSessionControllerPtr, SessionStatusControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, GlossaryControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, ProPresenterControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, CueControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, RunningOrderControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, SpeakerControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, TrainingControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, AudienceControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, SettingsControllerPtr>);
static_assert(std::is_convertible_v<LiveSessionControllerPtr, AccessControllerPtr>);

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
