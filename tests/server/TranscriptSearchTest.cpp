/*
 * Runs the transcript search over small lists of sentences and compares the hits. A query matches
 * as a folded substring, so case, accents, ß and character width make no difference, and pattern
 * characters count as plain text. The later tests pin down blank queries, the limit, the language
 * a hit reports and that a match stays inside one sentence.
 */
#include "server/TranscriptSearch.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using TranscriptSearch::Hit;
using TranscriptSearch::search;

Sentence spoken(std::int64_t seq, std::string text, std::map<std::string, std::string> translations = {})
{
    // The last argument repeats seq as a double, which is why the expected hits end in 1.0 for
    // sentence 1 and 2.0 for sentence 2.
    Sentence s(seq, SourceLanguage::de(), std::move(text), static_cast<double>(seq));
    s.translations = std::move(translations);
    return s;
}

TEST(TranscriptSearch, FoldsCaseDiacriticsWidthAndSharpS)
{
    struct Case {
        const char* query;
        const char* text;
        bool found;
    };
    // Unicode does not decompose ø into o plus a mark, so the two stay apart, while é matches both
    // as one code point and as e followed by U+0301.
    const Case cases[] = {
        {"bruder", "Liebe Brüder und Schwestern", true},
        {"BRÜDER", "liebe bruder", true},
        {"jesus", "Jesús vive", true},
        {"strasse", "Die Straße nach Emmaus", true},
        {"STRASSE", "die straße", true},
        {"straße", "Die STRASSE", true},
        {"gott", "Ｇｏｔｔ ist treu", true},
        {"ｇｏｔｔ", "Gott", true},
        {"カ", "ｶ", true},
        {"école", "Ecole", true},
        {"e\u0301cole", "École", true},
        {"gott", "Gottesdienst und Abgott", true},
        {"ø", "o", false},
        {"gott.*", "Gott ist treu", false},
        {"[a-z]", "Gott", false},
        {"../", "Gott", false},
    };
    for (const auto& c : cases) {
        const auto hits = search(c.query, {spoken(1, c.text)}, "s", LangFilter::none(), 10);
        EXPECT_EQ(hits.size(), c.found ? 1u : 0u) << c.query << " in " << c.text;
    }
}

TEST(TranscriptSearch, EmptyQueriesAndLimits)
{
    const std::vector<Sentence> sentences{spoken(1, "Gott ist treu"), spoken(2, "Gott"), spoken(3, "Gott")};
    EXPECT_TRUE(search(" \n\t", sentences, "s", LangFilter::all(), 10).empty());
    EXPECT_TRUE(search("gott", sentences, "s", LangFilter::all(), 0).empty());
    EXPECT_TRUE(search("gott", sentences, "s", LangFilter::all(), -3).empty());
    // All three sentences match the query once its blanks are trimmed; the limit of 2 keeps the
    // first two in list order.
    const auto hits = search(" GOTT ", sentences, "aktuell", LangFilter::all(), 2);
    EXPECT_EQ(hits, (std::vector<Hit>{{"aktuell", 1, "de", "Gott ist treu", 1.0}, {"aktuell", 2, "de", "Gott", 2.0}}));
}

TEST(TranscriptSearch, SourceFirstThenTheLowestAdmittedTranslation)
{
    const std::vector<Sentence> both{spoken(1, "Gnade", {{"en", "grace"}, {"fr", "grace"}})};
    EXPECT_EQ(search("gnade", both, "s", LangFilter::all(), 5).at(0).lang, "de");
    // The map sorts by language code, so "en" is tried before "fr" although "fr" is listed first.
    const std::vector<Sentence> translated{spoken(1, "Gnade", {{"fr", "grâce divine"}, {"en", "grace of God"}})};
    EXPECT_EQ(search("grace", translated, "s", LangFilter::all(), 5),
              (std::vector<Hit>{{"s", 1, "en", "grace of God", 1.0}}));
    EXPECT_EQ(search("grace", translated, "s", LangFilter::some({"fr"}), 5).at(0).text, "grâce divine");
    EXPECT_TRUE(search("grace", translated, "s", LangFilter::none(), 5).empty());
}

TEST(TranscriptSearch, NoMatchAcrossSentences)
{
    EXPECT_TRUE(
        search("treu amen", {spoken(1, "Gott ist treu"), spoken(2, "Amen")}, "s", LangFilter::all(), 5).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
