/*
 * Checks the two readers that turn JSON text into records, one for the speaker cards and one for
 * the verdict on a sample. The helpers build readable documents, and the tests then drop, replace
 * or add values and look at the result. Both readers give either a whole record or nothing: a
 * wrong kind of value under a key they read is not skipped. An absent optional key is kept apart
 * from an empty or false one, and an answer that carries an error is not read even if its data is
 * fine.
 */
#include "app/speakers/SpeakerCardsAnswer.hpp"

#include <gtest/gtest.h>

#include "app/speakers/CheckAnswer.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A card as the live session writes it, with the keys the pages ignore.
JSON fullCard()
{
    // Has to be readable as it stands, since the tests that break or change one key put the
    // outcome down to that key.
    return JSON{{"id", "ute"},
                {"name", "Ute Kern"},
                {"elevenVoiceID", "klon1"},
                {"enrolled", true},
                {"enrolledAt", "2026-11-20T10:00:00Z"},
                {"enrolledSeconds", 84.5},
                {"enrolledFrom", "upload"},
                {"gender", "female"},
                {"cloneConsentAt", "2026-11-24T19:30:00Z"},
                {"cloneByApp", true},
                {"appClones", JSON::array({JSON{{"voiceID", "klon1"},
                                                {"name", "Ute Kern (Kelvane)"},
                                                {"createdAt", "2026-11-24T19:30:00Z"},
                                                {"sampleSeconds", 96.0},
                                                {"assigned", true}}})},
                {"color", 3},
                {"hidden", true},
                {"photo", "/api/speakers/ute/photo?v=2"}};
}

JSON briefCard() { return JSON{{"id", "finn"}, {"name", "Finn"}, {"elevenVoiceID", ""}, {"enrolled", false}}; }

JSON cardsDocument(JSON cards)
{
    // The list is taken by value and moved in. currentID and currentName are null by default, so a
    // test for missing keys has to erase them.
    return JSON{{"profiles", std::move(cards)}, {"mode", "auto"},    {"currentID", nullptr},
                {"currentName", nullptr},       {"detection", true}, {"model", "logmel"},
                {"enrolling", false},           {"threshold", 0.4}};
}

// Dumps the document first, so the tests cover the parsing too and not just the walk through a
// finished JSON value.
std::optional<SpeakerCardsAnswer> read(const JSON& document) { return readSpeakerCardsAnswer(json::dump(document)); }

TEST(SpeakerCardsAnswer, ReadsEveryKeyOfAFullCard)
{
    const auto answer = read(cardsDocument(JSON::array({fullCard()})));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->profiles.size(), 1u);
    // Refers into answer, which has to outlive it. The comparisons with optional fields below fail
    // on an absent value as well, so they prove that the key was read.
    const SpeakerCardInfo& k = answer->profiles[0];
    EXPECT_EQ(k.id, "ute");
    EXPECT_EQ(k.name, "Ute Kern");
    EXPECT_EQ(k.elevenVoiceID, "klon1");
    EXPECT_TRUE(k.enrolled);
    EXPECT_EQ(k.enrolledAt, "2026-11-20T10:00:00Z");
    EXPECT_EQ(k.enrolledSeconds, 84.5);
    EXPECT_EQ(k.gender, "female");
    EXPECT_EQ(k.cloneConsentAt, "2026-11-24T19:30:00Z");
    EXPECT_EQ(k.cloneByApp, true);
    ASSERT_TRUE(k.appClones);
    ASSERT_EQ(k.appClones->size(), 1u);
    EXPECT_EQ((*k.appClones)[0].voiceID, "klon1");
    EXPECT_EQ((*k.appClones)[0].sampleSeconds, 96.0);
    EXPECT_TRUE((*k.appClones)[0].assigned);
    EXPECT_EQ(k.color, 3);
    EXPECT_EQ(k.hidden, true);
    EXPECT_EQ(k.photo, "/api/speakers/ute/photo?v=2");
    EXPECT_EQ(answer->mode, "auto");
    EXPECT_FALSE(answer->clone);
}

TEST(SpeakerCardsAnswer, MissingOptionalKeysStayAbsentNotEmptyOrFalse)
{
    const auto answer = read(cardsDocument(JSON::array({briefCard()})));
    ASSERT_TRUE(answer);
    const SpeakerCardInfo& k = answer->profiles[0];
    EXPECT_FALSE(k.appClones);
    EXPECT_FALSE(k.color);
    EXPECT_FALSE(k.hidden);
    EXPECT_FALSE(k.photo);
    EXPECT_FALSE(k.gender);

    JSON leer = briefCard();
    leer["appClones"] = JSON::array();
    leer["hidden"] = false;
    const auto withEmpty = read(cardsDocument(JSON::array({leer})));
    ASSERT_TRUE(withEmpty);
    // An optional without a value equals neither an empty vector nor false, so these two lines
    // tell a key that was sent from one that was not. The card therefore differs from k although
    // its other fields match.
    EXPECT_EQ(withEmpty->profiles[0].appClones, std::vector<CloneInfo>{});
    EXPECT_EQ(withEmpty->profiles[0].hidden, false);
    EXPECT_NE(withEmpty->profiles[0], k);
}

TEST(SpeakerCardsAnswer, NullCurrentIDReadsAsAMissingKey)
{
    JSON without = cardsDocument(JSON::array());
    without.erase("currentID");
    without.erase("currentName");
    // a comes from a document with null under both keys, b from one without them; for currentID
    // both must read alike.
    const auto a = read(cardsDocument(JSON::array()));
    const auto b = read(without);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->currentID);
    EXPECT_FALSE(b->currentID);
    EXPECT_FALSE(a->currentName);

    JSON with = cardsDocument(JSON::array());
    with["currentID"] = "ute";
    with["currentName"] = "Ute Kern";
    const auto c = read(with);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->currentID, "ute");
    EXPECT_EQ(c->currentName, "Ute Kern");
}

TEST(SpeakerCardsAnswer, OneUnreadableValueAnywhereGivesNoRecordAtAll)
{
    struct Fall {
        const char* was;
        std::function<void(JSON&)> change;
    };
    const std::vector<Fall> cases = {
        {"enrolled fehlt", [](JSON& k) { k.erase("enrolled"); }},
        {"enrolled null", [](JSON& k) { k["enrolled"] = nullptr; }},
        {"enrolled als Zahl", [](JSON& k) { k["enrolled"] = 1; }},
        {"id als Zahl", [](JSON& k) { k["id"] = 7; }},
        {"elevenVoiceID fehlt", [](JSON& k) { k.erase("elevenVoiceID"); }},
        {"hidden als Text", [](JSON& k) { k["hidden"] = "true"; }},
        {"color als Bruch", [](JSON& k) { k["color"] = 2.5; }},
        {"color als Text", [](JSON& k) { k["color"] = "2"; }},
        {"enrolledSeconds als Text", [](JSON& k) { k["enrolledSeconds"] = "84"; }},
        {"enrolledSeconds als Wahrheitswert", [](JSON& k) { k["enrolledSeconds"] = true; }},
        {"photo als Objekt", [](JSON& k) { k["photo"] = JSON::object(); }},
        {"appClones als Objekt", [](JSON& k) { k["appClones"] = JSON::object(); }},
        {"Klon ohne assigned", [](JSON& k) { k["appClones"][0].erase("assigned"); }},
        {"Klon mit createdAt null", [](JSON& k) { k["appClones"][0]["createdAt"] = nullptr; }},
        {"Klon mit sampleSeconds als Text", [](JSON& k) { k["appClones"][0]["sampleSeconds"] = "96"; }},
    };
    for (const auto& fall : cases) {
        // A fresh copy for each case keeps the breaks from adding up. The broken card stands
        // behind a good one, so a reader that merely dropped bad cards would still return a record
        // and fail here.
        JSON broken = fullCard();
        fall.change(broken);
        EXPECT_FALSE(read(cardsDocument(JSON::array({briefCard(), broken})))) << fall.was;
    }
}

TEST(SpeakerCardsAnswer, TheDocumentItselfMustHoldTheCardList)
{
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view("{}")));
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view("")));
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view("kein JSON")));
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view("[]")));
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view(R"({"profiles": null})")));
    // mode may be missing, as the accepted document below shows, but a value of the wrong kind
    // under it spoils the whole document. The same goes for currentID with false, though null is
    // fine there.
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view(R"({"profiles": [], "mode": 3})")));
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view(R"({"profiles": [], "currentID": false})")));
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view(R"({"profiles": [1]})")));
    EXPECT_TRUE(readSpeakerCardsAnswer(std::string_view(R"({"profiles": []})")));
    // Keys are matched as written.
    EXPECT_FALSE(readSpeakerCardsAnswer(std::string_view(R"({"Profiles": []})")));
}

TEST(SpeakerCardsAnswer, AnIntegralColourMayBeWrittenAsADecimal)
{
    JSON card = briefCard();
    // 4.0 has no fraction to lose and becomes 4, while the 2.5 among the unreadable cases has one
    // and is refused.
    card["color"] = 4.0;
    const auto a = read(cardsDocument(JSON::array({card})));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->profiles[0].color, 4);
}

TEST(SpeakerCardsAnswer, ReadsTheCloneOutcomeAndIgnoresItsOtherKeys)
{
    JSON gut = cardsDocument(JSON::array({fullCard()}));
    // check is an object here and the number 5 in the refused clone below; both are read past, so
    // its type does not matter.
    gut["clone"] = JSON{{"ok", true}, {"voiceID", "klon9"}, {"name", "Ute Kern (Kelvane)"}, {"check", JSON::object()}};
    const auto a = read(gut);
    ASSERT_TRUE(a && a->clone);
    EXPECT_TRUE(a->clone->ok);
    EXPECT_EQ(a->clone->voiceID, "klon9");
    EXPECT_FALSE(a->clone->error);

    JSON bad = cardsDocument(JSON::array());
    bad["clone"] = JSON{{"ok", false}, {"code", "tier"}, {"error", "Tarif erlaubt kein Klonen"}, {"check", 5}};
    const auto b = read(bad);
    ASSERT_TRUE(b && b->clone);
    EXPECT_FALSE(b->clone->ok);
    EXPECT_EQ(b->clone->error, "Tarif erlaubt kein Klonen");

    JSON withoutOk = cardsDocument(JSON::array());
    // The outcome rests on ok: without it not just the clone but the whole answer is given up,
    // card list included.
    withoutOk["clone"] = JSON{{"error", "x"}};
    EXPECT_FALSE(read(withoutOk));
}

TEST(SpeakerCardsAnswer, AFailedAnswerIsNotReadEvenWithData)
{
    // The data would be readable alone, as the last expectation shows, so it is the error that
    // stops the reader.
    AppAnswer failure{json::dump(cardsDocument(JSON::array())), "Sprecher unbekannt"};
    EXPECT_FALSE(readSpeakerCardsAnswer(failure));
    EXPECT_FALSE(readSpeakerCardsAnswer(AppAnswer{}));
    EXPECT_TRUE(readSpeakerCardsAnswer(AppAnswer{json::dump(cardsDocument(JSON::array())), std::nullopt}));
}

TEST(SpeakerCardsAnswer, CardsAreEqualFieldByField)
{
    const auto a = read(cardsDocument(JSON::array({fullCard()})));
    const auto b = read(cardsDocument(JSON::array({fullCard()})));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->profiles, b->profiles);
    JSON otherColour = fullCard();
    otherColour["photo"] = "/api/speakers/ute/photo?v=3";
    const auto c = read(cardsDocument(JSON::array({otherColour})));
    ASSERT_TRUE(c);
    EXPECT_NE(a->profiles, c->profiles);
}

JSON checkRow()
{
    // totalSeconds is written as an integer and the other lengths as decimals; both forms have to
    // end up as floating-point seconds, so 12 reads as 12.0. problems is empty but present, since
    // a missing list makes the verdict unreadable.
    return JSON{{"ok", true},
                {"totalSeconds", 12},
                {"speechSeconds", 10.5},
                {"usedSeconds", 10.5},
                {"removedSeconds", 1.5},
                {"peakDB", -3.1},
                {"lufs", -17.5},
                {"speechShare", 0.88},
                {"problems", JSON::array()},
                {"warnings", JSON::array({"Etwas leise"})}};
}

TEST(CheckAnswer, ReadsTheVerdictAndTakesIntegralNumbersAsSeconds)
{
    const auto a = checkAnswerRead(json::dump(JSON{{"check", checkRow()}}));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->check.ok);
    EXPECT_EQ(a->check.totalSeconds, 12.0);
    EXPECT_EQ(a->check.speechSeconds, 10.5);
    EXPECT_EQ(a->check.lufs, -17.5);
    EXPECT_EQ(a->check.speechShare, 0.88);
    EXPECT_EQ(a->check.warnings, std::vector<std::string>{"Etwas leise"});

    JSON without = checkRow();
    // Unlike the keys in the next test, these two may be missing and then stay without a value.
    without.erase("lufs");
    without.erase("speechShare");
    const auto b = checkAnswerRead(json::dump(JSON{{"check", without}}));
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->check.lufs);
    EXPECT_FALSE(b->check.speechShare);
}

TEST(CheckAnswer, AVerdictWithoutItsListsIsUnreadableAsAWhole)
{
    // The keys a verdict cannot do without. Each is taken from a new row, so exactly one is
    // missing at a time.
    for (const char* key : {"problems", "warnings", "ok", "totalSeconds", "speechSeconds", "usedSeconds"}) {
        JSON without = checkRow();
        without.erase(key);
        EXPECT_FALSE(checkAnswerRead(json::dump(JSON{{"check", without}}))) << key;
    }
    // A list that is present must hold strings; one number in it is enough to lose the whole
    // verdict.
    JSON numberInList = checkRow();
    numberInList["problems"] = JSON::array({3});
    EXPECT_FALSE(checkAnswerRead(json::dump(JSON{{"check", numberInList}})));
    EXPECT_FALSE(checkAnswerRead(std::string_view("{}")));
    EXPECT_FALSE(checkAnswerRead(AppAnswer{json::dump(JSON{{"check", checkRow()}}), "Datei nicht lesbar"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
