#include "core/text/Words.hpp"

#include <gtest/gtest.h>

#include "core/text/SegmentedSentence.hpp"
#include "core/text/SentenceSource.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Words = std::vector<std::string>;

TEST(WordsTest, SplitsAtWhitespaceAndLineSeparators)
{
    struct Case {
        std::string text;
        Words words;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"  Gott  ist\ttreu ", {"Gott", "ist", "treu"}},
        {"eins\r\nzwei\u2028drei\u2029vier\u0085fünf\vsechs\fsieben",
         {"eins", "zwei", "drei", "vier", "fünf", "sechs", "sieben"}},
        {"Gnade\u00A0sei mit euch?", {"Gnade", "sei", "mit", "euch?"}}, // NBSP separates too
        {"Mu\u0308ller \U0001F468\u200D\U0001F469\u200D\U0001F467 !",
         {"Mu\u0308ller", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "!"}},
        {"a \u0301b", {"a", "b"}}, // a blank carrying a mark is still a blank
        {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", {"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitWords(c.text), c.words);
        EXPECT_EQ(wordCount(c.text), c.words.size());
        std::string joined;
        for (const auto& w : c.words) joined += (joined.empty() ? "" : " ") + w;
        EXPECT_EQ(normalizedWords(c.text), joined);
    }
}

TEST(WordsTest, LetterWordsKeepApostrophesAndSplitAtEverythingElse)
{
    EXPECT_EQ(letterWords("Jesus-Christus, 3 Mal!"), (Words{"Jesus", "Christus", "Mal"}));
    EXPECT_EQ(letterWords("don\u2019t it's"), (Words{"don\u2019t", "it's"}));
    EXPECT_EQ(letterWords("Gru\u0308\u00DFe"), (Words{"Gru\u0308\u00DFe"}));
    EXPECT_EQ(letterWords(".,!"), Words{});
}

// Where findSentenceEnd cuts: the text before the first end, or nullopt.
std::optional<std::string> firstSentence(const std::string& t)
{
    auto end = findSentenceEnd(t);
    if (!end) return std::nullopt;
    return t.substr(0, *end);
}

TEST(WordsTest, FindsSentenceEnds)
{
    struct Case {
        std::string text;
        std::optional<std::string> first;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Wir beten", std::nullopt},
        {"Wir beten. Und", "Wir beten."},
        {"Wirklich?! Ja", "Wirklich?!"},
        {"Und dann\u2026 Stille", "Und dann\u2026"},
        {"Am 3. Advent feiern wir.", "Am 3. Advent feiern wir."},
        {"Am 24. Dezember feiern wir. Dann", "Am 24. Dezember feiern wir."},
        {"Das steht in 1. Kor. 13 geschrieben.", "Das steht in 1. Kor. 13 geschrieben."},
        {"Lies 2. Mose 3 und 1. Joh. 4.", "Lies 2. Mose 3 und 1. Joh. 4."},
        {"Er heißt Tim. Er kommt.", "Er heißt Tim."},
        {"in 1. Tim. 3 steht", std::nullopt},
        {"Phil. 4 sagt es. Gut", "Phil. 4 sagt es."},
        {"Das kostet ca. 3.5 Euro.", "Das kostet ca. 3.5 Euro."},
        {"Das ist z.B. wichtig. Ja", "Das ist z.B. wichtig."},
        {"Er sagte: \u201EKomm.\u201C Dann ging er.", "Er sagte: \u201EKomm.\u201C"},
        {"(Siehe Röm. 8) Amen.", "(Siehe Röm. 8) Amen."},
        {"(Vgl. Kap. 3.) Gut", "(Vgl. Kap. 3.)"},
        {"Ro\u0308m. 8 zeigt es. Ja", "Ro\u0308m. 8 zeigt es."}, // decomposed ö
        {"Es waren 12. Dann", "Es waren 12."},                   // 12 is no ordinal before "Dann"
        {"Seite 123. April kommt", "Seite 123."},                // three digits: no ordinal
        {"Am 3. advent", "Am 3."},                               // lower case: no ordinal
        {"Lukas, im 21. Kapitel, ab Vers 25. Und", "Lukas, im 21. Kapitel, ab Vers 25."},
        {"Wir singen die 3. Strophe. Dann", "Wir singen die 3. Strophe."},
        // Whisper writes the feast days' ordinals as numbers.
        {"Am 1. Weihnachtstag predigte er. Dann", "Am 1. Weihnachtstag predigte er."},
        {"und am 2. Feiertag feiern wir. Ja", "und am 2. Feiertag feiern wir."},
        {"Er ist am 3. Tage auferstanden. Amen", "Er ist am 3. Tage auferstanden."},
        {"Das Ende.", "Das Ende."},
        {"Version 2.0 ist da", std::nullopt},
        {"www.kirche.de ist neu", std::nullopt},
        {"Ende.\r\nNeu", "Ende."},
        {"Er ging.\u2019 Dann", "Er ging.\u2019"},
        {"Er ging.\u0301 Dann", std::nullopt}, // the stop carries a mark: no stop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firstSentence(c.text), c.first);
    }
}

TEST(WordsTest, WordListsHaveTheirSizes)
{
    EXPECT_EQ(sentenceAbbreviations().size(), 36u);
    EXPECT_EQ(numberAbbreviations().size(), 2u);
    EXPECT_EQ(ordinalFollowers().size(), 17u);
    EXPECT_EQ(numberedBookNames().size(), 9u);
    EXPECT_EQ(numberedBookNames().front(), "korinther");
    EXPECT_EQ(clauseStarters().size(), 27u);
    EXPECT_EQ(extendedClauseStarters().size(), 93u);
    EXPECT_TRUE(extendedClauseStarters().contains(std::string_view("außerdem")));
    EXPECT_TRUE(clauseStarters().contains(sentenceWordKey("W\u00C4HREND")));
}

TEST(WordsTest, TrimsLeadingPunctuationOfOpenText)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {", und dann", "und dann"},
        {"\u201EKomm\u201C, sagte er", "\u201EKomm\u201C, sagte er"},
        {"(so heißt es)", "(so heißt es)"},
        {"\"Ja\"", "\"Ja\""},
        {". . .  ", ""},
        {" \u2026 ja.", "ja."},
        {"– Amen", "Amen"},       // en dash is punctuation
        {"\u20AC 5", "\u20AC 5"}, // a symbol stops the walk
    };
    for (const auto& c : cases) EXPECT_EQ(trimmingLeadingPunctuation(c.in), c.out) << c.in;
}

TEST(SegmentedSentenceTest, JSONRoundTripAndWordCount)
{
    SegmentedSentence s{3, "Gott ist treu.", 1.5, 2.25};
    JSON j = json::encode(s);
    EXPECT_EQ(json::dump(j), R"({"end":2.25,"seq":3,"start":1.5,"text":"Gott ist treu."})");
    EXPECT_EQ(json::decode<SegmentedSentence>(j), s);
    EXPECT_EQ(s.wordCount(), 3u);
    j.erase("end");
    EXPECT_THROW(json::decode<SegmentedSentence>(j), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
