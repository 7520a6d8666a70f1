// The sample sections of the speaker cards page over the scripted engine: the check's verdict
// line, when the enrol button is enabled, and the outcomes of an enrolment with and without a
// clone, refused or not.

#include "app/speakers/SampleEinlernen.hpp"

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

constexpr const char* zweiKarten = R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"","enrolled":false},)j"
                                   R"j({"id":"b","name":"Ben","elevenVoiceID":"","enrolled":false}]})j";
constexpr const char* passt =
    R"j({"check":{"ok":true,"totalSeconds":100,"speechSeconds":96,"usedSeconds":96,"problems":[],"warnings":[]}})j";
constexpr const char* passtNicht =
    R"j({"check":{"ok":false,"totalSeconds":20,"speechSeconds":12,"usedSeconds":12,"problems":["Zu kurz"],"warnings":[]}})j";

struct SampleEinlernenTest : AppModelFixture {
    SampleEinlernen* sample = nullptr;
    std::unique_ptr<SprecherkartenPageModel> seite;

    void SetUp() override
    {
        make();
        seite = std::make_unique<SprecherkartenPageModel>(*model);
        seite->kartenAnwenden(std::string(zweiKarten));
        sample = seite->sample();
        settle();
    }
    void antworten(const std::string& op, AppAntwort a)
    {
        std::lock_guard lock(engine->mutex);
        engine->sprecherAntworten[op] = std::move(a);
    }
    static AppAntwort daten(std::string d) { return AppAntwort{std::move(d), std::nullopt}; }
};

TEST_F(SampleEinlernenTest, TheCloneButtonWaitsForAPassingCheckAndTheConsent)
{
    antworten("klonSamplePruefen", daten(passt));
    ASSERT_TRUE(sample->klonen());
    EXPECT_FALSE(sample->kannEinlernen());
    sample->setDatei("/tmp/anna.wav");
    EXPECT_TRUE(sample->prueftGerade());
    EXPECT_FALSE(sample->kannEinlernen());
    settle();
    ASSERT_TRUE(sample->pruefung());
    EXPECT_FALSE(sample->kannEinlernen());
    sample->setEinverstanden(true);
    EXPECT_TRUE(sample->kannEinlernen());
    EXPECT_EQ(engine->count("klonSamplePruefen a /tmp/anna.wav"), 1u);
    // The same file again keeps the key: no new check.
    sample->setDatei("/tmp/anna.wav");
    settle();
    EXPECT_EQ(engine->count("klonSamplePruefen a /tmp/anna.wav"), 1u);
}

TEST_F(SampleEinlernenTest, WithoutCloningAFailedCheckStillAllowsEnrolment)
{
    antworten("klonSamplePruefen", daten(passtNicht));
    sample->setKlonen(false);
    sample->setDatei("/tmp/anna.wav");
    settle();
    ASSERT_TRUE(sample->pruefung());
    EXPECT_FALSE(sample->pruefung()->ok);
    EXPECT_TRUE(sample->kannEinlernen());
    antworten("klonSamplePruefen", AppAntwort::mitFehler("Datei nicht lesbar"));
    sample->setDatei("/tmp/kaputt.wav");
    settle();
    EXPECT_EQ(sample->pruefFehler(), std::optional<std::string>("Datei nicht lesbar"));
    EXPECT_TRUE(sample->kannEinlernen());
    // A plain enrolment: the green line stays, the file goes.
    antworten("stimmeKlonen", daten(R"j({"profiles":[{"id":"a","name":"Anna","enrolled":true}]})j"));
    sample->einlernenStarten();
    settle();
    EXPECT_EQ(engine->count("stimmeKlonen a /tmp/kaputt.wav aus aus"), 1u);
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{true, "Eingelernt."}));
    EXPECT_FALSE(sample->datei());
}

TEST_F(SampleEinlernenTest, AnotherCardClearsFileCheckAndConsentTheSameCardNothing)
{
    antworten("klonSamplePruefen", daten(passt));
    sample->setDatei("/tmp/anna.wav");
    sample->setEinverstanden(true);
    settle();
    sample->karteWaehlen("a");
    EXPECT_TRUE(sample->datei());
    EXPECT_TRUE(sample->einverstanden());
    sample->karteWaehlen("b");
    EXPECT_FALSE(sample->datei());
    EXPECT_FALSE(sample->einverstanden());
    EXPECT_FALSE(sample->pruefung());
    EXPECT_EQ(seite->aktuelleKarte()->id, "b");
}

TEST_F(SampleEinlernenTest, EnrolmentOutcomes)
{
    antworten("klonSamplePruefen", daten(passt));
    sample->setDatei("/tmp/anna.wav");
    sample->setEinverstanden(true);
    settle();
    // Refused by the engine: the red line, the file and the consent stay.
    antworten("stimmeKlonen", AppAntwort::mitFehler("Sprecher unbekannt"));
    sample->einlernenStarten();
    EXPECT_TRUE(seite->arbeitet());
    EXPECT_FALSE(sample->kannEinlernen());
    settle();
    EXPECT_FALSE(seite->arbeitet());
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{false, "Sprecher unbekannt"}));
    EXPECT_TRUE(sample->datei());
    EXPECT_EQ(engine->count("stimmeKlonen a /tmp/anna.wav an an"), 1u);

    // Enrolled, the clone refused: the reason after the fixed words, file and consent stay.
    antworten("stimmeKlonen", daten(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"","enrolled":true}],)j"
                                    R"j("clone":{"ok":false,"code":"tier","error":"Tarif erlaubt kein Klonen"}})j"));
    sample->einlernenStarten();
    settle();
    EXPECT_EQ(seite->meldungWert(),
              (SprecherkartenPageModel::Meldung{false, "Eingelernt, aber nicht geklont: Tarif erlaubt kein Klonen"}));
    EXPECT_TRUE(seite->karten().front().enrolled);
    EXPECT_TRUE(sample->datei());
    EXPECT_TRUE(sample->einverstanden());

    // Cloned: the green line, no file, no consent, no check.
    antworten("stimmeKlonen",
              daten(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"v1","enrolled":true,)j"
                    R"j("appClones":[{"voiceID":"v1","name":"Anna (Kelvane)","createdAt":"2026-11-24T19:30:00Z",)j"
                    R"j("assigned":true}]}],"clone":{"ok":true,"voiceID":"v1"}})j"));
    sample->einlernenStarten();
    settle();
    EXPECT_EQ(seite->meldungWert(),
              (SprecherkartenPageModel::Meldung{true, "Eingelernt und Stimme geklont – Hörprobe unten anhören."}));
    EXPECT_FALSE(sample->datei());
    EXPECT_FALSE(sample->einverstanden());
    EXPECT_FALSE(sample->pruefung());
    const auto klon = sample->klonDaten();
    EXPECT_TRUE(klon.value("da").toBool());
    EXPECT_EQ(klon.value("zugewiesen").toString(), "Anna (Kelvane)");
    EXPECT_EQ(klon.value("klone").toList().size(), 1);
    EXPECT_TRUE(klon.value("klone").toList().front().toMap().value("zeile").toString().endsWith(" · 0 s Sample"));
}

TEST_F(SampleEinlernenTest, AListeningSampleLocksBothButtonsUntilItsAnswer)
{
    seite->kartenAnwenden(
        std::string(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"v1","enrolled":true}]})j"));
    antworten("klonHoerprobe", AppAntwort::mitFehler("Hörprobe fehlgeschlagen"));
    engine->held.insert("klonHoerprobe");
    sample->hoerprobeSpielen("de");
    EXPECT_EQ(sample->probeLaeuft(), std::optional<std::string>("de"));
    sample->hoerprobeSpielen("en");
    settle();
    EXPECT_EQ(engine->count("klonHoerprobe v1 en"), 0u);
    engine->release("klonHoerprobe", 0);
    ASSERT_TRUE(until([&] { return !sample->probeLaeuft(); }));
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{false, "Hörprobe fehlgeschlagen"}));
    // An assigned voice without a clone of the app: "Geklonte Stimme", no clone rows.
    EXPECT_EQ(sample->klonDaten().value("zugewiesen").toString(), "Geklonte Stimme");
    EXPECT_TRUE(sample->klonDaten().value("klone").toList().isEmpty());
}

// Records what the section hands to the player instead of playing it.
struct AufgezeichneterSpieler final : HoerprobeSpieler {
    std::vector<std::string> gespielt;
    void spielen(std::string daten) override { gespielt.push_back(std::move(daten)); }
};

TEST_F(SampleEinlernenTest, AListeningSampleGoesToThePlayerAFailureDoesNot)
{
    auto spieler = std::make_shared<AufgezeichneterSpieler>();
    sample->setSpieler(spieler);
    seite->kartenAnwenden(
        std::string(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"v1","enrolled":true}]})j"));
    antworten("klonHoerprobe", AppAntwort::mitFehler("Hörprobe fehlgeschlagen"));
    sample->hoerprobeSpielen("de");
    ASSERT_TRUE(until([&] { return !sample->probeLaeuft(); }));
    EXPECT_TRUE(spieler->gespielt.empty());
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{false, "Hörprobe fehlgeschlagen"}));

    antworten("klonHoerprobe", daten("RIFF-de"));
    engine->held.insert("klonHoerprobe");
    sample->hoerprobeSpielen("de");
    EXPECT_EQ(sample->klonDaten().value("probeLaeuft").toString(), "de");
    engine->release("klonHoerprobe", 0);
    ASSERT_TRUE(until([&] { return !sample->probeLaeuft(); }));
    EXPECT_EQ(spieler->gespielt, std::vector<std::string>{"RIFF-de"});
    EXPECT_EQ(sample->klonDaten().value("probeLaeuft").toString(), "");
    // The next sample goes to the same player, which ends the one playing.
    {
        std::lock_guard lock(engine->mutex);
        engine->held.clear();
    }
    antworten("klonHoerprobe", daten("RIFF-en"));
    sample->hoerprobeSpielen("en");
    ASSERT_TRUE(until([&] { return spieler->gespielt.size() == 2; }));
    EXPECT_EQ(spieler->gespielt.back(), "RIFF-en");
    EXPECT_EQ(engine->count("klonHoerprobe v1 en"), 1u);
}

AppSampleRecording aufnahmeStand(std::uint64_t nummer, bool laeuft, double sekunden,
                                 std::optional<std::string> datei = std::nullopt)
{
    AppSampleRecording a;
    a.number = nummer;
    a.running = laeuft;
    a.seconds = sekunden;
    a.limit = 180;
    a.input = "Replay: predigt.wav";
    if (datei) a.file = *datei;
    return a;
}

struct SampleAufnahmeTest : SampleEinlernenTest {
    void aufnahmeAntwort(const std::string& op, AppSampleRecording a)
    {
        std::lock_guard lock(engine->mutex);
        engine->aufnahmeAntworten[op] = std::move(a);
    }
    QVariantMap e() const { return sample->einlernenDaten(); }
};

TEST_F(SampleAufnahmeTest, ARecordingBecomesTheSampleAsIfChosen)
{
    antworten("klonSamplePruefen", daten(passt));
    aufnahmeAntwort("sampleRecording", aufnahmeStand(0, false, 0));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return sample->aufnahme().has_value(); }));
    EXPECT_TRUE(e().value("aufnahmeAn").toBool());
    EXPECT_EQ(e().value("aufnahmeKnopf").toString(), "Aufnehmen");
    EXPECT_EQ(e().value("aufnahmeGrund").toString(), "");
    EXPECT_EQ(e().value("aufnahmeEingang").toString(), "Replay: predigt.wav");

    aufnahmeAntwort("startSampleRecording", aufnahmeStand(1, true, 0));
    engine->held.insert("startSampleRecording");
    sample->aufnahmeUmschalten();
    EXPECT_FALSE(e().value("aufnahmeAn").toBool()) << "no second press while the start is out";
    engine->release("startSampleRecording", 0);
    ASSERT_TRUE(until([&] { return e().value("aufnahmeLaeuft").toBool(); }));
    EXPECT_TRUE(e().value("aufnahmeAn").toBool());
    EXPECT_EQ(e().value("aufnahmeKnopf").toString(), "Aufnahme beenden");
    EXPECT_EQ(e().value("aufnahmeText").toString(), "Aufnahme läuft · 0:00");

    // The running length comes from the engine every half second.
    aufnahmeAntwort("sampleRecording", aufnahmeStand(1, true, 42.7));
    const auto vorher = engine->count("sampleRecording");
    clock->advance(0.5);
    ASSERT_TRUE(until([&] { return e().value("aufnahmeText").toString() == "Aufnahme läuft · 0:42"; }));
    EXPECT_EQ(engine->count("sampleRecording"), vorher + 1);

    aufnahmeAntwort("stopSampleRecording", aufnahmeStand(1, false, 61, "/daten/Sample-Aufnahmen/Sample-1.wav"));
    sample->aufnahmeUmschalten();
    ASSERT_TRUE(until([&] { return sample->datei().has_value(); }));
    EXPECT_EQ(sample->datei(), std::optional<std::string>("/daten/Sample-Aufnahmen/Sample-1.wav"));
    EXPECT_EQ(e().value("datei").toString(), "Sample-1.wav");
    EXPECT_EQ(e().value("aufnahmeKnopf").toString(), "Aufnehmen");
    EXPECT_EQ(e().value("aufnahmeText").toString(), "");
    // The check runs on the recording as on a chosen file.
    ASSERT_TRUE(until([&] { return sample->pruefung().has_value(); }));
    EXPECT_EQ(engine->count("klonSamplePruefen a /daten/Sample-Aufnahmen/Sample-1.wav"), 1u);
    // Nothing is polled once the file is in.
    const auto danach = engine->count("sampleRecording");
    clock->advance(3);
    settle();
    EXPECT_EQ(engine->count("sampleRecording"), danach);
}

TEST_F(SampleAufnahmeTest, WithoutAnInputTheButtonIsOffWithTheReason)
{
    auto ohne = aufnahmeStand(0, false, 0);
    ohne.missingInput = "Kein Eingang gewählt: Replay ohne Datei";
    aufnahmeAntwort("sampleRecording", ohne);
    seite->shown(true);
    ASSERT_TRUE(until([&] { return sample->aufnahme().has_value(); }));
    EXPECT_FALSE(e().value("aufnahmeAn").toBool());
    EXPECT_EQ(e().value("aufnahmeGrund").toString(), "Kein Eingang gewählt: Replay ohne Datei");
    sample->aufnahmeUmschalten();
    settle();
    EXPECT_EQ(engine->count("startSampleRecording"), 0u);
}

TEST_F(SampleAufnahmeTest, ARefusedStartAndAFailedRecordingShowTheEngineText)
{
    aufnahmeAntwort("sampleRecording", aufnahmeStand(3, false, 0));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return sample->aufnahme().has_value(); }));
    auto abgelehnt = aufnahmeStand(3, false, 0);
    abgelehnt.error = "Aufnahme läuft schon";
    aufnahmeAntwort("startSampleRecording", abgelehnt);
    sample->aufnahmeUmschalten();
    ASSERT_TRUE(until([&] { return seite->meldungWert().has_value(); }));
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{false, "Aufnahme läuft schon"}));
    EXPECT_FALSE(e().value("aufnahmeLaeuft").toBool());

    aufnahmeAntwort("startSampleRecording", aufnahmeStand(4, true, 0));
    sample->aufnahmeUmschalten();
    ASSERT_TRUE(until([&] { return e().value("aufnahmeLaeuft").toBool(); }));
    EXPECT_FALSE(seite->meldungWert()) << "a start clears the result line";
    auto leer = aufnahmeStand(4, false, 0);
    leer.error = "Eingang lieferte kein Audio";
    aufnahmeAntwort("stopSampleRecording", leer);
    sample->aufnahmeUmschalten();
    ASSERT_TRUE(until([&] { return seite->meldungWert().has_value(); }));
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{false, "Eingang lieferte kein Audio"}));
    EXPECT_FALSE(sample->datei());
    // The failure is shown once: a later look at the same state brings no new line.
    aufnahmeAntwort("sampleRecording", leer);
    seite->setMeldung(std::nullopt);
    seite->shown(false);
    seite->shown(true);
    settle();
    EXPECT_FALSE(seite->meldungWert());
}

TEST_F(SampleAufnahmeTest, ARecordingEndedByTheBoundWhileThePageWasAwayIsTakenOnReturn)
{
    aufnahmeAntwort("sampleRecording", aufnahmeStand(0, false, 0));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return sample->aufnahme().has_value(); }));
    aufnahmeAntwort("startSampleRecording", aufnahmeStand(1, true, 0));
    sample->aufnahmeUmschalten();
    ASSERT_TRUE(until([&] { return e().value("aufnahmeLaeuft").toBool(); }));
    seite->shown(false);
    const auto weg = engine->count("sampleRecording");
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("sampleRecording"), weg) << "a hidden page asks nothing";
    // The bound ended it meanwhile; the file is still being written when the page returns.
    aufnahmeAntwort("sampleRecording", aufnahmeStand(1, false, 0));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return e().value("aufnahmeText").toString() == "Aufnahme wird gespeichert …"; }));
    aufnahmeAntwort("sampleRecording", aufnahmeStand(1, false, 180, "/daten/Sample-Aufnahmen/Sample-1.wav"));
    clock->advance(0.5);
    ASSERT_TRUE(until([&] { return sample->datei().has_value(); }));
    EXPECT_EQ(e().value("aufnahmeText").toString(), "");
}

TEST(SampleEinlernen, RunningLineInMinutesAndSeconds)
{
    EXPECT_EQ(aufnahmeLaufText(0), "Aufnahme läuft · 0:00");
    EXPECT_EQ(aufnahmeLaufText(42.9), "Aufnahme läuft · 0:42");
    EXPECT_EQ(aufnahmeLaufText(180), "Aufnahme läuft · 3:00");
    EXPECT_EQ(aufnahmeLaufText(-1), "Aufnahme läuft · 0:00");
}

TEST(SampleEinlernen, VerdictLineRoundsHalvesAwayFromZero)
{
    SampleCheck c;
    c.ok = true;
    c.speechSeconds = 45;
    EXPECT_EQ(sampleUrteilText(c), "Sample passt · 45 s Sprache");
    c.ok = false;
    c.lufs = -17.5;
    c.speechShare = 0.875;
    EXPECT_EQ(sampleUrteilText(c), "Sample passt nicht · 45 s Sprache · -18 LUFS · 88 % Rede");
    c.lufs = -99;
    c.speechSeconds = 96;
    EXPECT_EQ(sampleUrteilText(c), "Sample passt nicht · 1:36 min Sprache · -99 LUFS · 88 % Rede");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
