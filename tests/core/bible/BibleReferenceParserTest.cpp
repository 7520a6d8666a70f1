#include "core/bible/BibleReferenceParser.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct Case {
    const char* text;
    std::optional<BibleReference> expected;
    const char* matched = nullptr;
};

BibleReference ref(const char* book, int chapter, std::optional<int> first = std::nullopt,
                   std::optional<int> last = std::nullopt)
{
    return BibleReference(book, chapter, first, last);
}

class ParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParserCases, FindsTheExpectedReference)
{
    const Case& c = GetParam();
    auto found = BibleReferenceParser::references(c.text);
    if (!c.expected) {
        EXPECT_TRUE(found.empty()) << c.text << " gave " << found.front();
        return;
    }
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(found[0], *c.expected) << c.text;
    EXPECT_EQ(found[0].verseEnd, c.expected->verseEnd) << c.text;
    if (c.matched) {
        EXPECT_EQ(found[0].matchedText, c.matched) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ParserCases,
    ::testing::Values(
        Case{"Wir lesen Johannes 3,16.", ref("John", 3, 16), "Johannes 3,16"},
        Case{"1. Korinther 13, 4-7", ref("1Cor", 13, 4, 7)}, Case{"1 Kor 13:4 bis 7", ref("1Cor", 13, 4, 7)},
        Case{"Römer 8 Vers 28", ref("Rom", 8, 28)}, Case{"Psalm 23", ref("Ps", 23)}, Case{"am 3", std::nullopt},
        Case{"Am 3,1", ref("Amos", 3, 1)}, Case{"am 3,1", std::nullopt}, Case{"johannes 3,16", std::nullopt},
        Case{"Johannes 3", ref("John", 3)}, Case{"Johannes 3 Leute kamen", std::nullopt},
        Case{"Im Kapitel Johannes 3 steht", ref("John", 3)},
        Case{"2 Johannes 3,16", ref("John", 3, 16), "Johannes 3,16"}, Case{"2 Johannes 1", ref("2John", 1)},
        Case{"Mose 3", std::nullopt}, Case{"1. Mose 3", ref("Gen", 3)}, Case{"Genesis 3", ref("Gen", 3)},
        Case{"Markus 10:30 Uhr", std::nullopt}, Case{"Jesaja 40:31", ref("Isa", 40, 31)},
        Case{"Jesaja 10:30", ref("Isa", 10, 30)}, Case{"Johannes 0,1", std::nullopt},
        Case{"Johannes 200,1", std::nullopt}, Case{"Johannes 3,0", std::nullopt}, Case{"Johannes 3,201", std::nullopt},
        Case{"Johannes 3,16-14", std::nullopt}, Case{"Johannes 3,16-16", ref("John", 3, 16)},
        Case{"Johannes 3 Vers 16", ref("John", 3, 16)}, Case{"Joh 3,16", ref("John", 3, 16)},
        Case{"Matthäus 5,3", ref("Matt", 5, 3)},
        // Digits of other scripts are no reference numbers.
        Case{"Johannes \u0663,\u0661\u0666", std::nullopt}, Case{"Johannes \uFF13,\uFF11\uFF16", std::nullopt}));

TEST(BibleReferenceParser, SeveralReferencesInTextOrder)
{
    auto found = BibleReferenceParser::references("Zuerst Römer 8,28, dann 1. Korinther 13,4-7 und Psalm 23,1.");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], ref("Rom", 8, 28));
    EXPECT_EQ(found[1], ref("1Cor", 13, 4, 7));
    EXPECT_EQ(found[1].matchedText, "1. Korinther 13,4-7");
    EXPECT_EQ(found[2], ref("Ps", 23, 1));
}

TEST(BibleReferenceParser, FileNames)
{
    auto found = BibleReferenceParser::referencesInFileName("Johannes_3_16.pptx");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], ref("John", 3, 16));
    found = BibleReferenceParser::referencesInFileName("Röm. 8 28");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], ref("Rom", 8, 28));
}

TEST(BibleReferenceParser, ReferenceOnly)
{
    EXPECT_TRUE(BibleReferenceParser::isReferenceOnly("Johannes 3,16."));
    EXPECT_TRUE(BibleReferenceParser::isReferenceOnly("  (Römer 8,28)  "));
    EXPECT_FALSE(BibleReferenceParser::isReferenceOnly("Lies Johannes 3,16"));
    EXPECT_FALSE(BibleReferenceParser::isReferenceOnly("Römer 8,28 und Psalm 23,1"));
    EXPECT_FALSE(BibleReferenceParser::isReferenceOnly(""));
}

TEST(BibleReferenceParser, IllFormedBytesDoNotBreakTheSearch)
{
    auto found = BibleReferenceParser::references("\xff\xfe Johannes 3,16 \xc3");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], ref("John", 3, 16));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
