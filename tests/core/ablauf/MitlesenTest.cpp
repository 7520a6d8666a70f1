#include "core/ablauf/Mitlesen.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Words = std::vector<std::string>;

const Words john316 = {"denn", "also", "hat",    "gott",         "die",  "welt", "geliebt",
                       "dass", "er",   "seinen", "eingeborenen", "sohn", "gab"};

Mitlesen::Text textOf(const Words& words)
{
    std::string joined;
    for (const auto& w : words) joined += w + " ";
    return Mitlesen::Text("l", std::nullopt, 0, 1, joined);
}

TEST(MitlesenTest, WordsAreFoldedAndVerseNumbersDropped)
{
    EXPECT_EQ(Mitlesen::words("Vers 16: Denn also hat Gott die Welt geliebt"),
              (Words{"vers", "denn", "also", "hat", "gott", "die", "welt", "geliebt"}));
    EXPECT_EQ(Mitlesen::words("16, 17 … 18!"), Words{});
    EXPECT_EQ(Mitlesen::words("Größe ÜBER"), (Words{"grosse", "uber"}));
}

TEST(MitlesenTest, ContentWordsHaveFourLettersAndAreNoStopWords)
{
    EXPECT_TRUE(Mitlesen::isContent("gott"));
    EXPECT_FALSE(Mitlesen::isContent("konnen"));
    EXPECT_FALSE(Mitlesen::isContent("hat"));
    EXPECT_TRUE(Mitlesen::isStopWord("stehen"));
    const auto text = textOf(john316);
    EXPECT_EQ(text.content,
              (std::vector<bool>{false, true, false, true, false, true, true, false, false, false, true, true, false}));
}

TEST(MitlesenTest, SimilarityIsOneNearOrNothing)
{
    const struct {
        const char* a;
        const char* b;
        double sim;
    } cases[] = {
        {"gott", "gott", 1},      {"gott", "gottes", 0.8}, {"gott", "gottlos", 0},   {"heilig", "heiligkeit", 0.8},
        {"welt", "weltreich", 0}, {"wort", "work", 0.8},   {"nacht", "macht", 0.8},  {"lebt", "leben", 0},
        {"gottes", "gottlos", 0}, {"tag", "tage", 0},      {"grüße", "grüßen", 0.8}, {"abcd", "wxyz", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mitlesen::similarity(c.a, c.b), c.sim) << c.a << " " << c.b;
        EXPECT_EQ(Mitlesen::similarity(c.b, c.a), c.sim) << c.b << " " << c.a;
    }
}

TEST(MitlesenTest, AlignmentFollowsTheReading)
{
    const struct {
        const char* name;
        Words spoken;
        double score;
        int startW;
        int endW;
    } cases[] = {
        {"read as written", {"denn", "also", "hat", "gott", "die", "welt", "geliebt"}, 10.4, 0, 6},
        {"one word inserted", {"denn", "also", "hat", "gott", "die", "ahm", "welt", "geliebt"}, 9.8, 0, 7},
        {"two words before", {"und", "dann", "denn", "also", "hat", "gott", "die", "welt", "geliebt"}, 10.4, 2, 8},
    };
    for (const auto& c : cases) {
        const auto hit = Mitlesen::align(textOf(john316), c.spoken);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_NEAR(hit->score, c.score, 1e-9) << c.name;
        EXPECT_EQ(hit->startS, 0) << c.name;
        EXPECT_EQ(hit->endS, 6) << c.name;
        EXPECT_EQ(hit->startW, c.startW) << c.name;
        EXPECT_EQ(hit->endW, c.endW) << c.name;
        EXPECT_EQ(hit->matches, 7) << c.name;
        EXPECT_EQ(hit->contents, 4) << c.name;
        EXPECT_EQ(hit->m, 13) << c.name;
        EXPECT_EQ(hit->n, static_cast<int>(c.spoken.size())) << c.name;
        EXPECT_DOUBLE_EQ(hit->progress(), 7.0 / 13.0) << c.name;
        EXPECT_TRUE(hit->anchored()) << c.name;
        EXPECT_TRUE(hit->strongStart()) << c.name;
        EXPECT_TRUE(hit->readingNow(0)) << c.name;
    }
}

TEST(MitlesenTest, AlignmentWithoutCommonWordsHasNoHit)
{
    EXPECT_FALSE(Mitlesen::align(textOf({}), Words{"gott"}));
    EXPECT_FALSE(Mitlesen::align(textOf(john316), Words{}));
    EXPECT_FALSE(Mitlesen::align(textOf(john316), Words{"morgen", "regen", "kalt"}));
    const Mitlesen::Text two("l", std::nullopt, 0, 1, "und welt");
    const auto hit = Mitlesen::align(two, Words{"und", "haus"});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->score, 0.8, 1e-12);
    EXPECT_EQ(hit->matches, 1);
    EXPECT_EQ(hit->contents, 0);
}

TEST(MitlesenTest, TheThreeFormsAgree)
{
    const Words spoken{"und", "denn", "also", "hat", "gotte", "die", "welt", "geliebet", "amen"};
    const auto text = textOf(john316);
    const auto direct = Mitlesen::align(text, spoken);

    Mitlesen::Vocab vocab;
    const auto textIDs = vocab.idsOf(text.words);
    const auto spokenIDs = vocab.idsOf(spoken);
    EXPECT_EQ(Mitlesen::align(textIDs, text.content, spokenIDs, vocab), direct);

    Mitlesen::Table table;
    const auto columns = table.columnsFor(text.words, vocab);
    std::vector<std::vector<double>> rows;
    for (const auto& w : spoken) rows.push_back(table.row(w));
    EXPECT_EQ(Mitlesen::align(columns, text.content, rows), direct);
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->readingNow(0));
    EXPECT_TRUE(direct->readingNow(1));
}

TEST(MitlesenTest, JudgementsOfAHit)
{
    Mitlesen::Treffer hit;
    hit.m = 20;
    hit.startS = 0;
    hit.startW = 0;
    hit.endW = 5;
    hit.matches = 4;
    hit.contents = 3;
    EXPECT_TRUE(hit.strongStart());
    hit.startS = 5;
    EXPECT_FALSE(hit.strongStart());
    hit.m = 6;
    hit.startS = 0;
    hit.matches = 3;
    hit.endW = 3;
    EXPECT_FALSE(hit.strongStart());
    hit.matches = 4;
    EXPECT_TRUE(hit.strongStart());
    hit.contents = 1;
    EXPECT_FALSE(hit.strongStart());

    hit.n = 10;
    hit.endW = 7;
    EXPECT_FALSE(hit.readingNow(0));
    EXPECT_FALSE(hit.readingNow(1));
    EXPECT_TRUE(hit.readingNow(2));
    hit.m = 0;
    EXPECT_EQ(hit.progress(), 0);
}

TEST(MitlesenTest, CachesAreClearedWholeAtTheirLimits)
{
    Mitlesen::Vocab vocab;
    Mitlesen::Table table;
    table.columnsFor({"gott", "welt"}, vocab);
    EXPECT_EQ(table.row("gottes").size(), 2u);
    EXPECT_EQ(table.rows.size(), 1u);
    table.columnsFor({"welt", "sohn"}, vocab);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.row("gottes"), (std::vector<double>{0.8, 0, 0}));
    table.columnsFor({"sohn"}, vocab);
    EXPECT_EQ(table.rows.size(), 1u);

    EXPECT_EQ(vocab.sim(vocab.id("gott"), vocab.id("gottes")), 0.8);
    EXPECT_EQ(vocab.sims.size(), 1u);
    Mitlesen::Vocab big;
    for (int i = 0; i <= 200'000; ++i) big.id("w" + std::to_string(i));
    EXPECT_EQ(big.words.size(), 200'001u);
    EXPECT_EQ(big.id("w7"), 7);
    EXPECT_EQ(big.id("neu"), 0);
    EXPECT_EQ(big.words.size(), 1u);
}

TEST(MitlesenTest, TheRowCacheOfAHugeTableStaysBounded)
{
    // A pasted text of many distinct words: the rows would hold columns × rows similarities.
    Mitlesen::Vocab vocab;
    Mitlesen::Table table;
    Words columns;
    for (int i = 0; i < 100'000; ++i) columns.push_back("spalte" + std::to_string(i));
    table.columnsFor(columns, vocab);
    for (int i = 0; i < 60; ++i) table.row("gesagt" + std::to_string(i));
    EXPECT_LE(table.rows.size() * table.columnWords.size(), Mitlesen::maxCachedCells);
    EXPECT_EQ(table.row("gesagt59").size(), 100'000u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
