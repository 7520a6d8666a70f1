/*
 * Checks how a slide on the screen is matched to entries of a running order, and with what
 * confidence and reason. Most cases build a ScreenSlide and parse an order from JSON, then compare
 * the ranked list from ScreenMatcher::candidates with the expected hits. The text helpers beneath
 * the scoring are tested on their own, and assign is held to the front of that list, or to nothing
 * when the list is empty.
 */
#include "core/running_order/ScreenMatcher.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Text and label are the fields the cases vary, since a reference may be found in either. The
// default label holds no passage, so it adds no hit by itself.
ScreenSlide slide(std::string text, std::string label = "Folie 1")
{
    ScreenSlide f;
    f.presentationUUID = "uuid";
    f.presentation = "Gottesdienst";
    f.label = std::move(label);
    f.text = std::move(text);
    return f;
}

RunningOrder orderOf(const std::string& json) { return RunningOrder::parse(json, 1).runningOrder; }

struct Expected {
    std::string id;
    // Set when a part of the entry matched, and nullopt when the entry as a whole did. The label
    // stays that of the entry in both cases.
    std::optional<std::string> partID;
    std::string label;
    double confidence;
    std::string reason;
};

void expectMatches(const ScreenSlide& f, const RunningOrder& order, const std::vector<Expected>& expected,
                   const std::string& name)
{
    const auto found = ScreenMatcher::candidates(f, order);
    // A wrong count leaves this helper at once, so the loop never indexes past either list. The
    // calling test still goes on to its next case, which is why the name is attached to each
    // check.
    ASSERT_EQ(found.size(), expected.size()) << name;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].id, expected[i].id) << name;
        EXPECT_EQ(found[i].partID, expected[i].partID) << name;
        EXPECT_EQ(found[i].label, expected[i].label) << name;
        // Allows for rounding in the last digits, as the scores may be calculated and need not
        // equal the literals bit for bit.
        EXPECT_DOUBLE_EQ(found[i].confidence, expected[i].confidence) << name;
        EXPECT_EQ(found[i].reason, expected[i].reason) << name;
    }
}

TEST(ScreenMatcherTest, ScoresOfTheWorkedSlides)
{
    // A bare reference gives 0.7 for the exact verse, 0.49 when the entry spans verses 16 to 18,
    // and no hit for a whole chapter. The percentage in the reason is not the confidence: 100 %
    // goes with 0.95 and 60 % with 0.75. Reference and text together reach 0.99, while a single
    // shared word is not enough for a hit.
    const struct {
        std::string name;
        ScreenSlide screenSlide;
        std::string order;
        std::vector<Expected> expected;
    } cases[] = {
        {"reference only, same verse",
         slide("Johannes 3,16"),
         R"([{"art":"vers","id":"l","stelle":"Johannes 3,16"}])",
         {{"l", std::nullopt, "Johannes 3,16", 0.7, "Stelle"}}},
        {"reference only, verses 16 to 18",
         slide("Johannes 3,16"),
         R"([{"art":"vers","id":"l","stelle":"Johannes 3,16-18"}])",
         {{"l", std::nullopt, "Johannes 3,16-18", 0.49, "Stelle"}}},
        {"reference only, whole chapter",
         slide("Johannes 3,16"),
         R"([{"art":"vers","id":"l","stelle":"Johannes 3"}])",
         {}},
        {"reference from the label",
         slide("", "Johannes_3_16.jpg"),
         R"([{"art":"vers","id":"l","stelle":"Joh 3,16"}])",
         {{"l", std::nullopt, "Joh 3,16", 0.7, "Stelle"}}},
        {"one shared word",
         slide("Herzlich willkommen"),
         R"([{"art":"ansage","id":"a","titel":"Willkommen zum Gottesdienst"}])",
         {}},
        {"a speaker's name",
         slide("Max Mustermann"),
         R"([{"art":"name","id":"p","name":"Max Mustermann","rolle":"Pastor"}])",
         {{"p", std::nullopt, "Max Mustermann", 0.95, "Text 100 %"}}},
        {"three words of a ten-word announcement",
         slide("Gemeindefreizeit im Sommer\nAnmeldung"),
         R"([{"art":"ansage","id":"a","titel":"Freizeit",
             "text":"Gemeindefreizeit Sommer Anmeldung bitte Kirchencafé Listen eintragen Kosten Euro Kinder frei"}])",
         {{"a", std::nullopt, "Freizeit", 0.75, "Titel/Text 60 %"}}},
        {"a part's wording",
         slide("Denn Gott hat seinen Sohn nicht gesandt"),
         R"([{"art":"vers","id":"l","stelle":"Johannes 3,16-17","teile":[
             {"id":"a","stelle":"Johannes 3,16","text":"Denn also hat Gott die Welt geliebt"},
             {"id":"b","stelle":"Johannes 3,17","text":"Denn Gott hat seinen Sohn nicht gesandt"}]}])",
         {{"l", "b", "Johannes 3,16-17", 0.75, "Text 60 %"}}},
        {"a part's passage",
         slide("Johannes 3,17"),
         R"([{"art":"vers","id":"l","stelle":"Johannes 3,16-18","teile":[{"id":"a","stelle":"Johannes 3,16"},
             {"id":"b","stelle":"Johannes 3,17"}]}])",
         {{"l", "b", "Johannes 3,16-18", 0.7, "Stelle"}}},
        {"reference and text",
         slide("Johannes 3,16\nDenn also hat Gott die Welt geliebt"),
         R"([{"art":"vers","id":"l","stelle":"Johannes 3,16","text":"Denn also hat Gott die Welt geliebt"}])",
         {{"l", std::nullopt, "Johannes 3,16", 0.99, "Stelle und Text"}}},
    };
    for (const auto& c : cases) expectMatches(c.screenSlide, orderOf(c.order), c.expected, c.name);
}

TEST(ScreenMatcherTest, WordsOfTheReadSlideTest)
{
    // Only the row with the passage goes; the row holding just a translation mark in brackets
    // stays.
    EXPECT_EQ(ScreenMatcher::withoutPlacesRows("Römer 8,28 (LUT)\nWir wissen aber\n(NGÜ)"), "Wir wissen aber\n(NGÜ)");
    // Words come out in lower case, without punctuation or numbers. Length alone does not decide
    // what is dropped: aber and gott both have four letters, yet only gott is kept.
    EXPECT_EQ(ScreenMatcher::contentWords("Wir wissen aber, dass denen, die Gott lieben, 28"),
              (std::vector<std::string>{"wissen", "denen", "gott", "lieben"}));
    const std::vector<std::string> slide{"wissen", "denen", "gott", "lieben", "dinge"};
    // Comparing for equality alone would give 3. The expected 4 is what an in-order count gives
    // that forgives a missing letter: wisen, denen, liebe and dinge line up with the slide, while
    // gott stands before them here and among them there.
    EXPECT_EQ(ScreenMatcher::sharedWords({"gott", "wisen", "denen", "liebe", "dinge"}, slide), 4u);
    EXPECT_EQ(ScreenMatcher::sharedWords({}, slide), 0u);
}

TEST(ScreenMatcherTest, SongSlidesEmptyOrdersAndEmptySlidesGetNothing)
{
    auto songSlide = slide("Johannes 3,16");
    // The text would score 0.7 against this order, so the flag alone must suppress the match.
    songSlide.song = true;
    const auto order = orderOf(R"([{"art":"vers","id":"l","stelle":"Johannes 3,16"}])");
    EXPECT_TRUE(ScreenMatcher::candidates(songSlide, order).empty());
    EXPECT_TRUE(ScreenMatcher::candidates(slide("Johannes 3,16"), RunningOrder{}).empty());
    EXPECT_TRUE(ScreenMatcher::candidates(slide(" … "), order).empty());
    EXPECT_EQ(ScreenMatcher::assign(songSlide, order), std::nullopt);
}

TEST(ScreenMatcherTest, AtMostThreeBestFirstEarlierOnTies)
{
    // All four entries match, v1 with 0.49 and the others with 0.7. The limit of three must
    // therefore cut after sorting, or v1 would stay in because it stands first.
    const auto order = orderOf(R"([
        {"art":"vers","id":"v1","stelle":"Johannes 3,16-18"},
        {"art":"vers","id":"v2","stelle":"Johannes 3,16"},
        {"art":"vers","id":"v3","stelle":"Johannes 3,16"},
        {"art":"vers","id":"v4","stelle":"Johannes 3,16"}])");
    const auto found = ScreenMatcher::candidates(slide("Johannes 3,16"), order);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].id, "v2");
    EXPECT_EQ(found[1].id, "v3");
    EXPECT_EQ(found[2].id, "v4");
    EXPECT_EQ(ScreenMatcher::assign(slide("Johannes 3,16"), order), found.front());
}

TEST(ScreenMatcherTest, NearlyEqualValuesGoByCoverage)
{
    // Both announcements hold the slide's three words (0.75 each); the shorter one covers more
    // of itself and comes first although it stands later.
    const std::string ten = "Gemeindefreizeit Sommer Anmeldung bitte Kirchencafé Listen eintragen Kosten Euro Kinder";
    // Each raw string ends just after an opening JSON quote or starts just before a closing one,
    // so the shared words land inside the text value. The long entry has 20 words and the short
    // one 10, so three hits cover 15 % and 30 %.
    const auto order = orderOf(R"([{"art":"ansage","id":"lang","text":")" + ten +
                               R"( frei Zimmer Betten Bettwäsche mitbringen Anreise Freitag Abreise Sonntag Programm"},
        {"art":"ansage","id":"kurz","text":")" +
                               ten + R"("}])");
    const auto found = ScreenMatcher::candidates(slide("Gemeindefreizeit Sommer Anmeldung"), order);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, "kurz");
    EXPECT_EQ(found[1].id, "lang");
    // Compared exactly, to prove that the order above comes from coverage and not from a small
    // difference in confidence.
    EXPECT_EQ(found[0].confidence, found[1].confidence);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
