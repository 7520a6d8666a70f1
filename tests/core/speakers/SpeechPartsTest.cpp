/*
 * Pins down how a text is cut into parts of limited length and how the sound of such parts is
 * joined again. The limit comes from the language, the splitter looks for clause ends first and
 * for conjunctions inside an overlong clause, and the joiner reads the part texts to choose the
 * pause between two sounds. Lengths are counted in graphemes, so umlauts count once.
 */
#include "core/speakers/SpeechParts.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Text.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SpeechParts, LimitsPerLanguage)
{
    EXPECT_EQ(SpeechParts::maxLength("ja"), 57);
    // The language code is matched without regard to case: "KO" gets the same 57 as a lower-case
    // code would.
    EXPECT_EQ(SpeechParts::maxLength("KO"), 57);
    EXPECT_EQ(SpeechParts::maxLength("de"), 70);
}

TEST(SpeechParts, ShortTextsAreOnePartAndEmptyTextsNone)
{
    EXPECT_TRUE(SpeechParts::split("  \n", 70).empty());
    // With its outer spaces the input has 71 characters, one over the limit; the part that comes
    // back is the trimmed 69.
    const std::string text(69, 'a');
    EXPECT_EQ(SpeechParts::split(" " + text + " ", 70), std::vector<std::string>{text});
    // The limit is no hard bound for a very short text: these 15 characters stay whole although 5
    // are allowed.
    EXPECT_EQ(SpeechParts::split("ein langer Text", 5), std::vector<std::string>{"ein langer Text"});
}

TEST(SpeechParts, ALongSentenceIsCutBeforeAConjunction)
{
    std::string text;
    // Five words of eight letters, "und", then two more words make 66 characters, and a further
    // word would pass 70. "und" has index 5 of those eight words, so the cut steps back to it.
    for (int i = 0; i < 14; ++i) text += (i == 5 ? "und " : "wortlein ");
    text += "ende";
    const auto parts = SpeechParts::split(text, 70);
    // An assertion, because parts[1] is read below and must exist.
    ASSERT_GE(parts.size(), 2u);
    for (const auto& p : parts) EXPECT_LE(text::graphemeCount(p), 70u) << p;
    EXPECT_TRUE(parts[0].ends_with(",")) << parts[0];
    EXPECT_TRUE(parts[1].starts_with("und ")) << parts[1];
}

// A clause too long for one part is cut after as many words as fit; the cut steps back to a
// conjunction in the second half of those words, to nothing else and no further.
TEST(SpeechParts, TheCutStepsBackToAConjunctionInTheSecondHalfOnly)
{
    // Ten words of four letters: five fit in 28 characters with room for the comma the cut adds.
    const std::vector<std::string> plain{"eins", "zwei", "drei", "vier", "funf",
                                         "sech", "sieb", "acht", "neun", "zehn"};
    // Each case swaps words of the plain list by zero-based index. Five words fit, so index 2 is
    // the earliest place the cut steps back to; index 1 is ignored, and of the two conjunctions at
    // 2 and 4 the later one wins. "Aber" shows that case is ignored, "dies" that an ordinary word
    // doesn't move the cut.
    const struct {
        std::vector<std::pair<std::size_t, std::string>> replaced;
        std::string first;
    } cases[] = {
        {{}, "eins zwei drei vier funf,"},
        {{{4, "aber"}}, "eins zwei drei vier,"},
        {{{3, "oder"}}, "eins zwei drei,"},
        {{{2, "aber"}}, "eins zwei,"},
        {{{1, "aber"}}, "eins aber drei vier funf,"},
        {{{5, "aber"}}, "eins zwei drei vier funf,"},
        {{{2, "aber"}, {4, "oder"}}, "eins zwei aber vier,"},
        {{{4, "Aber"}}, "eins zwei drei vier,"},
        {{{4, "dies"}}, "eins zwei drei vier dies,"},
    };
    for (const auto& c : cases) {
        auto words = plain;
        for (const auto& [at, word] : c.replaced) words[at] = word;
        std::string sentence;
        for (const auto& word : words) sentence += (sentence.empty() ? "" : " ") + word;
        SCOPED_TRACE(sentence);
        const auto parts = SpeechParts::split(sentence, 28);
        ASSERT_GE(parts.size(), 2u);
        EXPECT_EQ(parts[0], c.first);
        // The added comma counts towards the limit: five words take 24 characters, 25 with it.
        for (const auto& part : parts) EXPECT_LE(text::graphemeCount(part), 28u) << part;
    }
}

TEST(SpeechParts, AbbreviationsDoNotEndAClause)
{
    // The text has 93 characters and must be cut. The first sentence has 57 and fits whole, so a
    // cut after "St." would show up as a wrong first part.
    const std::string text =
        "St. Paulus kam nach Rom und lehrte dort viele Jahre lang. Danach ging er weiter nach Spanien.";
    const auto parts = SpeechParts::split(text, 70);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "St. Paulus kam nach Rom und lehrte dort viele Jahre lang.");
}

TEST(SpeechParts, JoinPutsASentenceGapAfterASentenceEnd)
{
    const double rate = 16000;
    // 50 ms of silence, 200 ms of sound and 50 ms of silence at 16 kHz.
    std::vector<std::int16_t> word(800, 0);
    word.insert(word.end(), 3200, 8000);
    word.insert(word.end(), 800, 0);
    const auto withGap = SpeechParts::join({word, word}, {"Erster Satz.", "zweiter Teil"}, rate);
    const auto withoutGap = SpeechParts::join({word, word}, {"Erster Teil", "zweiter Teil"}, rate);
    // Both joins get the same sound, so the difference in length comes from the full stop alone:
    // 2400 samples, 150 ms at 16 kHz.
    EXPECT_EQ(withGap.size() - withoutGap.size(), 2400u);
    EXPECT_TRUE(SpeechParts::join({}, {}, rate).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
