/*
 * Pins down Unicode text handling on UTF-8 strings: counting, cutting, offset conversion, repair,
 * case, normalization, comparison, searching, collation, German dates and regular expressions.
 * Positions are byte offsets into the caller's string, also where matching works on a folded,
 * normalized or repaired form. Ill-formed bytes are accepted and stand for U+FFFD when counted or
 * repaired. Many tests are tables with one row per edge case, and errors a caller can cause, such
 * as a bad pattern or an unknown time zone, surface as TextError.
 */
#include "core/text/Text.hpp"

#include <gtest/gtest.h>

#include "core/text/Regex.hpp"

namespace kelvane::text {
namespace KELVANE_FILE_LOCAL {

// The same text counted three ways.
struct Counted {
    const char* name;
    std::string text;
    std::size_t graphemes;
    // Exceeds codePoints by one for each code point above U+FFFF, which needs a surrogate pair.
    // The family sequence has three of them among its five code points, so it takes 8 units.
    std::size_t utf16;
    std::size_t codePoints;
};

const std::vector<Counted>& countedTable()
{
    // Built on first use and kept until the program ends, so returning a reference is fine. The
    // literal with \xFF is split because a following "b" would be read as another hex digit. An
    // ill-formed byte counts as one in each of the three columns, and it does not join the
    // grapheme before it.
    static const std::vector<Counted> table = {
        {"empty", "", 0, 0, 0},
        {"ascii", "Amen", 4, 4, 4},
        {"umlauts precomposed", "Grüße", 5, 5, 5},
        {"umlaut decomposed", "Gru\u0308\u00DFe", 5, 6, 6},
        {"two combining marks", "e\u0301\u0327!", 2, 4, 4},
        {"family ZWJ sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, 8, 5},
        {"flag", "\U0001F1E9\U0001F1EA", 1, 4, 2},
        {"heart with VS16", "\u2764\uFE0F", 1, 2, 2},
        {"skin tone", "\U0001F44D\U0001F3FD ok", 4, 7, 5},
        {"hebrew with points", "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", 4, 7, 7},
        {"arabic", "\u0645\u0631\u062D\u0628\u0627", 5, 5, 5},
        {"crlf", "a\r\nb", 3, 4, 4},
        {"lone cr and lf", "a\n\rb", 4, 4, 4},
        {"ill-formed byte",
         "a\xFF"
         "b",
         3, 3, 3},
        {"truncated sequence", "Gr\xC3", 3, 3, 3},
        {"ill-formed after a mark", "e\u0301\xFF", 2, 3, 3},
    };
    return table;
}

TEST(TextTest, CountsGraphemesUTF16AndCodePoints)
{
    for (const auto& c : countedTable()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemeCount(c.text), c.graphemes);
        EXPECT_EQ(utf16Length(c.text), c.utf16);
        EXPECT_EQ(codePointCount(c.text), c.codePoints);
        EXPECT_EQ(toUTF16(c.text).size(), c.utf16);
        auto bounds = graphemeBoundaries(c.text);
        // Boundaries include both ends of the text, hence one more than there are graphemes; empty
        // text has the single boundary 0. The check has to stop the test, because front and back
        // need a non-empty list.
        ASSERT_EQ(bounds.size(), c.graphemes + 1);
        EXPECT_EQ(bounds.front(), 0u);
        EXPECT_EQ(bounds.back(), c.text.size());
        std::string joined;
        for (auto g : graphemes(c.text)) joined += g;
        // Joining the graphemes gives back the original bytes, ill-formed ones included: splitting
        // neither drops nor repairs anything.
        EXPECT_EQ(joined, c.text);
    }
}

TEST(TextTest, APrefixCutSplitsNeitherAUTF8SequenceNorAGrapheme)
{
    struct Case {
        const char* name;
        std::string text;
        // Counted in graphemes, so the kept part may be much longer in bytes: two graphemes of the
        // row with the joined emoji are "a" plus the whole family.
        std::size_t count;
        std::string kept;
    };
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::vector<Case> cases{
        // Byte 3 lies inside "ü", code point 3 inside "u" + combining diaeresis.
        {"two-byte letter", "Grüße", 3, "Grü"},
        {"letter with a combining mark", "Mu\u0308he", 2, "Mu\u0308"},
        {"joined emoji", "a" + family + "b", 2, "a" + family},
        {"four-byte code point", "\U0001F600\U0001F600", 1, "\U0001F600"},
        {"fewer bytes than the limit", "ab", 5, "ab"},
        {"fewer code points than the limit", "Grüße", 5, "Grüße"},
        {"nothing", "Grüße", 0, ""},
    };
    for (const auto& c : cases) {
        const auto kept = prefixGraphemes(c.text, c.count);
        EXPECT_EQ(kept, c.kept) << c.name;
        // Holds because the inputs are valid: a cut inside a sequence would leave an incomplete
        // one at the end.
        EXPECT_TRUE(isValidUTF8(kept)) << c.name;
    }
}

TEST(TextTest, GraphemesKeepClustersWhole)
{
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    EXPECT_EQ(graphemes("a\r\nb"), (std::vector<std::string_view>{"a", "\r\n", "b"}));
    EXPECT_EQ(graphemes("Mu\u0308h"), (std::vector<std::string_view>{"M", "u\u0308", "h"}));
    EXPECT_EQ(prefixGraphemes(family + "x", 1), family);
    EXPECT_EQ(prefixGraphemes("abc", 10), "abc");
    // "G" and "r" take one byte each and "ü" two, so the fourth grapheme starts at byte 4. An
    // index past the end gives the size of the text.
    EXPECT_EQ(byteOffsetOfGrapheme("Grüße", 3), 4u);
    EXPECT_EQ(byteOffsetOfGrapheme("Grüße", 9), std::string("Grüße").size());
    EXPECT_EQ(graphemeIndexOfByte("Grüße", 4), 3u);
    // A byte within a grapheme belongs to that grapheme, so the index is rounded down.
    EXPECT_EQ(graphemeIndexOfByte("Grüße", 3), 2u); // inside "ü"
}

TEST(TextTest, ConvertsBetweenByteAndUTF16Offsets)
{
    // The boundaries are bytes 0, 1, 5 and 6, matching UTF-16 offsets 0, 1, 3 and 4.
    const std::string t = "a\U0001F600b"; // a, 4 bytes / 2 units, b
    EXPECT_EQ(byteOffsetOfUTF16(t, 0), 0u);
    EXPECT_EQ(byteOffsetOfUTF16(t, 1), 1u);
    // Going from UTF-16 to bytes is strict: an offset between surrogates or past the end has no
    // result. The other direction, below, rounds down to the start of the code point and clamps to
    // the end.
    EXPECT_EQ(byteOffsetOfUTF16(t, 2), std::nullopt); // between the surrogates
    EXPECT_EQ(byteOffsetOfUTF16(t, 3), 5u);
    EXPECT_EQ(byteOffsetOfUTF16(t, 4), 6u);
    EXPECT_EQ(byteOffsetOfUTF16(t, 5), std::nullopt);
    EXPECT_EQ(utf16OffsetOfByte(t, 5), 3u);
    EXPECT_EQ(utf16OffsetOfByte(t, 3), 1u); // inside the emoji
    EXPECT_EQ(utf16OffsetOfByte(t, 99), 4u);
    EXPECT_EQ(fromUTF16(toUTF16(t)), t);
    EXPECT_EQ(fromUTF16(u"x\xD800y"), "x\uFFFDy");
}

TEST(TextTest, RepairsIllFormedUTF8)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // One U+FFFD replaces the longest run that could still begin a valid sequence. E2 82 is such a
    // start and gives one. ED cannot be followed by A0, so the encoded surrogate gives one for
    // each of its three bytes.
    const Case cases[] = {
        {"ok \uFFFD", "ok \uFFFD"},
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"\xC3", "\uFFFD"},
        {"\xE2\x82", "\uFFFD"},                           // truncated three-byte: one maximal subpart
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xC0\xAF", "\uFFFD\uFFFD"},                     // overlong
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toValidUTF8(c.in), c.out);
        // Text is valid exactly when repair leaves it unchanged. The first row shows that a
        // genuine U+FFFD in the input is valid and not a sign of damage.
        EXPECT_EQ(isValidUTF8(c.in), c.in == c.out);
        // Case mapping and normalization return valid text even for ill-formed input, so callers
        // need no repair step first.
        EXPECT_TRUE(isValidUTF8(lower(c.in)));
        EXPECT_TRUE(isValidUTF8(nfc(c.in)));
    }
}

TEST(TextTest, MapsCaseAndNormalizes)
{
    EXPECT_EQ(lower("ÄÖÜ STRASSE"), "äöü strasse");
    // One code point becomes two, so lowercasing can change the length and offsets do not carry
    // over.
    EXPECT_EQ(lower("\u0130"), "i\u0307");                                    // İ, locale-independent
    // The last sigma takes its word-final form, so the mapping depends on the neighbours and
    // cannot be done one code point at a time.
    EXPECT_EQ(lower("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2"); // final sigma
    EXPECT_EQ(upper("straße"), "STRASSE");
    // Folding turns "ß" into "ss", which lowercasing leaves alone. This is what lets "Straße"
    // match "STRASSE".
    EXPECT_EQ(foldCase("Straße"), "strasse");
    EXPECT_EQ(lower("Привет"), "привет");
    EXPECT_EQ(nfc("Gru\u0308\u00DFe"), "Grüße");
    EXPECT_EQ(nfd("ü"), "u\u0308");
    EXPECT_TRUE(isNFC("Grüße"));
    EXPECT_FALSE(isNFC("Gru\u0308\u00DFe"));
    // Equality here ignores how a letter is composed, but not whether it carries a mark.
    EXPECT_TRUE(canonicallyEqual("Mu\u0308ller", "Müller"));
    EXPECT_FALSE(canonicallyEqual("Muller", "Müller"));
}

TEST(TextTest, ClassifiesCodePoints)
{
    EXPECT_TRUE(isWhitespace(U'\u00A0'));
    EXPECT_TRUE(isWhitespace(U'\u2028'));
    EXPECT_FALSE(isWhitespace(U'\u200B')); // zero width space is no White_Space
    EXPECT_TRUE(isBlank(U'\t'));
    EXPECT_TRUE(isBlank(U'\u3000'));
    // Blank is the narrower class: it holds horizontal space such as tab and ideographic space,
    // while line breaks count as whitespace but not as blank.
    EXPECT_FALSE(isBlank(U'\n'));
    EXPECT_TRUE(isLineBreak(U'\u0085'));
    EXPECT_FALSE(isLineBreak(U' '));
    EXPECT_TRUE(isPunctuation(U'\u201E'));
    EXPECT_TRUE(isPunctuation(U'\u2026'));
    // Currency and mathematical signs are symbols, kept apart from punctuation.
    EXPECT_FALSE(isPunctuation(U'\u20AC'));
    EXPECT_TRUE(isSymbol(U'\u20AC'));
    EXPECT_TRUE(isSymbol(U'+'));
    // Superscripts and digits of other scripts count as numbers, so a true result does not mean an
    // ASCII digit.
    EXPECT_TRUE(isNumber(U'\u00B2'));
    EXPECT_TRUE(isNumber(U'\u0664')); // Arabic-Indic four
    EXPECT_FALSE(isNumber(U'x'));
    EXPECT_TRUE(isLetter(U'\u00DF'));
    EXPECT_TRUE(isLetter(U'\u05D0'));
    EXPECT_FALSE(isLetter(U'-'));
    EXPECT_TRUE(isUppercase(U'\u00C4'));
    EXPECT_FALSE(isUppercase(U'\u00E4'));
    EXPECT_TRUE(isLowercase(U'\u00DF'));
    EXPECT_EQ(firstCodePoint("\u00C4rger"), U'\u00C4');
    EXPECT_EQ(lastCodePoint("Halleluja\U0001F64F"), U'\U0001F64F');
    // Empty text has no first code point, which is reported as no value and not as U+0000.
    EXPECT_EQ(firstCodePoint(""), std::nullopt);
}

TEST(TextTest, Trims)
{
    EXPECT_EQ(trim("\u00A0\t Hallo Welt\r\n\u2028"), "Hallo Welt");
    EXPECT_EQ(trim(" \n "), "");
    EXPECT_EQ(trimLeading("  a b "), "a b ");
    EXPECT_EQ(trimTrailing("  a b \u3000"), "  a b");
    // The line break is no blank and stops the trimming, so the "\n" stays at the end.
    EXPECT_EQ(trimBlanks(" de\n"), "de\n");
    EXPECT_EQ(trimBlanks("\tEN "), "EN");
    // The predicate receives whole code points and is applied from both ends until it fails.
    EXPECT_EQ(trimIf("((x))", [](char32_t c) { return c == '(' || c == ')'; }), "x");
    EXPECT_EQ(trim("\u05E9\u05DC\u05D5\u05DD "), "\u05E9\u05DC\u05D5\u05DD");
}

TEST(TextTest, ComparesInsensitively)
{
    const CompareOptions exact{};
    const CompareOptions caseOnly{.caseInsensitive = true};
    const CompareOptions diacriticOnly{.diacriticInsensitive = true};
    const CompareOptions both = CompareOptions::insensitive();
    struct Case {
        const char* a;
        const char* b;
        // The expected results of equals, one for each set of options, so a row shows which
        // difference each set ignores.
        bool exact, caseOnly, diacriticOnly, both;
    };
    const Case cases[] = {
        {"Müller", "Mu\u0308ller", true, true, true, true},
        {"Grüße", "GRÜSSE", false, true, false, true},
        {"Café", "Cafe", false, false, true, true},
        {"café", "CAFE", false, false, false, true},
        {"Øl", "ol", false, false, false, false}, // ø carries no separable mark
        {"\u0130stanbul", "istanbul", false, false, false, true},
        {"\u2764\uFE0F", "\u2764", false, false, true, true},
        {"\u0645\u064E\u0631", "\u0645\u0631", false, false, true, true}, // Arabic vowel mark
        {"", "", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(equals(c.a, c.b, exact), c.exact);
        EXPECT_EQ(equals(c.a, c.b, caseOnly), c.caseOnly);
        EXPECT_EQ(equals(c.a, c.b, diacriticOnly), c.diacriticOnly);
        EXPECT_EQ(equals(c.a, c.b, both), c.both);
    }
}

TEST(TextTest, FindsWholeGraphemesInOriginalOffsets)
{
    const auto both = CompareOptions::insensitive();
    const std::string greeting = "Er sagt: Gruß Gott!";
    auto r = find(greeting, "GRUSS", {.caseInsensitive = true});
    ASSERT_TRUE(r);
    // The needle has five letters and the match four, so the length of the needle says nothing
    // about the range. Cutting the original text with the returned offsets gives the original
    // spelling.
    EXPECT_EQ(greeting.substr(r->begin, r->end - r->begin), "Gruß");

    const std::string decomposed = "Herr Mu\u0308ller kommt";
    r = find(decomposed, "müller", {.caseInsensitive = true});
    ASSERT_TRUE(r);
    // Needle and text are composed differently; the range still covers the combining mark, 8 bytes
    // for a needle of 7.
    EXPECT_EQ(decomposed.substr(r->begin, r->end - r->begin), "Mu\u0308ller");

    EXPECT_FALSE(find("Caf\u0065\u0301", "Cafe", {})); // the e carries a mark: no whole grapheme
    EXPECT_TRUE(find("Caf\u0065\u0301", "Cafe", both));
    // A single member of a joined emoji is not a whole grapheme, so it is not found even with the
    // loosest options.
    EXPECT_FALSE(find("\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468", both));
    // An empty needle is never found, so callers do not get an empty range.
    EXPECT_FALSE(find("abc", "", both));
    EXPECT_FALSE(find("", "a", both));
    EXPECT_TRUE(contains("Der HERR sei mit euch", "herr", both));
    EXPECT_FALSE(contains("Der HERR sei mit euch", "herr", {}));

    const std::string rtl = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";
    r = find(rtl, "\u05E2\u05D5\u05DC\u05DD", {});
    ASSERT_TRUE(r);
    // Offsets follow storage order, not the right-to-left display: four letters of two bytes and a
    // space put the second word at byte 9.
    EXPECT_EQ(r->begin, std::string("\u05E9\u05DC\u05D5\u05DD ").size());
    EXPECT_EQ(r->end, rtl.size());
}

TEST(TextTest, CollatesInGermanOrder)
{
    // In plain byte order "Ä" would come after "Z", and "a" in the next check after "B".
    EXPECT_LT(collate("Äpfel", "Zebra"), 0);
    EXPECT_LT(collate("apfel", "Birne"), 0);
    EXPECT_EQ(collate("Äpfel", "apfel", CompareOptions::insensitive()), 0);
    // With case ignored alone, the umlaut still makes a difference.
    EXPECT_NE(collate("Äpfel", "apfel", {.caseInsensitive = true}), 0);
    EXPECT_EQ(collate("Mu\u0308ller", "Müller"), 0);
}

TEST(TextTest, ComparesNaturallyAsAFileManagerLists)
{
    // Each row in ascending order.
    const std::vector<std::pair<std::string, std::string>> ascending = {
        {"Kamera 9", "kamera 10"}, {"Kamera 2", "Kamera 10"}, {"cam", "CAM"},
        {"NDI (1)", "NDI (01a)"},  {"Bühne", "Bühne 2"},      {"a\xff", "b"},
    };
    for (const auto& [a, b] : ascending) {
        EXPECT_LT(compareNatural(a, b), 0) << a << " < " << b;
        // Checking the reverse as well guards the antisymmetry that sorting relies on.
        EXPECT_GT(compareNatural(b, a), 0) << b << " > " << a;
    }
    EXPECT_EQ(compareNatural("Mu\u0308ller", "Müller"), 0);
    EXPECT_LT(compareNatural("kamera 1", "Kamera 2"), 0) << "case decides only where nothing else does";
}

TEST(TextTest, FormatsGermanDates)
{
    // The time is in seconds since 1970 in UTC. This one is 09:00 UTC, shown as 10:00 in winter
    // time. The next is 22:30 UTC on 14 July, which summer time moves two hours on into the
    // following day.
    EXPECT_EQ(formatGermanDate(1709456400, "EEEE, d. MMMM yyyy, HH:mm", "Europe/Berlin"),
              "Sonntag, 3. März 2024, 10:00");
    EXPECT_EQ(formatGermanDate(1720996200, "EEEE, d. MMMM yyyy, HH:mm", "Europe/Berlin"),
              "Montag, 15. Juli 2024, 00:30");
    EXPECT_EQ(formatGermanDate(1709456400, "dd.MM.yy", "UTC"), "03.03.24");
    // An unknown zone is an error and does not quietly produce a date in some other zone.
    EXPECT_THROW(formatGermanDate(0, "d", "Mond/Krater"), TextError);
}

TEST(RegexTest, FindsWithByteOffsets)
{
    Regex words(R"(\w+)");
    const std::string t = "Grüße, Welt \U0001F600 Ende";
    auto all = words.findAll(t);
    std::vector<std::string_view> found;
    // A match holds offsets, and group cuts the text out of the string it is given, so that must
    // be the string that was searched.
    for (const auto& m : all) found.push_back(*m.group(t));
    EXPECT_EQ(found, (std::vector<std::string_view>{"Grüße", "Welt", "Ende"}));

    // Searching resumes at the end of the second match, and the offsets found still count from the
    // start of the text. A start beyond the end finds nothing.
    auto next = words.find(t, all[1].range().end);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->group(t), "Ende");
    EXPECT_FALSE(words.find(t, t.size() + 1));
}

TEST(RegexTest, OptionsAndGroups)
{
    Regex r("(\u00C4rger)|(freude)", {.caseInsensitive = true});
    auto m = r.find("Viel ärger heute");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group("Viel ärger heute", 1), "ärger");
    // A group that took no part in the match has no value, which differs from one that matched
    // empty text.
    EXPECT_EQ(m->group("Viel ärger heute", 2), std::nullopt);
    // The whole match, group 0, is not counted.
    EXPECT_EQ(r.groupCount(), 2u);

    EXPECT_TRUE(Regex("^b$", {.multiline = true}).contains("a\nb\nc"));
    // Without multiline the anchors hold at the ends of the text, not at inner line breaks.
    EXPECT_FALSE(Regex("^b$").contains("a\nb\nc"));
    EXPECT_TRUE(Regex("a.b", {.dotMatchesLineBreaks = true}).contains("a\nb"));
    EXPECT_TRUE(Regex(R"(\d+)").matchesWhole("123"));
    EXPECT_FALSE(Regex(R"(\d+)").matchesWhole("123a"));
    EXPECT_TRUE(Regex(R"(\p{Lu}\p{Ll}+)").matchesWhole("Äpfel"));
}

TEST(RegexTest, Replaces)
{
    Regex r(R"((\w+)@(\w+))");
    EXPECT_EQ(r.replaceAll("anna@kirche und bö@gemeinde", "$2:$1"), "kirche:anna und gemeinde:bö");
    // A backslash makes the dollar sign literal. A reference to a group the pattern lacks throws
    // instead of inserting nothing.
    EXPECT_EQ(r.replaceAll("x@y", R"(\$1)"), "$1");
    EXPECT_THROW(r.replaceAll("x@y", "$7"), TextError);
    Regex upperWords(R"(\b\w)");
    // The callback gets the match along with the searched text, which it needs to read the group.
    // "ö" counts as a word character, so it is the letter raised in "öl".
    EXPECT_EQ(upperWords.replaceAll("öl und brot",
                                    [](const Regex::Match& m, std::string_view t) { return upper(*m.group(t)); }),
              "Öl Und Brot");
    // The no-break space counts as whitespace here, so the mixed run is one match and becomes a
    // single space.
    EXPECT_EQ(Regex("\\s+").replaceAll("a \u00A0\r\n b", " "), "a b");
}

TEST(RegexTest, EscapesLiteralsAndRejectsBadPatterns)
{
    const std::string literal = "1. Kor. 13 (a+b)* $x [y] \\z";
    // Escaping strips brackets, dollar, star and backslash of their special meaning, so the
    // pattern matches precisely the text it was made from.
    Regex exact(Regex::escape(literal));
    EXPECT_TRUE(exact.matchesWhole(literal));
    EXPECT_FALSE(exact.contains("1x Kor. 13"));
    // A malformed pattern fails on construction, before it can be used for a search.
    EXPECT_THROW(Regex("(offen"), TextError);
    EXPECT_THROW(Regex("[z-a]"), TextError);
}

TEST(RegexTest, IllFormedInputKeepsOriginalOffsets)
{
    const std::string t = "a\xFF\xFEwort";
    auto m = Regex("wort").find(t);
    ASSERT_TRUE(m);
    // The two bad bytes count one each, so the word starts at 3. In repaired text each would take
    // three bytes and the word would start at 7; such offsets would not fit the caller's string.
    EXPECT_EQ(m->range(), (Range{3, 7}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::text
