/*
 * Runs the speaker cards page model against a scripted engine and a clock the tests move by hand.
 * A card document reaches the model either directly through kartenAnwenden or as the engine's
 * prepared reply to a call, and the tests then compare the model's state and the engine's recorded
 * calls. Replies arrive later than the call, so a test waits with until for a change and uses
 * settle before claiming that nothing more happened. Prepared replies must be in place, under the
 * engine's mutex, before the action that asks for them. The last tests call the helper functions
 * for voices, colours, initials and account tiles without an engine.
 */
#include "app/speakers/SprecherkartenPageModel.hpp"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "app/model/AppModelHarness.hpp"
#include "app/speakers/SprecherFotos.hpp"
#include "app/speakers/SprecherGesicht.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using apptest::AppModelFixture;

// Sets id and name only; a test adds just the fields it is about, and the rest keep their
// defaults.
KarteInfo karte(std::string id, std::string name)
{
    KarteInfo k;
    k.id = std::move(id);
    k.name = std::move(name);
    return k;
}

// Builds the JSON text the engine would send. The mode defaults to "auto", so a test for a reply
// without a mode has to pass std::nullopt itself.
std::string dokument(std::vector<KarteInfo> karten, std::optional<std::string> mode = "auto",
                     std::optional<std::string> currentID = std::nullopt,
                     std::optional<std::string> currentName = std::nullopt)
{
    KartenAntwort a;
    a.profiles = std::move(karten);
    a.mode = std::move(mode);
    a.currentID = std::move(currentID);
    a.currentName = std::move(currentName);
    return json::dump(json::encode(a));
}

// A successful answer: data and no error text. AppAntwort::mitFehler is the counterpart for a
// refusal.
AppAntwort mitDaten(std::string daten) { return AppAntwort{std::move(daten), std::nullopt}; }

struct SprecherkartenPageModelTest : AppModelFixture {
    std::unique_ptr<SprecherkartenPageModel> seite;

    void SetUp() override
    {
        make();
        // The page model is built from *model, so make() has to run first. Tests that need other
        // start options reset both, page model first, and build them again in this order.
        seite = std::make_unique<SprecherkartenPageModel>(*model);
    }
    // Prepares the reply to one named operation; a second call for the same name overwrites the
    // first. The lock keeps the write apart from an engine call reading the table.
    void antworten(const std::string& op, AppAntwort a)
    {
        std::lock_guard lock(engine->mutex);
        engine->sprecherAntworten[op] = std::move(a);
    }
    // Sets what the regular load, "sprecherkarten", delivers. Replies to the other operations go
    // through antworten.
    void karten(std::string daten)
    {
        std::lock_guard lock(engine->mutex);
        engine->kartenDaten = std::move(daten);
    }
    // Calls are recorded as the operation's name, a space and its arguments. A prefix ending in
    // the space matches that operation alone: "sprecherFoto " leaves out "sprecherFotoDatei ute",
    // which "sprecherFoto" would also catch.
    std::vector<std::string> aufrufe(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (auto& c : engine->calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(SprecherkartenPageModelTest, LoadsWhenShownThenEveryOneAndAHalfSecondsAndNeverWhileHidden)
{
    karten(dokument({karte("ute", "Ute")}));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return seite->karten().size() == 1; }));
    EXPECT_EQ(engine->count("sprecherkarten"), 1u);
    clock->advance(1.4);
    settle();
    // 1.4 seconds is still short of the interval; the further 0.1 below completes 1.5 and triggers
    // the second load.
    EXPECT_EQ(engine->count("sprecherkarten"), 1u);
    clock->advance(0.1);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 2; }));
    // The reply has to be handled and the next wait begun before the clock moves, otherwise the
    // step of 1.5 seconds could pass before anything is waiting for it.
    settle();
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 3; }));
    settle();

    seite->shown(false);
    clock->advance(10);
    settle();
    // Ten seconds would have been room for six more loads.
    EXPECT_EQ(engine->count("sprecherkarten"), 3u);

    // Back on screen: at once, then the loop again.
    seite->shown(true);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 4; }));
    settle();
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 5; }));
}

TEST_F(SprecherkartenPageModelTest, AWindowOutOfSightAsksNothingUntilItShowsAgain)
{
    karten(dokument({karte("ute", "Ute")}));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return seite->karten().size() == 1; }));
    // The page itself stays shown here, only the window is out of sight. Two intervals pass
    // without a call, yet the loop lives on: the first interval after the window is back loads
    // again.
    platform->isVisible = false;
    clock->advance(1.5);
    settle();
    clock->advance(1.5);
    settle();
    EXPECT_EQ(engine->count("sprecherkarten"), 1u);
    platform->isVisible = true;
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 2; }));
}

TEST_F(SprecherkartenPageModelTest, OnePollIsOneEngineCall)
{
    karten(dokument({karte("ute", "Ute")}));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return seite->karten().size() == 1; }));
    settle();
    // Drops the calls made while starting, so the comparison with the whole list below also
    // catches any extra call a poll might make.
    engine->clearCalls();
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->calls().size() == 1; }));
    settle();
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"sprecherkarten"});
}

TEST_F(SprecherkartenPageModelTest, AnUndoOrRedoReloadsTheCards)
{
    karten(dokument({karte("ute", "Ute")}));
    seite->shown(true);
    ASSERT_TRUE(until([&] { return seite->karten().size() == 1; }));
    {
        std::lock_guard lock(engine->mutex);
        engine->undoResult = AppVerlaufErgebnis{true, "Sprecher geändert", std::nullopt};
    }
    karten(dokument({karte("ute", "Ute"), karte("finn", "Finn")}));
    model->rueckgaengig();
    ASSERT_TRUE(until([&] { return seite->karten().size() == 2; }));
    // The clock has not moved since the first load, so this second one comes from the undo and not
    // from the poll.
    EXPECT_EQ(engine->count("sprecherkarten"), 2u);
}

TEST_F(SprecherkartenPageModelTest, ALoadThatANewerRequestOvertookIsDropped)
{
    karten(dokument({karte("alt", "Alt")}));
    // A held operation is counted when it is called, but its reply waits for release. That lets
    // the test fix the order: load out, switch out, switch answered, load answered.
    engine->held.insert("sprecherkarten");
    seite->shown(true);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 1; }));
    // A switch goes out while the load is under way; its answer is the newer state.
    antworten("sprecherWaehlen", mitDaten(dokument({karte("neu", "Neu")}, "neu")));
    seite->umschalten("neu");
    ASSERT_TRUE(until([&] { return seite->karten().size() == 1 && seite->karten()[0].id == "neu"; }));
    engine->release("sprecherkarten", 0);
    settle();
    // Had the late reply been applied, the card would be "alt" again and the mode "auto".
    EXPECT_EQ(seite->karten()[0].id, "neu");
    EXPECT_EQ(seite->modusWert(), "neu");
}

TEST_F(SprecherkartenPageModelTest, ARepliesModeIsKeptWhenAbsentAndWhoSpeaksIsAlwaysTaken)
{
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}, "male", "ute", "Ute"));
    EXPECT_EQ(seite->modusWert(), "male");
    EXPECT_EQ(seite->aktuellName(), "Ute");
    EXPECT_EQ(seite->kopfZusatz(), "· Ute");
    // This reply carries neither a mode nor a speaker. The mode stays "male", while the missing
    // speaker counts as news: nobody is speaking now, so the id and the header's addition are
    // cleared.
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}, std::nullopt));
    EXPECT_EQ(seite->modusWert(), "male");
    EXPECT_FALSE(seite->aktuellID());
    EXPECT_EQ(seite->kopfZusatz(), "");
    // An unreadable reply changes nothing.
    seite->kartenAnwenden(std::string("{\"profiles\": [{\"id\": 1}]}"));
    EXPECT_EQ(seite->karten().size(), 1u);
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}, "auto", "ute", "Ute"));
    // In automatic mode the name is marked as recognised; under a mode chosen by hand, as with
    // "male" above, the bare name stands there.
    EXPECT_EQ(seite->kopfZusatz(), "· erkannt: Ute");
}

TEST_F(SprecherkartenPageModelTest, TheBarShowsAutomaticCardsManWomanWithTheirStates)
{
    KarteInfo ute = karte("ute", "Ute");
    ute.enrolled = true;
    ute.gender = "female";
    KarteInfo finn = karte("finn", "finn");
    finn.elevenVoiceID = "v1";
    KarteInfo weg = karte("weg", "Weg");
    weg.hidden = true;
    seite->kartenAnwenden(dokument({ute, finn, weg}, "auto", "ute", "Ute"));
    const auto& k = seite->kachelZeilen();
    // Five tiles: automatic, the two visible cards, man and woman. The hidden card is missing from
    // the bar but still counts in kartenAnzahl, which gives 3.
    ASSERT_EQ(k.size(), 5u);
    EXPECT_EQ(k[0].modus, "auto");
    EXPECT_TRUE(k[0].aktiv);
    EXPECT_EQ(k[1].zeile, "von Automatik erkannt");
    EXPECT_EQ(k[1].stimme, "Frauenstimme");
    // An assigned clone decides the voice text; without one the gender does, as for Ute.
    EXPECT_EQ(k[2].stimme, "Stimmklon");
    EXPECT_EQ(k[2].zeile, "nicht eingelernt");
    EXPECT_EQ(k[2].initiale, "F");
    // No colour is set on this card, so its place in the list, index 1, supplies it.
    EXPECT_EQ(k[2].farbe, 1);
    EXPECT_EQ(k[3].modus, "male");
    EXPECT_EQ(k[4].modus, "female");
    ASSERT_EQ(seite->ausgeblendet().size(), 1);
    EXPECT_EQ(seite->kartenAnzahl(), 3);
}

TEST_F(SprecherkartenPageModelTest, ARefusedSwitchPutsTheEarlierChoiceBackAndShowsTheText)
{
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}, "auto"));
    antworten("sprecherWaehlen", mitDaten(dokument({karte("ute", "Ute")}, "male")));
    seite->umschalten("male");
    // The choice shows at once, before the engine has answered; until therefore waits for the hint
    // and not for the mode.
    EXPECT_EQ(seite->modusWert(), "male");
    ASSERT_TRUE(until([&] { return seite->umschaltHinweis() != ""; }));
    EXPECT_EQ(seite->umschaltHinweis().toStdString(),
              "Ab jetzt: Mann spricht – gilt für alles, was ab dem Klick reinkommt.");

    antworten("sprecherWaehlen", AppAntwort::mitFehler("Sprecher unbekannt"));
    seite->umschalten("niemand");
    EXPECT_EQ(seite->modusWert(), "niemand");
    ASSERT_TRUE(until([&] { return seite->umschaltFehler() != ""; }));
    // The refused choice was already on display, so the model has to go back to the last accepted
    // one, "male", not to the "auto" from the start. The hint of that earlier switch stays, as it
    // still holds.
    EXPECT_EQ(seite->modusWert(), "male");
    EXPECT_EQ(seite->umschaltFehler(), "Sprecher unbekannt");
    EXPECT_NE(seite->umschaltHinweis(), "");

    antworten("sprecherWaehlen", mitDaten(dokument({karte("ute", "Ute")}, "ute")));
    seite->umschalten("ute");
    // An accepted switch clears the error left by the refused one.
    ASSERT_TRUE(until([&] { return seite->umschaltFehler() == ""; }));
    EXPECT_EQ(seite->umschaltHinweis().toStdString(), "Ab jetzt: Ute – gilt für alles, was ab dem Klick reinkommt.");
}

TEST_F(SprecherkartenPageModelTest, HidingSendsIdNameAndHiddenOnly)
{
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}));
    KarteInfo versteckt = karte("ute", "Ute");
    versteckt.hidden = true;
    antworten("sprecherSpeichern", mitDaten(dokument({versteckt})));
    seite->sichtbarSetzen("ute", false);
    ASSERT_TRUE(until([&] { return seite->ausgeblendet().size() == 1; }));
    const auto calls = aufrufe("sprecherSpeichern ");
    ASSERT_EQ(calls.size(), 1u);
    // 18 is the length of "sprecherSpeichern " with its space, so the rest is the JSON sent.
    // Comparing the whole object makes the test fail if hiding also sent a colour or a voice.
    EXPECT_EQ(JSON::parse(calls[0].substr(18)), (JSON{{"id", "ute"}, {"name", "Ute"}, {"hidden", true}}));
}

TEST_F(SprecherkartenPageModelTest, AFailedSaveAnswersTheEnginesTextAndTheEditorKeepsTheEdits)
{
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}));
    seite->bearbeiten("ute");
    ASSERT_TRUE(seite->editor());
    auto* editor = seite->editor();
    editor->setName("  Ute Kern ");
    editor->setFarbe(5);
    antworten("sprecherSpeichern", AppAntwort::mitFehler("Sprecherkarte nicht gespeichert: Platte voll"));
    editor->speichern();
    // The busy state is set inside speichern itself; without that the wait below would end before
    // the reply came.
    EXPECT_TRUE(editor->arbeitet());
    ASSERT_TRUE(until([&] { return !editor->arbeitet(); }));
    EXPECT_EQ(editor->fehler(), "Sprecherkarte nicht gespeichert: Platte voll");
    EXPECT_EQ(seite->editor(), editor);
    // Blanks are trimmed for the request only; the text field keeps what was typed, so a failed
    // save does not change it under the user's hands.
    EXPECT_EQ(editor->name(), "  Ute Kern ");
    EXPECT_EQ(editor->farbe(), 5);
    const auto calls = aufrufe("sprecherSpeichern ");
    ASSERT_EQ(calls.size(), 1u);
    // The card has no clone and no gender, so the editor stands on the male standard voice: an
    // empty elevenVoiceID together with "male".
    EXPECT_EQ(JSON::parse(calls[0].substr(18)), (JSON{{"id", "ute"},
                                                      {"name", "Ute Kern"},
                                                      {"color", 5},
                                                      {"hidden", false},
                                                      {"elevenVoiceID", ""},
                                                      {"gender", "male"}}));

    KarteInfo neu = karte("ute", "Ute Kern");
    neu.color = 5;
    antworten("sprecherSpeichern", mitDaten(dokument({neu})));
    // The same editor saves a second time, now with success, and only then closes.
    editor->speichern();
    ASSERT_TRUE(until([&] { return seite->editor() == nullptr; }));
    EXPECT_EQ(seite->karten()[0].name, "Ute Kern");
}

TEST_F(SprecherkartenPageModelTest, ANewCardGetsItsPictureAndBecomesTheChosenCard)
{
    seite->kartenAnwenden(dokument({karte("ute", "Ute")}));
    seite->anlegen();
    auto* editor = seite->editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->nameFokus());
    // One card exists, so the new one takes the next place in the palette, index 1. With no clones
    // of its own it is offered the two standard voices.
    EXPECT_EQ(editor->farbe(), 1);
    EXPECT_EQ(editor->stimmen().size(), 2);
    QImage bild(40, 30, QImage::Format_RGB888);
    bild.fill(Qt::red);
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    EXPECT_FALSE(editor->bildSetzen("kein Bild"));
    ASSERT_TRUE(editor->bildSetzen(png.toStdString()));
    EXPECT_NE(editor->foto(), "");
    editor->bildEntfernen();
    EXPECT_EQ(editor->foto(), "");
    ASSERT_TRUE(editor->bildSetzen(png.toStdString()));
    // bildEntfernen above marked the picture for removal. Setting a new one has to withdraw that
    // mark, or the draft would ask for both.
    EXPECT_FALSE(editor->entwurf().bildEntfernen);
    editor->setName("Gast");
    editor->setStimme("female");
    // Saving takes two calls. The new card's id, "gast-1", is known only from the reply to the
    // first, so the photo has to follow it.
    antworten("sprecherSpeichern", mitDaten(dokument({karte("ute", "Ute"), karte("gast-1", "Gast")})));
    antworten("sprecherFoto", mitDaten(dokument({karte("ute", "Ute"), karte("gast-1", "Gast")})));
    editor->speichern();
    ASSERT_TRUE(until([&] { return seite->editor() == nullptr; }));
    EXPECT_EQ(aufrufe("sprecherFoto "), std::vector<std::string>{"sprecherFoto gast-1 " + std::to_string(png.size())});
    EXPECT_EQ(seite->gewaehlt(), "gast-1");
    EXPECT_EQ(seite->aktuelleKarte()->id, "gast-1");
}

TEST_F(SprecherkartenPageModelTest, ABlankNameIsRefusedWithoutCallingTheEngine)
{
    seite->anlegen();
    auto* editor = seite->editor();
    // A new card starts with the name focused. Switching that off first makes the check below show
    // that the refusal sets it again.
    editor->setNameFokus(false);
    editor->setName("   ");
    editor->speichern();
    EXPECT_EQ(editor->fehler(), "Bitte einen Namen eingeben.");
    EXPECT_TRUE(editor->nameFokus());
    settle();
    EXPECT_TRUE(aufrufe("sprecherSpeichern").empty());
    EXPECT_FALSE(editor->loeschbar());
    EXPECT_EQ(editor->titel(), "Neuer Sprecher");
    EXPECT_EQ(editor->knopf(), "Anlegen");
}

TEST_F(SprecherkartenPageModelTest, DeletingACardAsksInTheEditorAndClearsTheChoice)
{
    seite->kartenAnwenden(dokument({karte("ute", "Ute"), karte("finn", "Finn")}));
    seite->bearbeiten("finn");
    EXPECT_EQ(seite->gewaehlt(), "finn");
    auto* editor = seite->editor();
    EXPECT_TRUE(editor->loeschbar());
    EXPECT_EQ(editor->titel(), "Sprecher bearbeiten");
    EXPECT_FALSE(editor->nameFokus());
    editor->setLoeschenFragen(true);
    editor->setName("Finn A.");
    // The question uses the name as typed, although "Finn A." has not been saved.
    EXPECT_EQ(editor->loeschenTitel().toStdString(), "„Finn A.“ löschen?");
    antworten("sprecherLoeschen", mitDaten(dokument({karte("ute", "Ute")})));
    editor->loeschen();
    ASSERT_TRUE(until([&] { return seite->editor() == nullptr; }));
    EXPECT_EQ(aufrufe("sprecherLoeschen "), std::vector<std::string>{"sprecherLoeschen finn"});
    EXPECT_FALSE(seite->gewaehlt());
    // With no choice left, the current card falls back to the first in the list.
    EXPECT_EQ(seite->aktuelleKarte()->id, "ute");
}

TEST_F(SprecherkartenPageModelTest, AClonesDeletionAsksFirstThenTakesOverOnlyTheCards)
{
    KarteInfo ute = karte("ute", "Ute");
    ute.elevenVoiceID = "k1";
    ute.appClones = std::vector<KlonInfo>{KlonInfo{"k1", "Ute (Kelvane)", "2026-11-24T19:30:00Z", 96.0, true}};
    seite->kartenAnwenden(dokument({ute}, "ute"));
    seite->klonLoeschenFragen("k1");
    EXPECT_EQ(seite->klonLoeschenName(), "Ute (Kelvane)");
    seite->klonLoeschenAbbrechen();
    settle();
    EXPECT_TRUE(aufrufe("klonLoeschen").empty());

    seite->klonLoeschenFragen("k1");
    // The reply's mode differs from the page's on purpose: the cards are taken over, so the clone
    // is gone from Ute, but the mode must stay "ute".
    antworten("klonLoeschen", mitDaten(dokument({karte("ute", "Ute")}, "auto")));
    seite->klonLoeschenBestaetigen();
    EXPECT_TRUE(seite->arbeitet());
    ASSERT_TRUE(until([&] { return !seite->arbeitet(); }));
    // The question was asked with the clone's id alone; the call also names the card it belongs
    // to.
    EXPECT_EQ(aufrufe("klonLoeschen "), std::vector<std::string>{"klonLoeschen ute k1"});
    EXPECT_EQ(seite->meldungWert(), (SprecherkartenPageModel::Meldung{true, "Geklonte Stimme gelöscht."}));
    EXPECT_EQ(seite->karten()[0].elevenVoiceID, "");
    EXPECT_EQ(seite->modusWert(), "ute");
}

TEST_F(SprecherkartenPageModelTest, PhotosAreLoadedOncePerVersionThroughTheEnginesFile)
{
    QTemporaryDir dir;
    QImage bild(800, 400, QImage::Format_RGB888);
    bild.fill(Qt::blue);
    const QString pfad = dir.filePath("ute.jpg");
    ASSERT_TRUE(bild.save(pfad, "JPEG"));
    {
        std::lock_guard lock(engine->mutex);
        engine->fotoDateien["ute"] = pfad.toStdString();
    }
    KarteInfo ute = karte("ute", "Ute");
    ute.photo = "/api/speakers/ute/photo?v=1";
    seite->kartenAnwenden(dokument({ute}));
    // The same photo address arrives twice, the second time possibly before the first load has
    // ended, and still only one file request may go out.
    seite->kartenAnwenden(dokument({ute}));
    ASSERT_TRUE(until([&] { return seite->fotos().size() == 1; }));
    settle();
    EXPECT_EQ(engine->count("sprecherFotoDatei ute"), 1u);
    const QString adresse = seite->fotos().begin()->second;
    EXPECT_EQ(seite->kachelZeilen()[1].foto, adresse);
    // The address ends in the number under which the shared store keeps the picture.
    const auto gespeichert = SprecherFotos::shared().bild(adresse.section('/', -1).toInt());
    ASSERT_TRUE(gespeichert);
    // The 800 by 400 picture is scaled to the side length at its longer edge and keeps its
    // proportions, hence half of it for the height.
    EXPECT_EQ(gespeichert->width(), sprecherBildSeite);
    EXPECT_EQ(gespeichert->height(), sprecherBildSeite / 2);

    ute.photo = "/api/speakers/ute/photo?v=2";
    seite->kartenAnwenden(dokument({ute}));
    // The new version gets an entry of its own beside the old one, so the map grows to 2, while
    // the tile moves to the new address.
    ASSERT_TRUE(until([&] { return seite->fotos().size() == 2; }));
    EXPECT_EQ(engine->count("sprecherFotoDatei ute"), 2u);
    EXPECT_NE(seite->kachelZeilen()[1].foto, adresse);

    // A card whose photo cannot be read keeps its initial and is asked for again.
    KarteInfo finn = karte("finn", "Finn");
    finn.photo = "/api/speakers/finn/photo?v=1";
    seite->kartenAnwenden(dokument({ute, finn}));
    ASSERT_TRUE(until([&] { return engine->count("sprecherFotoDatei finn") == 1; }));
    settle();
    EXPECT_EQ(seite->kachelZeilen()[2].foto, "");
    seite->kartenAnwenden(dokument({ute, finn}));
    ASSERT_TRUE(until([&] { return engine->count("sprecherFotoDatei finn") == 2; }));
}

TEST_F(SprecherkartenPageModelTest, CommandLinePresetsAreRead)
{
    seite.reset();
    model.reset();
    make({"--no-start", "--karte", "gibtsnicht", "--klon-datei", "/tmp/probe.wav", "--klon-einverstanden"});
    seite = std::make_unique<SprecherkartenPageModel>(*model);
    auto* s = seite.get();
    EXPECT_EQ(s->gewaehlt(), "gibtsnicht");
    EXPECT_EQ(s->startDatei(), "/tmp/probe.wav");
    EXPECT_TRUE(s->startEinverstanden());
    s->kartenAnwenden(dokument({karte("ute", "Ute")}));
    // No card has the preset id, so the first card is shown, but the preset itself is not
    // overwritten.
    EXPECT_EQ(s->aktuelleKarte()->id, "ute");
    EXPECT_EQ(s->gewaehlt(), "gibtsnicht");
}

TEST_F(SprecherkartenPageModelTest, TheAccountVoicesFollowTheOnlineModelAndFoldTheLocalControls)
{
    seite.reset();
    model.reset();
    auto s = setup();
    s.kanzelfunk = true;
    make(std::move(s));
    seite = std::make_unique<SprecherkartenPageModel>(*model);
    EXPECT_FALSE(seite->konto()->online());
    PlattformAnsicht ansicht;
    ansicht.weg = PlattformWeg::online;
    ansicht.dolmetscher = true;
    PlattformSprecher pastor;
    pastor.id = "p1";
    pastor.name = "Pastor";
    ansicht.sprecher = {pastor};
    ansicht.aktiverSprecher = "p1";
    {
        std::lock_guard lock(engine->mutex);
        engine->online = ansicht;
    }
    seite->shown(true);
    ASSERT_TRUE(until([&] { return seite->konto()->online(); }));
    const auto kacheln = seite->konto()->kacheln();
    // Automatic and interpreter come first, so the account's speakers begin at index 2.
    ASSERT_EQ(kacheln.size(), 3);
    EXPECT_EQ(kacheln[2].toMap()["titel"], "Pastor");
    EXPECT_TRUE(kacheln[2].toMap()["gewaehlt"].toBool());
    // Nothing is sent (no chips, the card's texts stay): a choice and a new speaker still show.
    ASSERT_FALSE(ansicht.aktiv);
    PlattformSprecher anna;
    anna.id = "sp_anna";
    anna.name = "Anna";
    ansicht.sprecher = {pastor, anna};
    ansicht.aktiverSprecher = "sp_anna";
    {
        std::lock_guard lock(engine->mutex);
        engine->online = ansicht;
    }
    seite->konto()->waehlen("sp_anna");
    ASSERT_TRUE(until([&] { return engine->count("onlineSprecherWaehlen sp_anna") == 1; }));
    ASSERT_TRUE(until([&] { return seite->konto()->kacheln().size() == 4; }));
    const auto danach = seite->konto()->kacheln();
    EXPECT_EQ(danach[3].toMap()["titel"], "Anna");
    EXPECT_TRUE(danach[3].toMap()["gewaehlt"].toBool());
    EXPECT_FALSE(danach[0].toMap()["gewaehlt"].toBool());
    EXPECT_FALSE(danach[2].toMap()["gewaehlt"].toBool());
    // The card asks again after the action and only then sets its next poll: the clock must move
    // after that, or the poll waits for a second that never comes.
    settle();

    ansicht.weg = PlattformWeg::lokal;
    {
        std::lock_guard lock(engine->mutex);
        engine->online = ansicht;
    }
    // The account's state follows after one second, sooner than the cards with their one and a
    // half.
    clock->advance(1.0);
    ASSERT_TRUE(until([&] { return !seite->konto()->online(); }));
}

TEST(SprecherLeiste, VoiceListOffersStandardVoicesClonesOnceAndTheAssignedOne)
{
    KarteInfo ute = karte("ute", "Ute");
    ute.elevenVoiceID = "fremd";
    ute.appClones = std::vector<KlonInfo>{KlonInfo{"k1", "A", "", std::nullopt, false},
                                          KlonInfo{"k1", "A2", "", std::nullopt, false}};
    const auto liste = sprecherStimmenListe({ute}, "ute");
    // Two standard voices, the clone "k1" once under its first name although it is listed twice,
    // and the assigned voice that belongs to none of the clones.
    ASSERT_EQ(liste.size(), 4u);
    EXPECT_EQ(liste[2].wert, "klon:k1");
    EXPECT_EQ(liste[2].text, "Stimmklon: A");
    EXPECT_EQ(liste[3].wert, "klon:fremd");
    EXPECT_EQ(liste[3].text, "Stimmklon (zugewiesen)");
    // An empty id stands for a new card, which gets no clones. Below, the assigned voice is "k1"
    // itself and adds no second entry, leaving 3.
    EXPECT_EQ(sprecherStimmenListe({ute}, "").size(), 2u);
    ute.elevenVoiceID = "k1";
    EXPECT_EQ(sprecherStimmenListe({ute}, "ute").size(), 3u);
}

TEST(SprecherLeiste, ColourIndexFollowsThePlaceWithoutAColour)
{
    std::vector<KarteInfo> karten;
    for (int i = 0; i < 9; ++i) karten.push_back(karte("k" + std::to_string(i), "K"));
    // The palette has eight colours: the ninth card, index 8, starts again at 0. A colour set on
    // the card goes before its place.
    EXPECT_EQ(sprecherFarbIndex(karten, karten[8]), 0);
    karten[8].color = 6;
    EXPECT_EQ(sprecherFarbIndex(karten, karten[8]), 6);
    karten.pop_back();
    // Eight cards remain, so the new one would be at index 8 and wraps to 0 as well.
    EXPECT_EQ(sprecherEntwurfNeu(karten).farbe, 0);
}

TEST(SprecherLeiste, TheClonesVoiceIDGoesWithoutAGender)
{
    SprecherEntwurf e;
    e.id = "ute";
    e.name = "\tUte ";
    // The prefix "klon:" marks a clone; what follows it is sent as elevenVoiceID, and the gender
    // is left out of the request.
    e.stimme = "klon:abc";
    e.sichtbar = false;
    EXPECT_EQ(JSON::parse(*sprecherSpeicherAnfrage(e)),
              (JSON{{"id", "ute"}, {"name", "Ute"}, {"color", 0}, {"hidden", true}, {"elevenVoiceID", "abc"}}));
}

TEST(SprecherGesicht, InitialsAndPalette)
{
    EXPECT_EQ(sprecherInitiale("  anna"), "A");
    EXPECT_EQ(sprecherInitiale(""), "?");
    EXPECT_EQ(sprecherInitiale(" \t "), "?");
    // A letter and its combining accent count as one character, and the emoji's two UTF-16 units
    // must not be split either.
    EXPECT_EQ(sprecherInitiale(QString::fromUtf8("e\u0301mile")), QString::fromUtf8("E\u0301"));
    EXPECT_EQ(sprecherInitiale(QString::fromUtf8("\U0001F600 Lachen")), QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(sprecherFarbe(0).name(), "#2f4bc6");
    EXPECT_EQ(sprecherFarbe(8), sprecherFarbe(0));
    EXPECT_EQ(sprecherFarbe(9), sprecherFarbe(1));
    // Negative indexes wrap to the end of the palette; a plain % in C++ would leave -1.
    EXPECT_EQ(sprecherFarbe(-1).name(), "#2f7d4b");
    EXPECT_EQ(sprecherFarbe(2).name(), "#2c8a7a");
    EXPECT_EQ(sprecherFarbe(1).name(), "#b4467a");
}

TEST(KontoStimmen, TilesFixedFirstInterpreterOnlyWhenOfferedBritishAccent)
{
    KontoStimmenStand stand;
    PlattformSprecher a;
    a.id = "a";
    a.name = "Pastor A";
    a.akzent = "gb";
    PlattformSprecher b;
    b.id = "b";
    b.name = "B";
    b.akzent = "GB";
    b.stimmeName = "Ruhig";
    stand.sprecher = {a, b};
    auto kacheln = kontoStimmenKacheln(stand);
    ASSERT_EQ(kacheln.size(), 3u);
    EXPECT_TRUE(kacheln[0].gewaehlt);
    // The accent serves as subtitle only when no voice name is there: the second speaker is
    // British too but shows "Ruhig".
    EXPECT_EQ(kacheln[1].untertitel, "Britisch");
    EXPECT_EQ(kacheln[2].untertitel, "Ruhig");
    stand.dolmetscher = true;
    stand.aktiverSprecher = "niemand";
    kacheln = kontoStimmenKacheln(stand);
    ASSERT_EQ(kacheln.size(), 4u);
    EXPECT_EQ(kacheln[1].id, "auto-dolmetscher");
    // An active speaker that is not in the list selects nothing, not even automatic. The first
    // tile was selected above because no speaker was active.
    for (const auto& k : kacheln) EXPECT_FALSE(k.gewaehlt);

    std::vector<std::string> geladen;
    KontoStimmen konto(KontoStimmenAktionen{{}, [&](const std::string& z) { geladen.push_back(z); }, {}});
    konto.neuLaden();
    // Without an access value there is nothing to reload with, so the callback is not run; once
    // the state carries one, it is passed on.
    EXPECT_TRUE(geladen.empty());
    stand.zugang = "tok";
    konto.setStand(stand);
    konto.neuLaden();
    EXPECT_EQ(geladen, std::vector<std::string>{"tok"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
