/*
 * Pins down how a Bible reference is built, printed, decoded, normalised and compared, and checks
 * the shape of the book table. The constructor and normalized() drop a verse end that says nothing
 * new, while plain field writes and JSON decoding keep what they are given. Several cases depend
 * on that difference, because they set fields by hand or decode JSON to reach states with an odd
 * verse end.
 */
#include "core/bible/BibleReference.hpp"

#include <unordered_set>

#include <gtest/gtest.h>

#include "core/bible/BibleBooks.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(BibleReference, OneVerseRangeIsStoredAsSingleVerse)
{
    BibleReference r("John", 3, 16, 16);
    EXPECT_EQ(r.verseEnd, std::nullopt);
    EXPECT_EQ(r.description(), "Johannes 3,16");
    EXPECT_EQ(r.osis(), "John.3.16");
    EXPECT_EQ(r.verses(), (VerseRange{16, 16}));
}

TEST(BibleReference, RangeAndChapterForms)
{
    BibleReference range("1Cor", 13, 4, 7);
    // The dash is U+2013, written as an escape; an ordinary hyphen would fail the comparison.
    EXPECT_EQ(range.description(), "1. Korinther 13,4\u20137");
    EXPECT_EQ(range.osis(), "1Cor.13.4-1Cor.13.7");
    EXPECT_EQ(range.verses(), (VerseRange{4, 7}));

    BibleReference chapter("Ps", 23);
    EXPECT_EQ(chapter.description(), "Psalm 23");
    EXPECT_EQ(chapter.osis(), "Ps.23");
    // No verse range at all stands for the whole chapter, which is not the same as an empty range.
    EXPECT_EQ(chapter.verses(), std::nullopt);
}

TEST(BibleReference, UnknownBookShowsItsCode)
{
    BibleReference r("XYZ", 2, 1);
    EXPECT_EQ(r.bookName(), "XYZ");
    EXPECT_EQ(r.description(), "XYZ 2,1");
}

TEST(BibleReference, ReversedRangeSpansNothing)
{
    // With start 18 and end 16 verses() still holds a value, so ASSERT_TRUE passes, but the range
    // is empty. Callers can thus tell a reversed range from a whole chapter.
    BibleReference r;
    r.book = "John";
    r.chapter = 3;
    r.verseStart = 18;
    r.verseEnd = 16;
    ASSERT_TRUE(r.verses());
    EXPECT_TRUE(r.verses()->isEmpty());
}

TEST(BibleReference, DecodedValuesAreKeptAndNormalizedDropsRedundantEnds)
{
    auto decoded = json::decode<BibleReference>(
        JSON::parse(R"({"book":"John","chapter":3,"verseStart":16,"verseEnd":16,"matchedText":"Joh 3,16"})"));
    EXPECT_EQ(decoded.verseEnd, 16);
    EXPECT_EQ(decoded.normalized().verseEnd, std::nullopt);
    EXPECT_EQ(decoded.normalized().matchedText, "");

    auto endOnly =
        json::decode<BibleReference>(JSON::parse(R"({"book":"John","chapter":3,"verseEnd":18,"matchedText":""})"));
    EXPECT_EQ(endOnly.verseEnd, 18);
    // An end without a start names no range, so normalising leaves John 3 as a chapter.
    EXPECT_EQ(endOnly.normalized(), BibleReference("John", 3));
    EXPECT_EQ(endOnly.normalized().verseEnd, std::nullopt);
}

TEST(BibleReference, JSONRoundTripAndRequiredKeys)
{
    BibleReference r("Rom", 8, 28, std::nullopt, "Römer 8,28");
    JSON j = json::encode(r);
    EXPECT_EQ(j, JSON::parse(R"({"book":"Rom","chapter":8,"verseStart":28,"matchedText":"Römer 8,28"})"));
    EXPECT_EQ(json::decode<BibleReference>(j).matchedText, "Römer 8,28");
    // The verse keys may be absent, as the decoded texts above show, but matchedText may not.
    EXPECT_THROW(json::decode<BibleReference>(JSON::parse(R"({"book":"Rom","chapter":8})")), DecodeError);
}

TEST(BibleReference, MatchedTextTakesNoPartInEqualityOrHash)
{
    BibleReference a("John", 3, 16, std::nullopt, "Joh 3,16");
    BibleReference b("John", 3, 16, std::nullopt, "Johannes 3 Vers 16");
    EXPECT_EQ(a, b);
    // The set also relies on the hash: equal references with different hashes could both be
    // stored.
    std::unordered_set<BibleReference> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_NE(a, BibleReference("John", 3, 16, 17));
}

TEST(BibleBooks, TableShape)
{
    EXPECT_EQ(BibleBooks::all().size(), 66u);
    EXPECT_EQ(BibleBooks::all().front().osis, "Gen");
    EXPECT_EQ(BibleBooks::all().back().osis, "Rev");
    EXPECT_EQ(BibleBooks::ambiguous().size(), 64u);
    EXPECT_EQ(BibleBooks::allForms().size(), 248u);
    EXPECT_EQ(BibleBooks::germanName("1Cor"), "1. Korinther");
    // The lookup is case-sensitive.
    EXPECT_EQ(BibleBooks::germanName("john"), std::nullopt);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
