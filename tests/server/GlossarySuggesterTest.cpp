/*
 * Checks how transcripts are turned into glossary suggestions: words are counted over the
 * sessions, compared with the glossary and sorted into names, terms and misheard words. Most tests
 * build small sessions from literal sentences and pass them to a suggester with fixed word
 * knowledge, so the thresholds decide the result. The last two tests call the static helpers
 * directly: similarity, phonetic key, snippet, glossary keys and the vocabulary rules.
 */
#include "server/GlossarySuggester.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using K = GlossarySuggester::Knowledge;

// Each word is unknown here, so length, count, spelling and glossary decide what is proposed.
GlossarySuggester plain(std::int64_t minCount, std::function<std::vector<std::string>(const std::string&)> names = {})
{
    // The fields are filled by position: knowledge, names, minCount, limit. An empty names
    // function is replaced, because calling an empty std::function throws.
    return GlossarySuggester{[](const std::string&) { return K::unknown; },
                             names ? names : [](const std::string&) { return std::vector<std::string>{}; }, minCount,
                             25};
}

// Numbers the sentences from 1 within one call, so two sessions built this way use the same
// numbers. An empty text still becomes a sentence.
std::vector<Sentence> said(std::initializer_list<const char*> texts)
{
    std::vector<Sentence> out;
    std::int64_t seq = 0;
    for (const char* t : texts) {
        Sentence s;
        s.seq = ++seq;
        s.text = t;
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> wordsOf(const JSON& list)
{
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c["word"].get<std::string>());
    return out;
}

GlossaryEntry term(std::string t)
{
    GlossaryEntry e;
    e.term = std::move(t);
    return e;
}

TEST(GlossarySuggesterTest, TermsNeedLengthCountAndNoGlossaryForm)
{
    GlossaryEntry known = term("Heilig-Geist");
    known.translations["en"] = "Holy Spirit";
    // Both the wrong and the right form count as known to the glossary.
    known.misheard.push_back(MisheardForm{"Zebedeus", std::string("Zebedäus"), {}});
    const auto result = plain(3).suggest(
        {{"a", said({"Ohm Ohm Ohm Amos Amos Amos amos", "amos amos Abraham abraham Abraham",
                     "Geist Spirit Zebedeus Zebedäus", "Geist Spirit Zebedeus Zebedäus Geist Spirit Zebedeus Zebedäus",
                     "vielleicht vielleicht vielleicht"})},
         {"b", said({"Einmal Zweimal", ""})},
         {"c", said({"Zweimal"})}},
        {known});
    // "Ohm" is said three times but is too short. "Geist", "Spirit", "Zebedeus" and "Zebedäus"
    // also reach three each, but the glossary knows them, "Geist" as part of the hyphenated term.
    // "Zweimal" comes to two over sessions b and c.
    EXPECT_EQ(wordsOf(result["terms"]), (std::vector<std::string>{"Amos", "Abraham"}));
    // Upper and lower case count together: three "Amos" and three "amos".
    EXPECT_EQ(result["terms"][0]["count"], 6);
    EXPECT_EQ(result["terms"][0]["kind"], "unbekannt");
    // Five sentences in a, one in b and one in c. The empty sentence in b is not counted.
    EXPECT_EQ(result["sentences"], 7);
    EXPECT_EQ(result["sessions"], (JSON{"a", "b", "c"}));
    EXPECT_EQ(result["misheard"], JSON::array());
    EXPECT_EQ(result["hint"], GlossarySuggester::hintText);
}

TEST(GlossarySuggesterTest, LowerCaseFourLetterWordsAreNotProposed)
{
    const auto result = plain(2).suggest({{"a", said({"amos amos", "gemeinschaft Gemeinschaft gemeinschaft"})}}, {});
    // One capitalised use among three is enough, and the proposal takes that spelling. "amos"
    // reaches the minimum of two as well but is never capitalised.
    EXPECT_EQ(wordsOf(result["terms"]), std::vector<std::string>{"Gemeinschaft"});
    EXPECT_EQ(result["terms"][0]["example"], "gemeinschaft Gemeinschaft gemeinschaft");
}

TEST(GlossarySuggesterTest, NamesCountAcrossSessionsAndBlockTerms)
{
    // Reports a name once per sentence, however often it is said there.
    const auto names = [](const std::string& text) {
        std::vector<std::string> out;
        if (text.find("Zachäus") != std::string::npos) out.push_back("Zachäus");
        if (text.find("Al") != std::string::npos) out.push_back("Al");
        return out;
    };
    const auto result = plain(3, names).suggest(
        {{"a", said({"Zachäus Zachäus Zachäus kam", "Al"})}, {"b", said({"Zachäus", "Al", "Bob"})}}, {});
    EXPECT_EQ(wordsOf(result["names"]), std::vector<std::string>{"Zachäus"});
    EXPECT_EQ(result["names"][0]["sessions"], 2);
    EXPECT_EQ(result["names"][0]["kind"], "name");
    // "Zachäus" is said four times, more than the minimum of three, but as a name it is not
    // proposed as a term again.
    EXPECT_EQ(result["terms"], JSON::array());
}

TEST(GlossarySuggesterTest, MisheardWordsResembleAGlossaryTerm)
{
    const std::vector<GlossaryEntry> glossary{term("Zacharias")};
    // Two uses are enough for a misheard word although minCount is 5.
    const auto twice = plain(5).suggest({{"a", said({"Sacharja sprach", "und Sacharja ging"})}}, glossary);
    ASSERT_EQ(twice["misheard"].size(), 1u);
    // From "sacharja" to "zacharias" takes three edits (s to z, j to i, an added s) over nine
    // letters: 1 - 3/9, rounded to 0.67.
    EXPECT_EQ(twice["misheard"][0], (JSON{{"word", "Sacharja"},
                                          {"count", 2},
                                          {"sessions", 1},
                                          {"example", "Sacharja sprach"},
                                          {"kind", "hoerfehler"},
                                          {"term", "Zacharias"},
                                          {"similarity", 0.67}}));
    const auto once = plain(2).suggest({{"a", said({"Sacharja sprach"})}}, glossary);
    EXPECT_EQ(once["misheard"], JSON::array());
    EXPECT_EQ(once["terms"], JSON::array());
}

TEST(GlossarySuggesterTest, ListsSortByCountThenWordDescending)
{
    const auto result = plain(2).suggest({{"a", said({"Amen-Chor Zebaoth Amen-Chor Zebaoth Amen-Chor Zebaoth "
                                                      "Amen-Chor Zebaoth Abraham Abraham"})}},
                                         {});
    // "Zebaoth" and "Amen-Chor" both count four, so the word decides, in descending order.
    // "Abraham" with two comes last. The hyphenated word counts as one.
    EXPECT_EQ(wordsOf(result["terms"]), (std::vector<std::string>{"Zebaoth", "Amen-Chor", "Abraham"}));
}

TEST(GlossarySuggesterTest, NoSessionsGiveEmptyLists)
{
    const auto result = plain(2).suggest({}, {});
    // The keys are all present without input, so a reader of the result need not check for them.
    EXPECT_EQ(result, (JSON{{"sessions", JSON::array()},
                            {"sentences", 0},
                            {"names", JSON::array()},
                            {"terms", JSON::array()},
                            {"misheard", JSON::array()},
                            {"hint", GlossarySuggester::hintText}}));
}

TEST(GlossarySuggesterTest, HelperRules)
{
    // Three edits over the length of the longer word, seven. Two empty words count as equal, which
    // avoids a division by zero.
    EXPECT_NEAR(GlossarySuggester::similarity("kitten", "sitting"), 1 - 3.0 / 7, 1e-9);
    EXPECT_EQ(GlossarySuggester::similarity("", ""), 1.0);
    EXPECT_EQ(GlossarySuggester::similarity("a", ""), 0.0);
    const struct {
        const char* word;
        const char* key;
    } phonetic[] = {
        {"Jesaja", "08"},     {"Hexe", "048"}, {"sacharja", "847"}, {"zacharias", "8478"}, {"Christus", "47828"},
        {"Kristus", "47828"}, {"", ""},        {"Müller", "657"}};
    for (const auto& c : phonetic) EXPECT_EQ(GlossarySuggester::phoneticKey(c.word), c.key) << c.word;

    // The match ignores case and keeps 40 characters on either side, the space included, with an
    // ellipsis at each cut. Without a match the first 90 characters are taken, with no ellipsis.
    const std::string long_ = std::string(80, 'a') + " Wort " + std::string(114, 'b');
    EXPECT_EQ(GlossarySuggester::snippet(long_, "wort"),
              "…" + std::string(39, 'a') + " Wort " + std::string(39, 'b') + "…");
    EXPECT_EQ(GlossarySuggester::snippet(std::string(100, 'c'), "x"), std::string(90, 'c'));

    const auto known = GlossarySuggester::knownWords({term("Heilig-Geist")});
    EXPECT_EQ(known, (std::set<std::string>{"heilig geist", "heilig", "geist", "heilig-geist"}));
    // The whole term and its single words lead back to the same term, in glossary order. A
    // one-word term gives one key, not two.
    const auto keys = GlossarySuggester::misheardKeys({term("Heiliger Geist"), term("Gott")});
    EXPECT_EQ(keys, (std::vector<GlossarySuggester::Key>{{"heiliger geist", "Heiliger Geist"},
                                                         {"heiliger", "Heiliger Geist"},
                                                         {"geist", "Heiliger Geist"},
                                                         {"gott", "Gott"}}));
}

TEST(GlossarySuggesterTest, WordKnowledgeFromLists)
{
    const auto lists = [](std::initializer_list<const char*> de, std::initializer_list<const char*> en) {
        GlossarySuggester::Vocabulary v;
        v.german.emplace(de.begin(), de.end());
        v.english.emplace(en.begin(), en.end());
        return v;
    };
    // "gottesdienst" is German through its ending "dienst", and "segnete" through the listed
    // "segnen". Without any lists a word counts as German, so missing lists do not make every word
    // look unknown.
    const struct {
        GlossarySuggester::Vocabulary vocabulary;
        const char* word;
        K expected;
    } cases[] = {
        {lists({"Dienst"}, {}), "gottesdienst", K::german},
        {lists({"segnen"}, {}), "segnete", K::german},
        {lists({"Gott"}, {}), "GOTT", K::german},
        {lists({"Dienst"}, {"worship"}), "Worship", K::english},
        {lists({"Dienst"}, {"worship"}), "Zebaoth", K::unknown},
        {GlossarySuggester::Vocabulary{}, "Zebaoth", K::german},
    };
    for (const auto& c : cases) EXPECT_EQ(GlossarySuggester::knowledgeWith(c.vocabulary, c.word), c.expected) << c.word;

    const auto v = lists({"Gott", "Dienst", "heute"}, {"worship", "Abraham"});
    // Neighbouring capitalised words form one name, "Anna Meier". "Heute" and "Gott" are left out
    // as listed German words. "Abraham" is a name although the English list has it, capitalised
    // there; "Worship", listed in lower case, is not.
    EXPECT_EQ(GlossarySuggester::namesWith(v, "Heute predigt Anna Meier über Gott und Abraham. Worship mit Tim"),
              (std::vector<std::string>{"Anna Meier", "Abraham", "Tim"}));
    // Without lists no name is reported, since ordinary capitalised words could not be told from
    // names.
    EXPECT_EQ(GlossarySuggester::namesWith(GlossarySuggester::Vocabulary{}, "Heute predigt Anna"),
              std::vector<std::string>{});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
