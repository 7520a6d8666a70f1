/*
 * Checks a parser that reads a JSON object while it is still arriving and returns each string
 * field as soon as its value is closed. The parser keeps its state between calls of feed, so the
 * same text must give the same fields however it is cut. The tests therefore feed it whole, by
 * byte, by grapheme and in pieces cut at chosen places, and collect what the calls return in
 * order.
 */
#include "core/text/PartialFieldParser.hpp"

#include <gtest/gtest.h>

#include "core/text/Text.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Fields = std::vector<PartialFieldParser::Field>;

Fields feedWhole(std::string_view text)
{
    PartialFieldParser parser;
    return parser.feed(text);
}

// Every grapheme in its own piece.
Fields feedByCharacter(std::string_view text)
{
    PartialFieldParser parser;
    Fields all;
    // A base letter and its combining marks arrive together here, as do CR and LF, so this way of
    // feeding does not split a character.
    for (auto c : text::graphemes(text))
        for (auto& f : parser.feed(c)) all.push_back(std::move(f));
    return all;
}

TEST(PartialFieldParserTest, FlatObjectInOnePiece)
{
    EXPECT_EQ(feedWhole(R"({"en": "Hello", "fr": "Bonjour"})"), (Fields{{"en", "Hello"}, {"fr", "Bonjour"}}));
}

TEST(PartialFieldParserTest, EachFieldArrivesWithItsClosingQuote)
{
    const std::string text = R"({"en":"Hi","fr":"Salut"})";
    PartialFieldParser parser;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Fields got = parser.feed(text.substr(i, 1));
        // The position two past the start of Hi is its closing quote: Hi starts at 7 and the quote
        // is at 9. A field must come with exactly that byte, neither earlier nor again later.
        if (i == text.find("Hi") + 2) {
            EXPECT_EQ(got, (Fields{{"en", "Hi"}}));
        } else if (i == text.find("Salut") + 5) {
            EXPECT_EQ(got, (Fields{{"fr", "Salut"}}));
        } else {
            EXPECT_TRUE(got.empty()) << "at " << i;
        }
    }
}

TEST(PartialFieldParserTest, EscapesSplitAtEveryPosition)
{
    const std::string text = R"({"de":"M\u00fcller \"sagt\" a\\b c\/d\n\u00DF", "x": "\ud83d\ude00!"})";
    const Fields expected{{"de", "Müller \"sagt\" a\\b c/d\nß"}, {"x", "😀!"}};
    // Each pair a <= b gives three pieces, some of them empty, so an empty piece must change
    // nothing. The raw string holds the escapes as plain ASCII, which means a cut can fall inside
    // an escape or between two surrogates but not inside a UTF-8 sequence.
    for (std::size_t a = 0; a <= text.size(); ++a) {
        for (std::size_t b = a; b <= text.size(); ++b) {
            PartialFieldParser parser;
            Fields all;
            for (auto part : {text.substr(0, a), text.substr(a, b - a), text.substr(b)})
                for (auto& f : parser.feed(part)) all.push_back(std::move(f));
            ASSERT_EQ(all, expected) << "split at " << a << "," << b;
        }
    }
}

// CR LF is one character, also where a piece ends between the two: inside a \u escape that
// decides which characters are its digits.
TEST(PartialFieldParserTest, CRLFSplitBetweenPiecesIsOneCharacter)
{
    // The four digit positions are 0, CR LF, 1 and 2, and the quote then closes the value. Were CR
    // and LF counted apart, the positions would be 0, CR, LF and 1, and the 2 would be left over
    // as text.
    const std::string text = "{\"a\": \"x\\u0\r\n12\", \"b\": \"y\"}";
    const Fields whole = feedWhole(text);
    ASSERT_EQ(whole.size(), 2u);
    const std::size_t cr = text.find('\r');
    PartialFieldParser parser;
    Fields split = parser.feed(text.substr(0, cr + 1));
    for (auto& f : parser.feed(text.substr(cr + 1))) split.push_back(std::move(f));
    EXPECT_EQ(split, whole);
}

TEST(PartialFieldParserTest, MultiByteTextSplitByCharacter)
{
    const std::string text =
        "{\"fa\":\"سلام دنیا\",\"uk\":\"Привіт\",\"e\":\"e\xCC\x81 👨‍👩‍👧\"}";
    // The text comes back as it was written: e with its separate accent is not composed, and the
    // joined family emoji stays whole.
    EXPECT_EQ(feedByCharacter(text),
              (Fields{{"fa", "سلام دنیا"}, {"uk", "Привіт"}, {"e", "e\xCC\x81 👨‍👩‍👧"}}));
}

struct Case {
    // It becomes part of the test's name, where GoogleTest wants letters and digits and no
    // duplicates.
    const char* name;
    std::string input;
    Fields expected;
};

class PartialFieldParserCases : public ::testing::TestWithParam<Case> {};

TEST_P(PartialFieldParserCases, WholeAndByCharacter)
{
    EXPECT_EQ(feedWhole(GetParam().input), GetParam().expected);
    EXPECT_EQ(feedByCharacter(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialFieldParserCases,
    ::testing::Values(
        Case{"SurrogatePair", R"({"a":"\uD834\uDD1E"})", {{"a", "\U0001D11E"}}},
        Case{"LoneLowSurrogate", R"({"a":"x\uDC00y"})", {{"a", "x\uFFFDy"}}},
        Case{"LoneHighSurrogateVanishes", R"({"a":"x\uD800\u0041y"})", {{"a", "xAy"}}},
        Case{"HighSurrogateSurvivesPlainCharacters", R"({"a":"\uD834zz\uDD1E"})", {{"a", "zz\U0001D11E"}}},
        Case{"InvalidHexDigits", R"({"a":"\uZZZZb"})", {{"a", "\uFFFDb"}}},
        Case{"QuoteTakesADigitPosition", R"({"a":"\u00"x"})", {{"a", "\uFFFD"}}},
        Case{"OtherEscapeStandsForItself", R"({"a":"\q\b\f\t\r"})", {{"a", "q\b\f\t\r"}}},
        Case{"NumberMemberSkipped", R"({"n": 12, "b": true, "z": null, "s": "ja"})", {{"s", "ja"}}},
        Case{"NestedObjectGivesItsFirstKey", R"({"o": {"inner": "v"}, "s": "t"})", {{"o", "inner"}, {"s", "t"}}},
        Case{"OpenValueNeverReturned", R"({"en":"done","fr":"still wri)", {{"en", "done"}}},
        Case{"EmptyValue", R"({"en":""})", {{"en", ""}}},
        Case{"QuoteWithCombiningMarkIsText", "{\"a\":\"x\"\xCC\x81y\"}", {{"a", "x\"\xCC\x81y"}}},
        Case{"ProseAroundIsIgnored", "Here you go:\n{\"en\":\"Yes\"}\nDone.", {{"en", "Yes"}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
