/*
 * Drives the speaker cards page model against an engine double on a hand-moved clock, then checks
 * the free functions for voices, colours, initials and account tiles. Page tests follow one path:
 * put a reply into the engine, trigger an action, wait with until() for the effect, then compare
 * the model's state and the engine's call log. Replies are JSON documents built from card structs,
 * and some tests skip the engine by handing one straight to cardsApply(). The page model holds a
 * reference to the app model, so it is built after it and dropped before it.
 */
#include "app/speakers/SpeakerCardsPageModel.hpp"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "app/model/AppModelHarness.hpp"
#include "app/speakers/SpeakerFace.hpp"
#include "app/speakers/SpeakerPhotos.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using apptest::AppModelFixture;

SpeakerCardInfo card(std::string id, std::string name)
{
    SpeakerCardInfo k;
    k.id = std::move(id);
    k.name = std::move(name);
    return k;
}

// Passing std::nullopt as mode stands for a reply that names no mode, which is a different case
// from the default "auto": the page then keeps the mode it had.
std::string document(std::vector<SpeakerCardInfo> cards, std::optional<std::string> mode = "auto",
                     std::optional<std::string> currentID = std::nullopt,
                     std::optional<std::string> currentName = std::nullopt)
{
    SpeakerCardsAnswer a;
    a.profiles = std::move(cards);
    a.mode = std::move(mode);
    a.currentID = std::move(currentID);
    a.currentName = std::move(currentName);
    return json::dump(json::encode(a));
}

AppAnswer withData(std::string data) { return AppAnswer{std::move(data), std::nullopt}; }

struct SpeakerCardsPageModelTest : AppModelFixture {
    std::unique_ptr<SpeakerCardsPageModel> pageModel;

    // make() has to run first because it creates the app model that the page model is bound to.
    // Tests needing other settings reset both, page model first, and repeat these two steps.
    void SetUp() override
    {
        make();
        pageModel = std::make_unique<SpeakerCardsPageModel>(*model);
    }
    // Sets the reply for one named operation. The engine's mutex is held because requests may read
    // this table while the test changes it. Set the reply before the action that asks for it, or
    // the request may find the earlier one.
    void answers(const std::string& op, AppAnswer a)
    {
        std::lock_guard lock(engine->mutex);
        engine->speakerAnswers[op] = std::move(a);
    }
    // Sets what a "sprecherkarten" load delivers. Replies to switching, saving and deleting come
    // from answers() instead, so the two can hold different states at the same time.
    void cards(std::string data)
    {
        std::lock_guard lock(engine->mutex);
        engine->cardsData = std::move(data);
    }
    // rfind with start 0 matches at the beginning and nowhere else, so this is a prefix test. A
    // prefix ending in a space selects calls that carry arguments; without the space it also finds
    // a bare call.
    std::vector<std::string> callsOf(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (auto& c : engine->calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(SpeakerCardsPageModelTest, LoadsWhenShownThenEveryOneAndAHalfSecondsAndNeverWhileHidden)
{
    cards(document({card("ute", "Ute")}));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return pageModel->cards().size() == 1; }));
    EXPECT_EQ(engine->count("sprecherkarten"), 1u);
    // Stops just short of the interval: 1.4 s must not cause a second load, and the further 0.1 s
    // that completes 1.5 s must.
    clock->advance(1.4);
    settle();
    EXPECT_EQ(engine->count("sprecherkarten"), 1u);
    clock->advance(0.1);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 2; }));
    // The count shows merely that the request went out. Settling lets its reply be handled and the
    // next wait be set before the clock moves again; otherwise the advance could pass before there
    // is a wait to end.
    settle();
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 3; }));
    settle();

    pageModel->shown(false);
    // Ten seconds would hold six polls of 1.5 s, so an unchanged count of 3 shows that hiding
    // stopped the loop and did not just delay it.
    clock->advance(10);
    settle();
    EXPECT_EQ(engine->count("sprecherkarten"), 3u);

    // Back on screen: at once, then the loop again.
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 4; }));
    settle();
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 5; }));
}

// The page stays shown here and only the platform reports the window as not visible. Two intervals
// pass with a settle between them, so a loop that skipped just one round would be noticed. After
// the window is back, the next interval loads again without another shown(true), so the loop
// itself must have gone on.
TEST_F(SpeakerCardsPageModelTest, AWindowOutOfSightAsksNothingUntilItShowsAgain)
{
    cards(document({card("ute", "Ute")}));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return pageModel->cards().size() == 1; }));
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

TEST_F(SpeakerCardsPageModelTest, OnePollIsOneEngineCall)
{
    cards(document({card("ute", "Ute")}));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return pageModel->cards().size() == 1; }));
    settle();
    // Cleared after settling, so that the load from shown(true) and anything else it started do
    // not count towards the poll.
    engine->clearCalls();
    clock->advance(1.5);
    ASSERT_TRUE(until([&] { return engine->calls().size() == 1; }));
    // Waiting for one call would also succeed if a second followed shortly after; settling first
    // gives such a call time to appear in the comparison.
    settle();
    EXPECT_EQ(engine->calls(), std::vector<std::string>{"sprecherkarten"});
}

TEST_F(SpeakerCardsPageModelTest, AnUndoOrRedoReloadsTheCards)
{
    cards(document({card("ute", "Ute")}));
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return pageModel->cards().size() == 1; }));
    {
        std::lock_guard lock(engine->mutex);
        engine->undoResult = AppHistoryResult{true, "Sprecher geändert", std::nullopt};
    }
    cards(document({card("ute", "Ute"), card("finn", "Finn")}));
    // The clock is not moved in this test, so the second load cannot come from the poll and must
    // be caused by the undo.
    model->undo();
    ASSERT_TRUE(until([&] { return pageModel->cards().size() == 2; }));
    EXPECT_EQ(engine->count("sprecherkarten"), 2u);
}

TEST_F(SpeakerCardsPageModelTest, ALoadThatANewerRequestOvertookIsDropped)
{
    cards(document({card("alt", "Alt")}));
    // The hold must be in place before shown(true), which loads at once. The request is then
    // counted, but its reply with the card "alt" stays back until release().
    engine->held.insert("sprecherkarten");
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return engine->count("sprecherkarten") == 1; }));
    // A switch goes out while the load is under way; its answer is the newer state.
    answers("setSpeakerMode", withData(document({card("neu", "Neu")}, "neu")));
    pageModel->toggle("neu");
    ASSERT_TRUE(until([&] { return pageModel->cards().size() == 1 && pageModel->cards()[0].id == "neu"; }));
    // Lets the overtaken reply through after the switch was applied. It carries "alt" and mode
    // "auto"; settling gives it the chance to overwrite the newer state before the checks.
    engine->release("sprecherkarten", 0);
    settle();
    EXPECT_EQ(pageModel->cards()[0].id, "neu");
    EXPECT_EQ(pageModel->modeValue(), "neu");
}

TEST_F(SpeakerCardsPageModelTest, ARepliesModeIsKeptWhenAbsentAndWhoSpeaksIsAlwaysTaken)
{
    pageModel->cardsApply(document({card("ute", "Ute")}, "male", "ute", "Ute"));
    EXPECT_EQ(pageModel->modeValue(), "male");
    EXPECT_EQ(pageModel->currentCardName(), "Ute");
    EXPECT_EQ(pageModel->headExtra(), "· Ute");
    pageModel->cardsApply(document({card("ute", "Ute")}, std::nullopt));
    EXPECT_EQ(pageModel->modeValue(), "male");
    // Unlike the mode, a missing current speaker is taken as news: nobody is speaking, so the
    // earlier "ute" is cleared and the heading extra becomes empty.
    EXPECT_FALSE(pageModel->currentCardID());
    EXPECT_EQ(pageModel->headExtra(), "");
    // An unreadable reply changes nothing.
    pageModel->cardsApply(std::string("{\"profiles\": [{\"id\": 1}]}"));
    // The id in that reply is a number where text is expected, so decoding fails as a whole and
    // the earlier card stays in place.
    EXPECT_EQ(pageModel->cards().size(), 1u);
    pageModel->cardsApply(document({card("ute", "Ute")}, "auto", "ute", "Ute"));
    // The word "erkannt" belongs to automatic mode, where the speaker was detected. With the fixed
    // mode "male" above, the same speaker gives just "· Ute".
    EXPECT_EQ(pageModel->headExtra(), "· erkannt: Ute");
}

TEST_F(SpeakerCardsPageModelTest, TheBarShowsAutomaticCardsManWomanWithTheirStates)
{
    SpeakerCardInfo ute = card("ute", "Ute");
    ute.enrolled = true;
    ute.gender = "female";
    SpeakerCardInfo finn = card("finn", "finn");
    finn.elevenVoiceID = "v1";
    SpeakerCardInfo route = card("weg", "Weg");
    route.hidden = true;
    pageModel->cardsApply(document({ute, finn, route}, "auto", "ute", "Ute"));
    const auto& k = pageModel->tileRows();
    // Three cards give five tiles: automatic, Ute, Finn, man and woman. The hidden card "Weg" gets
    // no tile, but it still counts in cardsCount() and is listed in hiddenCards().
    ASSERT_EQ(k.size(), 5u);
    EXPECT_EQ(k[0].mode, "auto");
    EXPECT_TRUE(k[0].active);
    EXPECT_EQ(k[1].row, "von Automatik erkannt");
    EXPECT_EQ(k[1].voice, "Frauenstimme");
    // An assigned clone decides the voice text; Ute has none, so her gender does. Finn has no
    // colour of his own either, so he gets index 1 from his place in the list, and his lower-case
    // name still gives the initial "F".
    EXPECT_EQ(k[2].voice, "Stimmklon");
    EXPECT_EQ(k[2].row, "nicht eingelernt");
    EXPECT_EQ(k[2].initial, "F");
    EXPECT_EQ(k[2].colour, 1);
    EXPECT_EQ(k[3].mode, "male");
    EXPECT_EQ(k[4].mode, "female");
    ASSERT_EQ(pageModel->hiddenCards().size(), 1);
    EXPECT_EQ(pageModel->cardsCount(), 3);
}

TEST_F(SpeakerCardsPageModelTest, ARefusedSwitchPutsTheEarlierChoiceBackAndShowsTheText)
{
    pageModel->cardsApply(document({card("ute", "Ute")}, "auto"));
    answers("setSpeakerMode", withData(document({card("ute", "Ute")}, "male")));
    pageModel->toggle("male");
    // Checked right after the click, without waiting: the choice shows at once and the engine's
    // reply confirms it or takes it back later.
    EXPECT_EQ(pageModel->modeValue(), "male");
    ASSERT_TRUE(until([&] { return pageModel->switchHint() != ""; }));
    EXPECT_EQ(pageModel->switchHint().toStdString(),
              "Ab jetzt: Mann spricht – gilt für alles, was ab dem Klick reinkommt.");

    answers("setSpeakerMode", AppAnswer::withError("Sprecher unbekannt"));
    pageModel->toggle("niemand");
    EXPECT_EQ(pageModel->modeValue(), "niemand");
    ASSERT_TRUE(until([&] { return pageModel->switchError() != ""; }));
    // The refused click falls back to "male", the mode before that click, and not to the "auto"
    // the test started with. The hint of the earlier successful switch stays beside the error.
    EXPECT_EQ(pageModel->modeValue(), "male");
    EXPECT_EQ(pageModel->switchError(), "Sprecher unbekannt");
    EXPECT_NE(pageModel->switchHint(), "");

    answers("setSpeakerMode", withData(document({card("ute", "Ute")}, "ute")));
    pageModel->toggle("ute");
    // A successful switch has to clear the error of the one before, or the old refusal would stand
    // next to the new hint.
    ASSERT_TRUE(until([&] { return pageModel->switchError() == ""; }));
    EXPECT_EQ(pageModel->switchHint().toStdString(), "Ab jetzt: Ute – gilt für alles, was ab dem Klick reinkommt.");
}

TEST_F(SpeakerCardsPageModelTest, HidingSendsIdNameAndHiddenOnly)
{
    pageModel->cardsApply(document({card("ute", "Ute")}));
    SpeakerCardInfo hiddenCard = card("ute", "Ute");
    hiddenCard.hidden = true;
    answers("sprecherSpeichern", withData(document({hiddenCard})));
    pageModel->visibleSet("ute", false);
    ASSERT_TRUE(until([&] { return pageModel->hiddenCards().size() == 1; }));
    const auto calls = callsOf("sprecherSpeichern ");
    ASSERT_EQ(calls.size(), 1u);
    // The logged call is the operation name, a space and the JSON body; "sprecherSpeichern " has
    // 18 characters, so substr(18) starts at the body. Comparing parsed JSON makes key order
    // irrelevant, while an additional key, such as a colour the user never touched, would fail.
    EXPECT_EQ(JSON::parse(calls[0].substr(18)), (JSON{{"id", "ute"}, {"name", "Ute"}, {"hidden", true}}));
}

TEST_F(SpeakerCardsPageModelTest, AFailedSaveAnswersTheEnginesTextAndTheEditorKeepsTheEdits)
{
    pageModel->cardsApply(document({card("ute", "Ute")}));
    pageModel->edit("ute");
    ASSERT_TRUE(pageModel->editor());
    auto* editor = pageModel->editor();
    // The blanks are deliberate: the request carries the trimmed "Ute Kern", while the field keeps
    // exactly what was typed, even after the failed save.
    editor->setName("  Ute Kern ");
    editor->setColour(5);
    answers("sprecherSpeichern", AppAnswer::withError("Sprecherkarte nicht gespeichert: Platte voll"));
    editor->save();
    // working() is true as soon as save() returns, before any reply, so waiting for it to become
    // false really waits for this request.
    EXPECT_TRUE(editor->working());
    ASSERT_TRUE(until([&] { return !editor->working(); }));
    EXPECT_EQ(editor->error(), "Sprecherkarte nicht gespeichert: Platte voll");
    EXPECT_EQ(pageModel->editor(), editor);
    EXPECT_EQ(editor->name(), "  Ute Kern ");
    EXPECT_EQ(editor->colour(), 5);
    const auto calls = callsOf("sprecherSpeichern ");
    ASSERT_EQ(calls.size(), 1u);
    // The editor sends the whole card, unlike hiding, which sends three fields. A card without
    // gender or clone is edited as the male standard voice, and the empty elevenVoiceID goes along
    // with it.
    EXPECT_EQ(JSON::parse(calls[0].substr(18)), (JSON{{"id", "ute"},
                                                      {"name", "Ute Kern"},
                                                      {"color", 5},
                                                      {"hidden", false},
                                                      {"elevenVoiceID", ""},
                                                      {"gender", "male"}}));

    SpeakerCardInfo updated = card("ute", "Ute Kern");
    updated.color = 5;
    answers("sprecherSpeichern", withData(document({updated})));
    editor->save();
    // Success closes the editor, so editor() becomes null. The local pointer is not used after
    // this point.
    ASSERT_TRUE(until([&] { return pageModel->editor() == nullptr; }));
    EXPECT_EQ(pageModel->cards()[0].name, "Ute Kern");
}

TEST_F(SpeakerCardsPageModelTest, ANewCardGetsItsPictureAndBecomesTheChosenCard)
{
    pageModel->cardsApply(document({card("ute", "Ute")}));
    pageModel->createTile();
    auto* editor = pageModel->editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->nameFocus());
    // The draft takes the colour of the place it will get: one card exists, so the new one is at
    // index 1. Having no clones yet, it offers just the two standard voices.
    EXPECT_EQ(editor->colour(), 1);
    EXPECT_EQ(editor->voices().size(), 2);
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    image.save(&puffer, "PNG");
    EXPECT_FALSE(editor->pictureSet("kein Bild"));
    ASSERT_TRUE(editor->pictureSet(png.toStdString()));
    EXPECT_NE(editor->photo(), "");
    editor->pictureRemove();
    EXPECT_EQ(editor->photo(), "");
    ASSERT_TRUE(editor->pictureSet(png.toStdString()));
    // Removing the picture marks the draft for removal. Choosing a picture again must withdraw
    // that mark, or the draft would ask for both at once.
    EXPECT_FALSE(editor->draft().pictureRemove);
    editor->setName("Gast");
    editor->setVoice("female");
    // Saving takes two requests. The draft has no id, so the card is stored first and the id
    // "gast-1" is learned from that reply; the photo request then names it. Both replies must be
    // ready before save().
    answers("sprecherSpeichern", withData(document({card("ute", "Ute"), card("gast-1", "Gast")})));
    answers("sprecherFoto", withData(document({card("ute", "Ute"), card("gast-1", "Gast")})));
    editor->save();
    ASSERT_TRUE(until([&] { return pageModel->editor() == nullptr; }));
    // The log records the card id and the number of bytes; the count equals the size of the PNG
    // that was handed to pictureSet().
    EXPECT_EQ(callsOf("sprecherFoto "), std::vector<std::string>{"sprecherFoto gast-1 " + std::to_string(png.size())});
    EXPECT_EQ(pageModel->chosen(), "gast-1");
    EXPECT_EQ(pageModel->currentCard()->id, "gast-1");
}

TEST_F(SpeakerCardsPageModelTest, ABlankNameIsRefusedWithoutCallingTheEngine)
{
    pageModel->createTile();
    auto* editor = pageModel->editor();
    // Creating a card already sets the focus flag. It is cleared here so that the later true can
    // only come from save() refusing the blank name.
    editor->setNameFocus(false);
    editor->setName("   ");
    editor->save();
    EXPECT_EQ(editor->error(), "Bitte einen Namen eingeben.");
    EXPECT_TRUE(editor->nameFocus());
    settle();
    EXPECT_TRUE(callsOf("sprecherSpeichern").empty());
    EXPECT_FALSE(editor->deletable());
    EXPECT_EQ(editor->heading(), "Neuer Sprecher");
    EXPECT_EQ(editor->buttonText(), "Anlegen");
}

TEST_F(SpeakerCardsPageModelTest, DeletingACardAsksInTheEditorAndClearsTheChoice)
{
    pageModel->cardsApply(document({card("ute", "Ute"), card("finn", "Finn")}));
    pageModel->edit("finn");
    EXPECT_EQ(pageModel->chosen(), "finn");
    auto* editor = pageModel->editor();
    EXPECT_TRUE(editor->deletable());
    EXPECT_EQ(editor->heading(), "Sprecher bearbeiten");
    EXPECT_FALSE(editor->nameFocus());
    editor->setRemoveAsk(true);
    editor->setName("Finn A.");
    // The question uses the name as currently typed in the editor, not the stored "Finn".
    EXPECT_EQ(editor->deleteTitle().toStdString(), "„Finn A.“ löschen?");
    answers("sprecherLoeschen", withData(document({card("ute", "Ute")})));
    editor->remove();
    ASSERT_TRUE(until([&] { return pageModel->editor() == nullptr; }));
    EXPECT_EQ(callsOf("sprecherLoeschen "), std::vector<std::string>{"sprecherLoeschen finn"});
    // Editing had chosen "finn". Once that card is gone the choice is empty, and currentCard()
    // falls back to the first card left.
    EXPECT_FALSE(pageModel->chosen());
    EXPECT_EQ(pageModel->currentCard()->id, "ute");
}

TEST_F(SpeakerCardsPageModelTest, AClonesDeletionAsksFirstThenTakesOverOnlyTheCards)
{
    SpeakerCardInfo ute = card("ute", "Ute");
    ute.elevenVoiceID = "k1";
    ute.appClones = std::vector<CloneInfo>{CloneInfo{"k1", "Ute (Kelvane)", "2026-11-24T19:30:00Z", 96.0, true}};
    // The mode "ute" differs on purpose from the "auto" in the deletion's reply below, so the
    // final check can tell whether the reply's mode was taken over.
    pageModel->cardsApply(document({ute}, "ute"));
    pageModel->cloneDeleteAsk("k1");
    EXPECT_EQ(pageModel->cloneDeleteName(), "Ute (Kelvane)");
    pageModel->cloneDeleteCancel();
    // Cancelling must leave nothing under way; settling gives a wrongly sent deletion time to
    // reach the log.
    settle();
    EXPECT_TRUE(callsOf("klonLoeschen").empty());

    pageModel->cloneDeleteAsk("k1");
    answers("klonLoeschen", withData(document({card("ute", "Ute")}, "auto")));
    pageModel->cloneDeleteConfirm();
    EXPECT_TRUE(pageModel->working());
    ASSERT_TRUE(until([&] { return !pageModel->working(); }));
    // The question was asked with the clone id alone; the card it belongs to is added by the page
    // model when it sends the request.
    EXPECT_EQ(callsOf("klonLoeschen "), std::vector<std::string>{"klonLoeschen ute k1"});
    EXPECT_EQ(pageModel->noticeValue(), (SpeakerCardsPageModel::Notice{true, "Geklonte Stimme gelöscht."}));
    EXPECT_EQ(pageModel->cards()[0].elevenVoiceID, "");
    // From this reply the cards are taken and the mode is not: it says "auto", yet the switch
    // stays on "ute".
    EXPECT_EQ(pageModel->modeValue(), "ute");
}

TEST_F(SpeakerCardsPageModelTest, PhotosAreLoadedOncePerVersionThroughTheEnginesFile)
{
    QTemporaryDir dir;
    QImage image(800, 400, QImage::Format_RGB888);
    image.fill(Qt::blue);
    const QString path = dir.filePath("ute.jpg");
    ASSERT_TRUE(image.save(path, "JPEG"));
    {
        std::lock_guard lock(engine->mutex);
        engine->photoFiles["ute"] = path.toStdString();
    }
    SpeakerCardInfo ute = card("ute", "Ute");
    ute.photo = "/api/speakers/ute/photo?v=1";
    pageModel->cardsApply(document({ute}));
    // The same document twice, as each poll would bring it. The photo address with its version is
    // unchanged, so the file must be asked for once.
    pageModel->cardsApply(document({ute}));
    ASSERT_TRUE(until([&] { return pageModel->photos().size() == 1; }));
    settle();
    EXPECT_EQ(engine->count("speakerPhotoFile ute"), 1u);
    const QString address = pageModel->photos().begin()->second;
    EXPECT_EQ(pageModel->tileRows()[1].photo, address);
    // The last part of the picture's address is the number under which the shared store keeps it.
    const auto saved = SpeakerPhotos::shared().picture(address.section('/', -1).toInt());
    ASSERT_TRUE(saved);
    // The longer side is scaled down to speakerPicturePage and the proportions are kept: 800 by
    // 400 becomes full width and half height.
    EXPECT_EQ(saved->width(), speakerPicturePage);
    EXPECT_EQ(saved->height(), speakerPicturePage / 2);

    ute.photo = "/api/speakers/ute/photo?v=2";
    pageModel->cardsApply(document({ute}));
    // The new version is added as a second entry; the first stays in the map. The tile must show
    // the new address.
    ASSERT_TRUE(until([&] { return pageModel->photos().size() == 2; }));
    EXPECT_EQ(engine->count("speakerPhotoFile ute"), 2u);
    EXPECT_NE(pageModel->tileRows()[1].photo, address);

    // A card whose photo cannot be read keeps its initial and is asked for again.
    SpeakerCardInfo finn = card("finn", "Finn");
    finn.photo = "/api/speakers/finn/photo?v=1";
    pageModel->cardsApply(document({ute, finn}));
    ASSERT_TRUE(until([&] { return engine->count("speakerPhotoFile finn") == 1; }));
    settle();
    // Tile 2 is Finn, after automatic and Ute. The engine was given no file for him, so the photo
    // stays empty, and since the failure is not remembered the next document asks again.
    EXPECT_EQ(pageModel->tileRows()[2].photo, "");
    pageModel->cardsApply(document({ute, finn}));
    ASSERT_TRUE(until([&] { return engine->count("speakerPhotoFile finn") == 2; }));
}

TEST_F(SpeakerCardsPageModelTest, CommandLinePresetsAreRead)
{
    // The page model refers to the app model, so it has to go first; make() then builds a new
    // model from the command line.
    pageModel.reset();
    model.reset();
    make({"--no-start", "--karte", "gibtsnicht", "--klon-datei", "/tmp/probe.wav", "--klon-einverstanden"});
    pageModel = std::make_unique<SpeakerCardsPageModel>(*model);
    auto* s = pageModel.get();
    EXPECT_EQ(s->chosen(), "gibtsnicht");
    EXPECT_EQ(s->startFile(), "/tmp/probe.wav");
    EXPECT_TRUE(s->startAgreed());
    s->cardsApply(document({card("ute", "Ute")}));
    // The preset id matches no card, so currentCard() shows the first one. The choice itself is
    // left as given and not replaced by "ute".
    EXPECT_EQ(s->currentCard()->id, "ute");
    EXPECT_EQ(s->chosen(), "gibtsnicht");
}

TEST_F(SpeakerCardsPageModelTest, TheAccountVoicesFollowTheOnlineModelAndFoldTheLocalControls)
{
    pageModel.reset();
    model.reset();
    auto s = setup();
    s.kanzelfunk = true;
    make(std::move(s));
    pageModel = std::make_unique<SpeakerCardsPageModel>(*model);
    EXPECT_FALSE(pageModel->accountVoices()->online());
    PlatformView view;
    view.path = PlatformPath::online;
    view.interpreter = true;
    PlatformSpeaker pastor;
    pastor.id = "p1";
    pastor.name = "Pastor";
    view.speaker = {pastor};
    view.activeSpeaker = "p1";
    {
        std::lock_guard lock(engine->mutex);
        engine->online = view;
    }
    pageModel->shown(true);
    ASSERT_TRUE(until([&] { return pageModel->accountVoices()->online(); }));
    const auto tiles = pageModel->accountVoices()->tiles();
    // The fixed tile, the interpreter tile offered by view.interpreter, and the pastor at index 2.
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[2].toMap()["heading"], "Pastor");
    EXPECT_TRUE(tiles[2].toMap()["chosen"].toBool());
    // Nothing is sent (no chips, the card's texts stay): a choice and a new speaker still show.
    ASSERT_FALSE(view.active);
    PlatformSpeaker anna;
    anna.id = "sp_anna";
    anna.name = "Anna";
    view.speaker = {pastor, anna};
    view.activeSpeaker = "sp_anna";
    {
        // The new state goes in before choose(), because the reload that follows the action reads
        // it. The clock stands still, so a poll cannot be what brings Anna in.
        std::lock_guard lock(engine->mutex);
        engine->online = view;
    }
    pageModel->accountVoices()->choose("sp_anna");
    ASSERT_TRUE(until([&] { return engine->count("onlineSprecherWaehlen sp_anna") == 1; }));
    ASSERT_TRUE(until([&] { return pageModel->accountVoices()->tiles().size() == 4; }));
    const auto then = pageModel->accountVoices()->tiles();
    EXPECT_EQ(then[3].toMap()["heading"], "Anna");
    EXPECT_TRUE(then[3].toMap()["chosen"].toBool());
    EXPECT_FALSE(then[0].toMap()["chosen"].toBool());
    EXPECT_FALSE(then[2].toMap()["chosen"].toBool());
    // The card asks again after the action and only then sets its next poll: the clock must move
    // after that, or the poll waits for a second that never comes.
    settle();

    view.path = PlatformPath::local;
    {
        std::lock_guard lock(engine->mutex);
        engine->online = view;
    }
    // One second is enough for the account voices' poll; the loop for the cards waits 1.5 s.
    clock->advance(1.0);
    ASSERT_TRUE(until([&] { return !pageModel->accountVoices()->online(); }));
}

TEST(SpeakerStrip, VoiceListOffersStandardVoicesClonesOnceAndTheAssignedOne)
{
    SpeakerCardInfo ute = card("ute", "Ute");
    ute.elevenVoiceID = "fremd";
    ute.appClones = std::vector<CloneInfo>{CloneInfo{"k1", "A", "", std::nullopt, false},
                                           CloneInfo{"k1", "A2", "", std::nullopt, false}};
    const auto rowList = speakerVoicesList({ute}, "ute");
    // Two standard voices, then "k1" once under its first name although it is listed twice, then
    // "fremd", which is assigned but not among the card's clones and so gets the general text.
    ASSERT_EQ(rowList.size(), 4u);
    EXPECT_EQ(rowList[2].value, "klon:k1");
    EXPECT_EQ(rowList[2].text, "Stimmklon: A");
    EXPECT_EQ(rowList[3].value, "klon:fremd");
    EXPECT_EQ(rowList[3].text, "Stimmklon (zugewiesen)");
    EXPECT_EQ(speakerVoicesList({ute}, "").size(), 2u);
    // The assigned voice is now the clone already in the list, so no additional row appears: two
    // standard voices and "k1".
    ute.elevenVoiceID = "k1";
    EXPECT_EQ(speakerVoicesList({ute}, "ute").size(), 3u);
}

TEST(SpeakerStrip, ColourIndexFollowsThePlaceWithoutAColour)
{
    std::vector<SpeakerCardInfo> cards;
    for (int i = 0; i < 9; ++i) cards.push_back(card("k" + std::to_string(i), "K"));
    // Without a colour of its own a card takes its place modulo the eight colours: place 8 gives
    // 0. A colour that is set wins over the place. After pop_back() eight cards remain, so a new
    // draft would be at place 8 and gets 0 again.
    EXPECT_EQ(speakerColourIndex(cards, cards[8]), 0);
    cards[8].color = 6;
    EXPECT_EQ(speakerColourIndex(cards, cards[8]), 6);
    cards.pop_back();
    EXPECT_EQ(speakerDraftNew(cards).colour, 0);
}

TEST(SpeakerStrip, TheClonesVoiceIDGoesWithoutAGender)
{
    SpeakerDraft e;
    e.id = "ute";
    e.name = "\tUte ";
    e.voice = "klon:abc";
    e.visible = false;
    // The prefix "klon:" is cut off and "abc" is sent as the voice id, with no gender key.
    // "visible" is turned round into "hidden", and the tab and blank around the name are removed.
    EXPECT_EQ(JSON::parse(*speakerStoreRequest(e)),
              (JSON{{"id", "ute"}, {"name", "Ute"}, {"color", 0}, {"hidden", true}, {"elevenVoiceID", "abc"}}));
}

TEST(SpeakerFace, InitialsAndPalette)
{
    EXPECT_EQ(speakerInitials("  anna"), "A");
    EXPECT_EQ(speakerInitials(""), "?");
    EXPECT_EQ(speakerInitials(" \t "), "?");
    // The initial is a whole visible character, not one code unit: "e" with its combining accent
    // stays together when made upper case, and the emoji below takes two UTF-16 units that must
    // not be split.
    EXPECT_EQ(speakerInitials(QString::fromUtf8("e\u0301mile")), QString::fromUtf8("E\u0301"));
    EXPECT_EQ(speakerInitials(QString::fromUtf8("\U0001F600 Lachen")), QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(speakerColour(0).name(), "#2f4bc6");
    EXPECT_EQ(speakerColour(8), speakerColour(0));
    EXPECT_EQ(speakerColour(9), speakerColour(1));
    // In C++ the remainder of a negative number is negative, -1 % 8 being -1, so a negative index
    // needs handling beyond a plain modulo to reach a colour.
    EXPECT_EQ(speakerColour(-1).name(), "#2f7d4b");
    EXPECT_EQ(speakerColour(2).name(), "#2c8a7a");
    EXPECT_EQ(speakerColour(1).name(), "#b4467a");
}

TEST(AccountVoices, TilesFixedFirstInterpreterOnlyWhenOfferedBritishAccent)
{
    AccountVoicesState state;
    PlatformSpeaker a;
    a.id = "a";
    a.name = "Pastor A";
    a.accent = "gb";
    PlatformSpeaker b;
    b.id = "b";
    b.name = "B";
    b.accent = "GB";
    b.voiceName = "Ruhig";
    state.speakers = {a, b};
    auto tiles = accountVoicesTiles(state);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_TRUE(tiles[0].chosen);
    EXPECT_EQ(tiles[1].subheading, "Britisch");
    // A voice name takes precedence over the accent, so "B" shows "Ruhig" although its accent is
    // British too.
    EXPECT_EQ(tiles[2].subheading, "Ruhig");
    state.interpreter = true;
    // An active speaker that matches no tile leaves all four unchosen; it does not fall back to
    // the fixed tile, which was chosen while no speaker was set.
    state.activeSpeaker = "niemand";
    tiles = accountVoicesTiles(state);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[1].id, "auto-dolmetscher");
    for (const auto& k : tiles) EXPECT_FALSE(k.chosen);

    std::vector<std::string> loaded;
    // Just the middle action is filled in, the one that loads. It receives the token, so the list
    // records which token each load was made with.
    AccountVoices account(AccountVoicesActions{{}, [&](const std::string& z) { loaded.push_back(z); }, {}});
    account.reload();
    EXPECT_TRUE(loaded.empty());
    state.token = "tok";
    account.setState(state);
    account.reload();
    // Exactly one entry: the reload before any state was set asked for nothing, and setState()
    // does not load by itself.
    EXPECT_EQ(loaded, std::vector<std::string>{"tok"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
