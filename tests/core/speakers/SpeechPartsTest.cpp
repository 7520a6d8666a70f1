#include "core/speakers/SpeechParts.hpp"

#include <gtest/gtest.h>

#include "core/text/Text.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SpeechParts, LimitsPerLanguage)
{
    EXPECT_EQ(SpeechParts::maxLength("ja"), 57);
    EXPECT_EQ(SpeechParts::maxLength("KO"), 57);
    EXPECT_EQ(SpeechParts::maxLength("de"), 70);
}

TEST(SpeechParts, ShortTextsAreOnePartAndEmptyTextsNone)
{
    EXPECT_TRUE(SpeechParts::split("  \n", 70).empty());
    const std::string text(69, 'a');
    EXPECT_EQ(SpeechParts::split(" " + text + " ", 70), std::vector<std::string>{text});
    EXPECT_EQ(SpeechParts::split("ein langer Text", 5), std::vector<std::string>{"ein langer Text"});
}

TEST(SpeechParts, ALongSentenceIsCutBeforeAConjunction)
{
    std::string text;
    for (int i = 0; i < 14; ++i) text += (i == 5 ? "und " : "wortlein ");
    text += "ende";
    const auto parts = SpeechParts::split(text, 70);
    ASSERT_GE(parts.size(), 2u);
    for (const auto& p : parts) EXPECT_LE(text::graphemeCount(p), 70u) << p;
    EXPECT_TRUE(parts[0].ends_with(",")) << parts[0];
    EXPECT_TRUE(parts[1].starts_with("und ")) << parts[1];
}

TEST(SpeechParts, AbbreviationsDoNotEndAClause)
{
    const std::string text =
        "St. Paulus kam nach Rom und lehrte dort viele Jahre lang. Danach ging er weiter nach Spanien.";
    const auto parts = SpeechParts::split(text, 70);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "St. Paulus kam nach Rom und lehrte dort viele Jahre lang.");
}

TEST(SpeechParts, JoinPutsASentenceGapAfterASentenceEnd)
{
    const double rate = 16000;
    std::vector<std::int16_t> word(800, 0);
    word.insert(word.end(), 3200, 8000);
    word.insert(word.end(), 800, 0);
    const auto withGap = SpeechParts::join({word, word}, {"Erster Satz.", "zweiter Teil"}, rate);
    const auto withoutGap = SpeechParts::join({word, word}, {"Erster Teil", "zweiter Teil"}, rate);
    EXPECT_EQ(withGap.size() - withoutGap.size(), 2400u);
    EXPECT_TRUE(SpeechParts::join({}, {}, rate).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
