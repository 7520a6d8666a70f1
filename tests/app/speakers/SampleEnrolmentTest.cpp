// The sample sections of the speaker cards page over the scripted engine: the check's verdict
// line, when the enrol button is enabled, and the outcomes of an enrolment with and without a
// clone, refused or not.

#include "app/speakers/SampleEnrolment.hpp"

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// Card a comes first and is the current one after SetUp, which is why the counted calls read
// "klonSamplePruefen a /tmp/anna.wav". Neither card has a voice yet.
constexpr const char* twoCards = R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"","enrolled":false},)j"
                                 R"j({"id":"b","name":"Ben","elevenVoiceID":"","enrolled":false}]})j";
constexpr const char* fits =
    R"j({"check":{"ok":true,"totalSeconds":100,"speechSeconds":96,"usedSeconds":96,"problems":[],"warnings":[]}})j";
// Still a successful answer: the engine could judge the file and said no. AppAnswer::withError
// stands for the other case, in which there is no verdict at all.
constexpr const char* fitsNot =
    R"j({"check":{"ok":false,"totalSeconds":20,"speechSeconds":12,"usedSeconds":12,"problems":["Zu kurz"],"warnings":[]}})j";

// The fixture owns the page model and merely borrows sample from it, so sample is valid no longer
// than pageModel. pageModel in turn refers to the model of the base fixture and, as a member of
// the derived struct, is destroyed before the base's members.
struct SampleEnrolmentTest : AppModelFixture {
    SampleEnrolment* sample = nullptr;
    std::unique_ptr<SpeakerCardsPageModel> pageModel;

    void SetUp() override
    {
        // make() has to come first, since the next line dereferences model. The final settle()
        // lets work set off by the new cards finish before a test starts counting calls.
        make();
        pageModel = std::make_unique<SpeakerCardsPageModel>(*model);
        pageModel->cardsApply(std::string(twoCards));
        sample = pageModel->sample();
        settle();
    }
    void answers(const std::string& op, AppAnswer a)
    {
        // The engine's own mutex guards the table of answers. A second entry for the same op
        // replaces the first, which is how the tests change the outcome between two steps; it has
        // to be made before the action that asks.
        std::lock_guard lock(engine->mutex);
        engine->speakerAnswers[op] = std::move(a);
    }
    static AppAnswer data(std::string d) { return AppAnswer{std::move(d), std::nullopt}; }
};

TEST_F(SampleEnrolmentTest, TheCloneButtonWaitsForAPassingCheckAndTheConsent)
{
    // The answer must be in place before setFile(), because choosing a file sends the check off at
    // once.
    answers("klonSamplePruefen", data(fits));
    ASSERT_TRUE(sample->cloning());
    EXPECT_FALSE(sample->canEnrol());
    sample->setFile("/tmp/anna.wav");
    EXPECT_TRUE(sample->checksJust());
    EXPECT_FALSE(sample->canEnrol());
    settle();
    ASSERT_TRUE(sample->checkRow());
    EXPECT_FALSE(sample->canEnrol());
    sample->setAgreed(true);
    EXPECT_TRUE(sample->canEnrol());
    EXPECT_EQ(engine->count("klonSamplePruefen a /tmp/anna.wav"), 1u);
    // The same file again keeps the key: no new check.
    sample->setFile("/tmp/anna.wav");
    settle();
    EXPECT_EQ(engine->count("klonSamplePruefen a /tmp/anna.wav"), 1u);
}

TEST_F(SampleEnrolmentTest, WithoutCloningAFailedCheckStillAllowsEnrolment)
{
    answers("klonSamplePruefen", data(fitsNot));
    // With cloning off the verdict is information and not a condition, and no consent is needed:
    // canEnrol() is true below after a failed verdict and again after a check that gave no
    // verdict.
    sample->setClone(false);
    sample->setFile("/tmp/anna.wav");
    settle();
    ASSERT_TRUE(sample->checkRow());
    EXPECT_FALSE(sample->checkRow()->ok);
    EXPECT_TRUE(sample->canEnrol());
    // A different path is needed here, since the same file would not be checked again. The error
    // text ends up in checkError().
    answers("klonSamplePruefen", AppAnswer::withError("Datei nicht lesbar"));
    sample->setFile("/tmp/kaputt.wav");
    settle();
    EXPECT_EQ(sample->checkError(), std::optional<std::string>("Datei nicht lesbar"));
    EXPECT_TRUE(sample->canEnrol());
    // A plain enrolment: the green line stays, the file goes.
    answers("stimmeKlonen", data(R"j({"profiles":[{"id":"a","name":"Anna","enrolled":true}]})j"));
    sample->enrolmentStart();
    settle();
    // The two words at the end are cloning and consent, both off here; EnrolmentOutcomes, with
    // both on, counts the call with "an an".
    EXPECT_EQ(engine->count("stimmeKlonen a /tmp/kaputt.wav aus aus"), 1u);
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{true, "Eingelernt."}));
    EXPECT_FALSE(sample->file());
}

TEST_F(SampleEnrolmentTest, AnotherCardClearsFileCheckAndConsentTheSameCardNothing)
{
    answers("klonSamplePruefen", data(fits));
    sample->setFile("/tmp/anna.wav");
    sample->setAgreed(true);
    // Without this wait the check might still be out, and finding no check row after the change of
    // card would prove little.
    settle();
    // Card a is already the current one, so choosing it again must not throw away what has been
    // entered.
    sample->cardChoose("a");
    EXPECT_TRUE(sample->file());
    EXPECT_TRUE(sample->agreed());
    sample->cardChoose("b");
    EXPECT_FALSE(sample->file());
    EXPECT_FALSE(sample->agreed());
    EXPECT_FALSE(sample->checkRow());
    EXPECT_EQ(pageModel->currentCard()->id, "b");
}

// Three enrolments run on one page state. File, check and consent are entered once, and the second
// and third start work because the outcomes before them leave these in place; clearing them on a
// failure would break the later steps as well.
TEST_F(SampleEnrolmentTest, EnrolmentOutcomes)
{
    answers("klonSamplePruefen", data(fits));
    sample->setFile("/tmp/anna.wav");
    sample->setAgreed(true);
    settle();
    // Refused by the engine: the red line, the file and the consent stay.
    answers("stimmeKlonen", AppAnswer::withError("Sprecher unbekannt"));
    sample->enrolmentStart();
    // enrolmentStart() marks the page as working before the answer is in, and canEnrol() stays
    // false for that time.
    EXPECT_TRUE(pageModel->working());
    EXPECT_FALSE(sample->canEnrol());
    settle();
    EXPECT_FALSE(pageModel->working());
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{false, "Sprecher unbekannt"}));
    EXPECT_TRUE(sample->file());
    EXPECT_EQ(engine->count("stimmeKlonen a /tmp/anna.wav an an"), 1u);

    // Enrolled, the clone refused: the reason after the fixed words, file and consent stay.
    answers("stimmeKlonen", data(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"","enrolled":true}],)j"
                                 R"j("clone":{"ok":false,"code":"tier","error":"Tarif erlaubt kein Klonen"}})j"));
    sample->enrolmentStart();
    settle();
    EXPECT_EQ(pageModel->noticeValue(),
              (SpeakerCardsPageModel::Notice{false, "Eingelernt, aber nicht geklont: Tarif erlaubt kein Klonen"}));
    EXPECT_TRUE(pageModel->cards().front().enrolled);
    EXPECT_TRUE(sample->file());
    EXPECT_TRUE(sample->agreed());

    // Cloned: the green line, no file, no consent, no check.
    answers("stimmeKlonen",
            data(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"v1","enrolled":true,)j"
                 R"j("appClones":[{"voiceID":"v1","name":"Anna (Kelvane)","createdAt":"2026-11-24T19:30:00Z",)j"
                 R"j("assigned":true}]}],"clone":{"ok":true,"voiceID":"v1"}})j"));
    sample->enrolmentStart();
    settle();
    EXPECT_EQ(pageModel->noticeValue(),
              (SpeakerCardsPageModel::Notice{true, "Eingelernt und Stimme geklont – Hörprobe unten anhören."}));
    EXPECT_FALSE(sample->file());
    EXPECT_FALSE(sample->agreed());
    EXPECT_FALSE(sample->checkRow());
    const auto clone = sample->cloneData();
    EXPECT_TRUE(clone.value("present").toBool());
    EXPECT_EQ(clone.value("assigned").toString(), "Anna (Kelvane)");
    EXPECT_EQ(clone.value("cloneRows").toList().size(), 1);
    // The clone in the answer has no sampleSeconds, and the row shows that as 0 s. The text before
    // it is left open here.
    EXPECT_TRUE(clone.value("cloneRows").toList().front().toMap().value("row").toString().endsWith(" · 0 s Sample"));
}

TEST_F(SampleEnrolmentTest, AListeningSampleLocksBothButtonsUntilItsAnswer)
{
    pageModel->cardsApply(
        std::string(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"v1","enrolled":true}]})j"));
    answers("klonHoerprobe", AppAnswer::withError("Hörprobe fehlgeschlagen"));
    // Holding the op keeps the first sample running until release(), so the second press is sure
    // to fall into that time.
    engine->held.insert("klonHoerprobe");
    sample->previewPlay("de");
    EXPECT_EQ(sample->previewRunning(), std::optional<std::string>("de"));
    sample->previewPlay("en");
    settle();
    EXPECT_EQ(engine->count("klonHoerprobe v1 en"), 0u);
    engine->release("klonHoerprobe", 0);
    ASSERT_TRUE(until([&] { return !sample->previewRunning(); }));
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{false, "Hörprobe fehlgeschlagen"}));
    // An assigned voice without a clone of the app: "Geklonte Stimme", no clone rows.
    EXPECT_EQ(sample->cloneData().value("assigned").toString(), "Geklonte Stimme");
    EXPECT_TRUE(sample->cloneData().value("cloneRows").toList().isEmpty());
}

// Records what the section hands to the player instead of playing it.
struct RecordedPlayer final : PreviewPlayer {
    std::vector<std::string> played;
    void playSample(std::string data) override { played.push_back(std::move(data)); }
};

TEST_F(SampleEnrolmentTest, AListeningSampleGoesToThePlayerAFailureDoesNot)
{
    auto player = std::make_shared<RecordedPlayer>();
    sample->setPlayer(player);
    pageModel->cardsApply(
        std::string(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"v1","enrolled":true}]})j"));
    answers("klonHoerprobe", AppAnswer::withError("Hörprobe fehlgeschlagen"));
    sample->previewPlay("de");
    // played is empty from the start, so finding it empty below means something only once the
    // answer has arrived.
    ASSERT_TRUE(until([&] { return !sample->previewRunning(); }));
    EXPECT_TRUE(player->played.empty());
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{false, "Hörprobe fehlgeschlagen"}));

    answers("klonHoerprobe", data("RIFF-de"));
    engine->held.insert("klonHoerprobe");
    sample->previewPlay("de");
    EXPECT_EQ(sample->cloneData().value("previewRunning").toString(), "de");
    engine->release("klonHoerprobe", 0);
    ASSERT_TRUE(until([&] { return !sample->previewRunning(); }));
    EXPECT_EQ(player->played, std::vector<std::string>{"RIFF-de"});
    EXPECT_EQ(sample->cloneData().value("previewRunning").toString(), "");
    // The next sample goes to the same player, which ends the one playing.
    {
        // Nothing releases the next call, so the op has to leave the held set first, or the wait
        // for the second sample would fail.
        std::lock_guard lock(engine->mutex);
        engine->held.clear();
    }
    answers("klonHoerprobe", data("RIFF-en"));
    sample->previewPlay("en");
    ASSERT_TRUE(until([&] { return player->played.size() == 2; }));
    EXPECT_EQ(player->played.back(), "RIFF-en");
    EXPECT_EQ(engine->count("klonHoerprobe v1 en"), 1u);
}

// Builds one state of the engine's recorder. Not running and with a file is a finished recording.
// Not running and without a file is ambiguous: on the first look, with number 0 or 3 in the tests,
// it is idle and the button may start, but for number 1 after that recording was started here it
// means the file is still being saved.
AppSampleRecording recordingState(std::uint64_t number, bool running, double seconds,
                                  std::optional<std::string> fileName = std::nullopt)
{
    AppSampleRecording a;
    a.number = number;
    a.running = running;
    a.seconds = seconds;
    a.limit = 180;
    a.input = "Replay: predigt.wav";
    if (fileName) a.file = *fileName;
    return a;
}

// Takes over the two cards and the settled page from the base fixture. Recorder calls are answered
// with a struct instead of JSON text, hence a table of their own beside speakerAnswers.
struct SampleRecordingTest : SampleEnrolmentTest {
    void recordingAnswer(const std::string& op, AppSampleRecording a)
    {
        std::lock_guard lock(engine->mutex);
        engine->recordingAnswers[op] = std::move(a);
    }
    // Fetches the map anew on every call, so an expectation after a step sees the state of that
    // moment and not an old copy.
    QVariantMap e() const { return sample->enrolmentData(); }
};

TEST_F(SampleRecordingTest, ARecordingBecomesTheSampleAsIfChosen)
{
    answers("klonSamplePruefen", data(fits));
    recordingAnswer("sampleRecording", recordingState(0, false, 0));
    // Showing the page is what asks the engine for the recorder's state, so the answer had to be
    // set before. recording() has no value until it is in.
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return sample->recording().has_value(); }));
    EXPECT_TRUE(e().value("recordEnabled").toBool());
    EXPECT_EQ(e().value("recordButton").toString(), "Aufnehmen");
    EXPECT_EQ(e().value("recordReason").toString(), "");
    EXPECT_EQ(e().value("recordInput").toString(), "Replay: predigt.wav");

    recordingAnswer("startSampleRecording", recordingState(1, true, 0));
    engine->held.insert("startSampleRecording");
    sample->recordingToggle();
    EXPECT_FALSE(e().value("recordEnabled").toBool()) << "no second press while the start is out";
    engine->release("startSampleRecording", 0);
    ASSERT_TRUE(until([&] { return e().value("recording").toBool(); }));
    EXPECT_TRUE(e().value("recordEnabled").toBool());
    EXPECT_EQ(e().value("recordButton").toString(), "Aufnahme beenden");
    EXPECT_EQ(e().value("recordingText").toString(), "Aufnahme läuft · 0:00");

    // The running length comes from the engine every half second.
    recordingAnswer("sampleRecording", recordingState(1, true, 42.7));
    const auto before = engine->count("sampleRecording");
    clock->advance(0.5);
    ASSERT_TRUE(until([&] { return e().value("recordingText").toString() == "Aufnahme läuft · 0:42"; }));
    EXPECT_EQ(engine->count("sampleRecording"), before + 1);

    recordingAnswer("stopSampleRecording", recordingState(1, false, 61, "/daten/Sample-Aufnahmen/Sample-1.wav"));
    sample->recordingToggle();
    ASSERT_TRUE(until([&] { return sample->file().has_value(); }));
    EXPECT_EQ(sample->file(), std::optional<std::string>("/daten/Sample-Aufnahmen/Sample-1.wav"));
    EXPECT_EQ(e().value("fileName").toString(), "Sample-1.wav");
    EXPECT_EQ(e().value("recordButton").toString(), "Aufnehmen");
    EXPECT_EQ(e().value("recordingText").toString(), "");
    // The check runs on the recording as on a chosen file.
    ASSERT_TRUE(until([&] { return sample->checkRow().has_value(); }));
    EXPECT_EQ(engine->count("klonSamplePruefen a /daten/Sample-Aufnahmen/Sample-1.wav"), 1u);
    // Nothing is polled once the file is in.
    const auto then = engine->count("sampleRecording");
    clock->advance(3);
    settle();
    EXPECT_EQ(engine->count("sampleRecording"), then);
}

TEST_F(SampleRecordingTest, WithoutAnInputTheButtonIsOffWithTheReason)
{
    // Idle apart from missingInput; that text alone turns the button off and becomes its reason.
    auto without = recordingState(0, false, 0);
    without.missingInput = "Kein Eingang gewählt: Replay ohne Datei";
    recordingAnswer("sampleRecording", without);
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return sample->recording().has_value(); }));
    EXPECT_FALSE(e().value("recordEnabled").toBool());
    EXPECT_EQ(e().value("recordReason").toString(), "Kein Eingang gewählt: Replay ohne Datei");
    // Calls the method past the disabled button: the section itself has to refuse, not just the
    // page.
    sample->recordingToggle();
    settle();
    EXPECT_EQ(engine->count("startSampleRecording"), 0u);
}

TEST_F(SampleRecordingTest, ARefusedStartAndAFailedRecordingShowTheEngineText)
{
    recordingAnswer("sampleRecording", recordingState(3, false, 0));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return sample->recording().has_value(); }));
    // The refused start repeats number 3, so no new recording came about; the accepted one further
    // down counts on to 4.
    auto refused = recordingState(3, false, 0);
    refused.error = "Aufnahme läuft schon";
    recordingAnswer("startSampleRecording", refused);
    sample->recordingToggle();
    ASSERT_TRUE(until([&] { return pageModel->noticeValue().has_value(); }));
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{false, "Aufnahme läuft schon"}));
    EXPECT_FALSE(e().value("recording").toBool());

    recordingAnswer("startSampleRecording", recordingState(4, true, 0));
    sample->recordingToggle();
    ASSERT_TRUE(until([&] { return e().value("recording").toBool(); }));
    EXPECT_FALSE(pageModel->noticeValue()) << "a start clears the result line";
    auto leer = recordingState(4, false, 0);
    leer.error = "Eingang lieferte kein Audio";
    recordingAnswer("stopSampleRecording", leer);
    sample->recordingToggle();
    ASSERT_TRUE(until([&] { return pageModel->noticeValue().has_value(); }));
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{false, "Eingang lieferte kein Audio"}));
    EXPECT_FALSE(sample->file());
    // The failure is shown once: a later look at the same state brings no new line.
    recordingAnswer("sampleRecording", leer);
    pageModel->setNotice(std::nullopt);
    pageModel->shown(false);
    pageModel->shown(true);
    settle();
    EXPECT_FALSE(pageModel->noticeValue());
}

TEST_F(SampleRecordingTest, ARecordingEndedByTheBoundWhileThePageWasAwayIsTakenOnReturn)
{
    recordingAnswer("sampleRecording", recordingState(0, false, 0));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return sample->recording().has_value(); }));
    recordingAnswer("startSampleRecording", recordingState(1, true, 0));
    sample->recordingToggle();
    ASSERT_TRUE(until([&] { return e().value("recording").toBool(); }));
    // The page leaves while recording 1 is running, and the section has to remember that this
    // recording's file is still to come.
    pageModel->shown(false);
    const auto path = engine->count("sampleRecording");
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("sampleRecording"), path) << "a hidden page asks nothing";
    // The bound ended it meanwhile; the file is still being written when the page returns.
    recordingAnswer("sampleRecording", recordingState(1, false, 0));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return e().value("recordingText").toString() == "Aufnahme wird gespeichert …"; }));
    recordingAnswer("sampleRecording", recordingState(1, false, 180, "/daten/Sample-Aufnahmen/Sample-1.wav"));
    clock->advance(0.5);
    ASSERT_TRUE(until([&] { return sample->file().has_value(); }));
    EXPECT_EQ(e().value("recordingText").toString(), "");
}

TEST(SampleEnrolment, RunningLineInMinutesAndSeconds)
{
    // Fractions are dropped, a negative length counts as zero, and seconds are padded to two
    // digits, so 180 gives 3:00.
    EXPECT_EQ(recordingRunText(0), "Aufnahme läuft · 0:00");
    EXPECT_EQ(recordingRunText(42.9), "Aufnahme läuft · 0:42");
    EXPECT_EQ(recordingRunText(180), "Aufnahme läuft · 3:00");
    EXPECT_EQ(recordingRunText(-1), "Aufnahme läuft · 0:00");
}

TEST(SampleEnrolment, VerdictLineRoundsHalvesAwayFromZero)
{
    SampleCheck c;
    c.ok = true;
    c.speechSeconds = 45;
    EXPECT_EQ(sampleVerdictText(c), "Sample passt · 45 s Sprache");
    c.ok = false;
    // Both values are exact halves in binary, so the rounding rule really decides: -17.5 becomes
    // -18 and not -17, and 0.875 is 87.5 percent and becomes 88.
    c.lufs = -17.5;
    c.speechShare = 0.875;
    EXPECT_EQ(sampleVerdictText(c), "Sample passt nicht · 45 s Sprache · -18 LUFS · 88 % Rede");
    c.lufs = -99;
    // 96 s is more than a minute and changes the format: 60 + 36 gives 1:36 min, where 45 stayed
    // in plain seconds.
    c.speechSeconds = 96;
    EXPECT_EQ(sampleVerdictText(c), "Sample passt nicht · 1:36 min Sprache · -99 LUFS · 88 % Rede");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
