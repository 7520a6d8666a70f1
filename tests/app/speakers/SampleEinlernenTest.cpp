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
    SprecherkartenSeite* seite = nullptr;

    void SetUp() override
    {
        make();
        seite = model->sprecherkartenObject();
        seite->kartenAnwenden(std::string(zweiKarten));
        sample = model->sampleEinlernenObject();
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
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenSeite::Meldung{false, "Sprecher unbekannt"}));
    EXPECT_TRUE(sample->datei());
    EXPECT_EQ(engine->count("stimmeKlonen a /tmp/anna.wav an an"), 1u);

    // Enrolled, the clone refused: the reason after the fixed words, file and consent stay.
    antworten("stimmeKlonen", daten(R"j({"profiles":[{"id":"a","name":"Anna","elevenVoiceID":"","enrolled":true}],)j"
                                    R"j("clone":{"ok":false,"code":"tier","error":"Tarif erlaubt kein Klonen"}})j"));
    sample->einlernenStarten();
    settle();
    EXPECT_EQ(seite->meldungWert(),
              (SprecherkartenSeite::Meldung{false, "Eingelernt, aber nicht geklont: Tarif erlaubt kein Klonen"}));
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
              (SprecherkartenSeite::Meldung{true, "Eingelernt und Stimme geklont – Hörprobe unten anhören."}));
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
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenSeite::Meldung{false, "Hörprobe fehlgeschlagen"}));
    // An assigned voice without a clone of the app: "Geklonte Stimme", no clone rows.
    EXPECT_EQ(sample->klonDaten().value("zugewiesen").toString(), "Geklonte Stimme");
    EXPECT_TRUE(sample->klonDaten().value("klone").toList().isEmpty());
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
