/*
 * Pins the wording of the lookahead prompt and the numbers of its cost estimate. The stable text
 * is built from running order lines and an optional church name, the volatile text from the last
 * sentences, the words being spoken and two lists. Long results are compared with golden texts, so
 * an intended change of wording needs the golden text changed along with it; short checks cover
 * empty input. The cost half turns call interval, new words, prompt size and duration into calls
 * and dollars.
 */
#include "core/cues/LookaheadPrompt.hpp"

#include <gtest/gtest.h>

#include "core/cues/CueDirectorPrompt.hpp"
#include "core/cues/LookaheadCost.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Covers verse, part, name and announcement lines, with umlauts and quotation marks in them; the
// indented second line is a part of the verse above it.
const std::vector<std::string> sampleLines{
    "v1 | vers | Matthäus 13,1-9 | \"An demselben Tage ging Jesus aus dem Hause und setzte sich an den See\"",
    "  v1a | teil | Matthäus 13,3-4 | \"Siehe, es ging ein Sämann aus, zu säen\"",
    "n1 | name | Anna Keller | Jugendreferentin",
    "a1 | ansage | Weihnachtsspecials | \"Unsere Angebote im Advent\"",
};

TEST(LookaheadPrompt, StableTextIsTheGoldenText)
{
    test::expectGolden("prompts/lookahead-stable.txt", LookaheadPrompt::stable(sampleLines));
    test::expectGolden("prompts/lookahead-stable-empty.txt", LookaheadPrompt::stable({}));
    const std::string empty = LookaheadPrompt::stable({});
    // An empty running order still leaves a line under its heading: "(none)" stands there, and the
    // rules follow directly.
    EXPECT_NE(empty.find("start of text):\n(none)\nRules:\n"), std::string::npos);
    EXPECT_TRUE(empty.ends_with("\"grund\":\"…\"}}"));
}

// The church is named only when the setting holds its name; the director's prompt the same.
TEST(LookaheadPrompt, TheChurchIsTheSettingsName)
{
    EXPECT_NE(LookaheadPrompt::stable(sampleLines).find("church service. From the live"), std::string::npos);
    const std::string named = LookaheadPrompt::stable(sampleLines, "Gemeinde am Markt Nordheim");
    EXPECT_NE(named.find("a German church service (Gemeinde am Markt Nordheim). From the live"), std::string::npos);
    EXPECT_EQ(LookaheadPrompt::stable(sampleLines).find("Johannis"), std::string::npos);
    EXPECT_NE(CueDirectorPrompt::stable({}, "Gemeinde am Markt Nordheim")
                  .find("of a German church service (Gemeinde am Markt Nordheim). You decide"),
              std::string::npos);
    EXPECT_NE(CueDirectorPrompt::stable({}).find("of a German church service. You decide"), std::string::npos);
}

TEST(LookaheadPrompt, VolatileText)
{
    EXPECT_EQ(LookaheadPrompt::volatileText({}, "", {}, {}), "Last sentences:\n(none)\nBeing spoken now: (pause)");
    test::expectGolden("prompts/lookahead-volatile.txt",
                       LookaheadPrompt::volatileText({"Wir kommen zum Gleichnis.", "Jesus erzählt vom Sämann."},
                                                     "lasst uns das mal lesen", {"n1", "a1"},
                                                     {"vers v1 (Vorahnung)", "sprecher n2"}));
}

TEST(LookaheadPrompt, TokensAreCharactersOverThreePointThree)
{
    EXPECT_EQ(LookaheadPrompt::tokens(""), 0);
    // The quotient is rounded up: 10 / 3.3 is 3.03 and gives 4, while 33 / 3.3 gives exactly 10.
    // Ten "ä" are 20 bytes in UTF-8 and still give 4, so characters are counted; bytes would give
    // 7.
    EXPECT_EQ(LookaheadPrompt::tokens("0123456789"), 4);
    EXPECT_EQ(LookaheadPrompt::tokens(std::string(33, 'x')), 10);
    EXPECT_EQ(LookaheadPrompt::tokens("ääääääääää"), 4);
}

TEST(LookaheadCost, EstimateOfAnHour)
{
    LookaheadSettings s;
    s.minInterval = 4;
    s.minNewWords = 8;
    auto e = LookaheadCost::estimate(s, 1000, 60);
    // 60 minutes are 3600 s, and one call in 4 s makes 900. The word minimum does not bind here.
    EXPECT_EQ(e.calls, 900);
    const auto p = ClaudePrices::price(s.model);
    // Each of the 900 calls pays for 260 fresh input and 45 output tokens. The 1000 stable tokens
    // are read from the cache in 888 calls and written in the other 12, one write for five minutes
    // of the hour. Prices are per million tokens, hence the division.
    EXPECT_DOUBLE_EQ(e.usd, (900.0 * 260 * p.input + 900.0 * 45 * p.output + 888.0 * 1000 * p.cacheRead +
                             12.0 * 1000 * p.cacheWrite) /
                                1e6);
    s.minInterval = 0.3;
    s.minNewWords = 1;
    // An interval of 0.3 s is counted as 0.5 s: 3600 / 0.5 = 7200. A word minimum of 0 gives the
    // same number and must not end in a division by zero.
    EXPECT_EQ(LookaheadCost::estimate(s, 0, 60).calls, 7200);
    s.minNewWords = 0;
    EXPECT_EQ(LookaheadCost::estimate(s, 0, 60).calls, 7200);
    s.minInterval = 0.5;
    s.minNewWords = 2;
    // Here the words bind and not the interval: 4140 calls of two new words are 8280 words an
    // hour, fewer calls than the 7200 the interval would allow.
    EXPECT_EQ(LookaheadCost::estimate(s, 0, 60).calls, 4140);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
