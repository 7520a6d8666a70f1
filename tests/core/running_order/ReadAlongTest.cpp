/*
 * Checks how spoken words are matched against a text being read aloud: folding, word similarity,
 * alignment, the judgements drawn from a hit and the limits of the caches. The first cases align
 * small word lists and compare the hit field by field. The later ones feed pseudo-random tables
 * both to a plain alignment kept here as the yardstick and to the faster forms, and expect equal
 * hits. In a hit, names ending in S index text words and names ending in W index spoken words. The
 * growing alignment keeps state between calls, so it is tried over a sequence of changing windows.
 */
#include "core/running_order/ReadAlong.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/running_order/ReadAlongProgress.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Words = std::vector<std::string>;

// Already folded, so splitting it again changes nothing. Six of the thirteen words are content
// words; the readings below end at geliebt, index 6.
const Words john316 = {"denn", "also", "hat",    "gott",         "die",  "welt", "geliebt",
                       "dass", "er",   "seinen", "eingeborenen", "sohn", "gab"};

// Goes through the Text constructor instead of filling fields, so words and content flags are
// derived together. The space after the last word adds no word, and an empty list gives a text
// without words.
ReadAlong::Text textOf(const Words& words)
{
    std::string joined;
    for (const auto& w : words) joined += w + " ";
    return ReadAlong::Text("l", std::nullopt, 0, 1, joined);
}

TEST(ReadAlongTest, WordsAreFoldedAndVerseNumbersDropped)
{
    EXPECT_EQ(ReadAlong::words("Vers 16: Denn also hat Gott die Welt geliebt"),
              (Words{"vers", "denn", "also", "hat", "gott", "die", "welt", "geliebt"}));
    // Tokens of digits alone vanish wherever they stand, so a text of nothing but verse numbers
    // has no words left to align.
    EXPECT_EQ(ReadAlong::words("16, 17 … 18!"), Words{});
    EXPECT_EQ(ReadAlong::words("Größe ÜBER"), (Words{"grosse", "uber"}));
}

TEST(ReadAlongTest, ContentWordsHaveFourLettersAndAreNoStopWords)
{
    EXPECT_TRUE(ReadAlong::isContent("gott"));
    // Long enough, but a stop word, and asked for in its folded spelling: the lookup has to know
    // it without the umlaut.
    EXPECT_FALSE(ReadAlong::isContent("konnen"));
    EXPECT_FALSE(ReadAlong::isContent("hat"));
    EXPECT_TRUE(ReadAlong::isStopWord("stehen"));
    const auto text = textOf(john316);
    // denn, dass and seinen are long enough and fail as stop words, while hat, die, er and gab
    // fall short of four letters. The alignment weights a match by these flags.
    EXPECT_EQ(text.content,
              (std::vector<bool>{false, true, false, true, false, true, true, false, false, false, true, true, false}));
}

// The values are compared exactly because the alignment depends on them: a function word counts
// only at exactly 1, a content word already above 0. gottes is near gott, but gottlos, one letter
// longer, is not. One changed letter is near in wort and work, yet tag and tage give 0.
TEST(ReadAlongTest, SimilarityIsOneNearOrNothing)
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
        EXPECT_EQ(ReadAlong::similarity(c.a, c.b), c.sim) << c.a << " " << c.b;
        // A pair has to give the same value both ways round, so it does not matter which side is
        // the text and which is the speech.
        EXPECT_EQ(ReadAlong::similarity(c.b, c.a), c.sim) << c.b << " " << c.a;
    }
}

// An exact content word adds 2 and a function word 0.8. The reading matches also, gott, welt and
// geliebt (4 × 2 = 8) and denn, hat and die (3 × 0.8 = 2.4), together 10.4. The inserted ahm is
// skipped for 0.6, which leaves 9.8. Words before the first match cost nothing, because the
// alignment is local: und dann only moves startW to 2.
TEST(ReadAlongTest, AlignmentFollowsTheReading)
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
        const auto hit = ReadAlong::align(textOf(john316), c.spoken);
        ASSERT_TRUE(hit) << c.name;
        // The score is a sum of steps such as 0.8 and 0.6, which binary doubles cannot hold
        // exactly, hence the tolerance.
        EXPECT_NEAR(hit->score, c.score, 1e-9) << c.name;
        EXPECT_EQ(hit->startS, 0) << c.name;
        EXPECT_EQ(hit->endS, 6) << c.name;
        EXPECT_EQ(hit->startW, c.startW) << c.name;
        EXPECT_EQ(hit->endW, c.endW) << c.name;
        EXPECT_EQ(hit->matches, 7) << c.name;
        EXPECT_EQ(hit->contents, 4) << c.name;
        // m is the length of the whole text, not of the matched stretch, so progress is (endS + 1)
        // / m, here 7 of 13.
        EXPECT_EQ(hit->m, 13) << c.name;
        EXPECT_EQ(hit->n, static_cast<int>(c.spoken.size())) << c.name;
        EXPECT_DOUBLE_EQ(hit->progress(), 7.0 / 13.0) << c.name;
        EXPECT_TRUE(hit->anchored()) << c.name;
        EXPECT_TRUE(hit->strongStart()) << c.name;
        EXPECT_TRUE(hit->readingNow(0)) << c.name;
    }
}

TEST(ReadAlongTest, AlignmentWithoutCommonWordsHasNoHit)
{
    EXPECT_FALSE(ReadAlong::align(textOf({}), Words{"gott"}));
    EXPECT_FALSE(ReadAlong::align(textOf(john316), Words{}));
    EXPECT_FALSE(ReadAlong::align(textOf(john316), Words{"morgen", "regen", "kalt"}));
    const ReadAlong::Text two("l", std::nullopt, 0, 1, "und welt");
    // und against und gives 0.8; going on to welt against haus would cost 0.8 and end at zero, so
    // the best cell stays the first one. A hit can therefore rest on a function word alone, and
    // only contents tells that apart.
    const auto hit = ReadAlong::align(two, Words{"und", "haus"});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->score, 0.8, 1e-12);
    EXPECT_EQ(hit->matches, 1);
    EXPECT_EQ(hit->contents, 0);
}

TEST(ReadAlongTest, TheThreeFormsAgree)
{
    // gotte and geliebet are only near their text words, so the three forms have to agree on
    // partial similarities too, not just on equal words.
    const Words spoken{"und", "denn", "also", "hat", "gotte", "die", "welt", "geliebet", "amen"};
    const auto text = textOf(john316);
    const auto direct = ReadAlong::align(text, spoken);

    ReadAlong::Vocab vocab;
    // Both lists take their ids from the same vocabulary; an id means nothing outside the one that
    // gave it.
    const auto textIDs = vocab.idsOf(text.words);
    const auto spokenIDs = vocab.idsOf(spoken);
    EXPECT_EQ(ReadAlong::align(textIDs, text.content, spokenIDs, vocab), direct);

    ReadAlong::Table table;
    // The columns are registered before the rows are asked for, since a row holds one similarity
    // for each column the table knows at that moment.
    const auto columns = table.columnsFor(text.words, vocab);
    std::vector<std::vector<double>> rows;
    for (const auto& w : spoken) rows.push_back(table.row(w));
    EXPECT_EQ(ReadAlong::align(columns, text.content, rows), direct);
    ASSERT_TRUE(direct);
    // Nine words were spoken and the last match is geliebet at index 7, so one word, amen, trails
    // behind: too many for an allowance of 0, enough for 1.
    EXPECT_FALSE(direct->readingNow(0));
    EXPECT_TRUE(direct->readingNow(1));
}

// The fields carry over from step to step, so each expectation differs from the one before by just
// the assignments between them. Keep that in mind when inserting a case.
TEST(ReadAlongTest, JudgementsOfAHit)
{
    ReadAlong::Match hit;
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

    // Ten spoken words with the last match at index 7 leave two unmatched at the end, so the
    // allowance has to be at least 2.
    hit.n = 10;
    hit.endW = 7;
    EXPECT_FALSE(hit.readingNow(0));
    EXPECT_FALSE(hit.readingNow(1));
    EXPECT_TRUE(hit.readingNow(2));
    // An empty text must give 0 and not a division by zero.
    hit.m = 0;
    EXPECT_EQ(hit.progress(), 0);
}

TEST(ReadAlongTest, CachesAreClearedWholeAtTheirLimits)
{
    ReadAlong::Vocab vocab;
    ReadAlong::Table table;
    table.columnsFor({"gott", "welt"}, vocab);
    EXPECT_EQ(table.row("gottes").size(), 2u);
    EXPECT_EQ(table.rows.size(), 1u);
    // welt is known already and sohn is new, so the table grows to three columns. Rows made for
    // two columns would be too short now, which is why they are dropped as a whole.
    table.columnsFor({"welt", "sohn"}, vocab);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.row("gottes"), (std::vector<double>{0.8, 0, 0}));
    // No new column this time, so the cached row stays valid and is kept.
    table.columnsFor({"sohn"}, vocab);
    EXPECT_EQ(table.rows.size(), 1u);

    EXPECT_EQ(vocab.sim(vocab.id("gott"), vocab.id("gottes")), 0.8);
    EXPECT_EQ(vocab.sims.size(), 1u);
    ReadAlong::Vocab big;
    // Ids run from 0 to 200,000, so the vocabulary holds one word more than 200,000 when the loop
    // ends. Known words are still found; the next new one empties it and starts again at 0. Ids
    // from before such a clearing then stand for other words.
    for (int i = 0; i <= 200'000; ++i) big.id("w" + std::to_string(i));
    EXPECT_EQ(big.words.size(), 200'001u);
    EXPECT_EQ(big.id("w7"), 7);
    EXPECT_EQ(big.id("neu"), 0);
    EXPECT_EQ(big.words.size(), 1u);
}

TEST(ReadAlongTest, TheRowCacheOfAHugeTableStaysBounded)
{
    // A pasted text of many distinct words: the rows would hold columns × rows similarities.
    ReadAlong::Vocab vocab;
    ReadAlong::Table table;
    Words columns;
    for (int i = 0; i < 100'000; ++i) columns.push_back("spalte" + std::to_string(i));
    table.columnsFor(columns, vocab);
    // Sixty rows of 100,000 doubles would be 6 million cells. The limit applies to rows times
    // columns, and the row asked for last must still come back complete.
    for (int i = 0; i < 60; ++i) table.row("gesagt" + std::to_string(i));
    EXPECT_LE(table.rows.size() * table.columnWords.size(), ReadAlong::maxCachedCells);
    EXPECT_EQ(table.row("gesagt59").size(), 100'000u);
}

// The alignment cell by cell as first written, every neighbour copied: the fast form must give
// the same hit for any table.
std::optional<ReadAlong::Match> plainAlign(const std::vector<int>& columns, const std::vector<bool>& content,
                                           const std::vector<std::vector<double>>& rows)
{
    // Each cell carries the whole path summary along with its score, so no way back through the
    // table is needed at the end. endS = -1 marks a cell without a path.
    struct Cell {
        double score = 0;
        int startS = 0, startW = 0, endS = -1, endW = -1, matches = 0, contents = 0;
    };
    const int m = static_cast<int>(columns.size()), n = static_cast<int>(rows.size());
    if (m < 1 || n < 1) return std::nullopt;
    std::vector<Cell> previous(static_cast<std::size_t>(n) + 1), current(static_cast<std::size_t>(n) + 1);
    std::optional<Cell> best;
    for (int i = 0; i < m; ++i) {
        const bool c = content[static_cast<std::size_t>(i)];
        current[0] = Cell{};
        for (int j = 0; j < n; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const auto& row = rows[uj];
            const auto column = static_cast<std::size_t>(columns[static_cast<std::size_t>(i)]);
            // A row may be shorter than the column number; what is missing counts as no
            // similarity.
            const double s = column < row.size() ? row[column] : 0.0;
            double weight = 0;
            bool match = false;
            if (s > 0 && c) {
                weight = 2 * s;
                match = true;
            } else if (s == 1 && !c) {
                weight = 0.8;
                match = true;
            }
            Cell diag;
            if (match) {
                // A score of zero or less is not worth extending, so the match opens a new path
                // here; otherwise it continues the diagonal one.
                if (previous[uj].score <= 0) {
                    diag.score = weight;
                    diag.startS = i;
                    diag.startW = j;
                    diag.matches = 1;
                    diag.contents = c ? 1 : 0;
                } else {
                    diag = previous[uj];
                    diag.score += weight;
                    diag.matches += 1;
                    diag.contents += c ? 1 : 0;
                }
                diag.endS = i;
                diag.endW = j;
            } else {
                // A mismatch moves on in both sequences for 0.8 but leaves endS and endW at the
                // last real match.
                diag = previous[uj];
                diag.score -= 0.8;
            }
            // Up skips a text word, left skips a spoken word.
            Cell up = previous[uj + 1];
            up.score -= 0.6;
            Cell left = current[uj];
            left.score -= 0.6;
            // The order decides ties: diagonal before up, and left only when strictly better.
            // Cells of equal score can have different starts and ends, so another order could give
            // another hit.
            Cell chosen = diag.score >= up.score ? diag : up;
            if (left.score > chosen.score) chosen = left;
            if (chosen.score <= 0 || chosen.matches == 0) chosen = Cell{};
            current[uj + 1] = chosen;
            if (chosen.matches >= 1) {
                if (!best) {
                    if (chosen.score > 0) best = chosen;
                } else if (chosen.score > best->score || (chosen.score == best->score && chosen.endW > best->endW)) {
                    best = chosen;
                }
            }
        }
        std::swap(previous, current);
    }
    if (!best || best->endS < 0) return std::nullopt;
    ReadAlong::Match hit;
    hit.score = best->score;
    hit.startS = best->startS;
    hit.endS = best->endS;
    hit.startW = best->startW;
    hit.endW = best->endW;
    hit.matches = best->matches;
    hit.contents = best->contents;
    hit.m = m;
    hit.n = n;
    return hit;
}

TEST(ReadAlongTest, TheFastAlignmentGivesThePlainOnesHit)
{
    // The fixed seed gives the same sequence on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(44);
    for (int round = 0; round < 400; ++round) {
        const int m = 1 + static_cast<int>(random() % 40), n = 1 + static_cast<int>(random() % 30);
        const int words = 2 + static_cast<int>(random() % 30);
        std::vector<int> columns(static_cast<std::size_t>(m));
        std::vector<bool> content(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            // Several text words may share a column, as a repeated word does.
            columns[static_cast<std::size_t>(i)] = static_cast<int>(random() % static_cast<unsigned>(words));
            content[static_cast<std::size_t>(i)] = random() % 3 != 0;
        }
        std::vector<std::vector<double>> rows(static_cast<std::size_t>(n));
        for (auto& row : rows) {
            row.resize(static_cast<std::size_t>(words));
            for (auto& v : row) {
                const auto pick = random() % 10;
                v = pick == 0 ? 1.0 : pick == 1 ? 0.8 : 0.0;
            }
        }
        const auto plain = plainAlign(columns, content, rows);
        EXPECT_EQ(ReadAlong::align(columns, content, rows), plain) << round;
        // Gathered by column, with the words no spoken word can match flagged.
        std::vector<std::vector<double>> byColumn(static_cast<std::size_t>(words));
        // Turns the rows into columns. All of this is filled before the pointers below are taken,
        // as growing the vectors later could move the data.
        for (int w = 0; w < words; ++w)
            for (const auto& row : rows)
                byColumn[static_cast<std::size_t>(w)].push_back(row[static_cast<std::size_t>(w)]);
        std::vector<const double*> similarities;
        std::vector<std::uint8_t> live;
        for (int i = 0; i < m; ++i) {
            const auto& values = byColumn[static_cast<std::size_t>(columns[static_cast<std::size_t>(i)])];
            similarities.push_back(values.data());
            const bool c = content[static_cast<std::size_t>(i)];
            // The flag follows the weighting rule: a content word is live with a similarity above
            // 0, a function word only with exactly 1. Passing no flags must not change the hit.
            live.push_back(std::any_of(values.begin(), values.end(), [&](double v) { return c ? v > 0 : v == 1; }));
        }
        EXPECT_EQ(ReadAlong::align(similarities, n, content, &live), plain) << round;
        EXPECT_EQ(ReadAlong::align(similarities, n, content, nullptr), plain) << round;
    }
}

// A window that grows word by word, now and then loses its first words or has its last one
// replaced, as partial texts and sentences change it: the growing alignment gives the plain
// one's hit at every step, also where many cells tie.
TEST(ReadAlongTest, TheGrowingAlignmentGivesThePlainOnesHit)
{
    std::mt19937 random(54);
    for (int round = 0; round < 60; ++round) {
        const int m = 1 + static_cast<int>(random() % 40);
        const int textWords = 2 + static_cast<int>(random() % 20);
        const int spokenWords = 2 + static_cast<int>(random() % 12);
        std::vector<int> columns(static_cast<std::size_t>(m));
        std::vector<bool> content(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            columns[static_cast<std::size_t>(i)] = static_cast<int>(random() % static_cast<unsigned>(textWords));
            content[static_cast<std::size_t>(i)] = random() % 3 != 0;
        }
        // One table row per spoken word; a row may be shorter than the columns.
        std::vector<std::vector<double>> rowOf(static_cast<std::size_t>(spokenWords));
        std::vector<std::string> wordOf;
        for (int w = 0; w < spokenWords; ++w) {
            auto& row = rowOf[static_cast<std::size_t>(w)];
            row.resize(static_cast<std::size_t>(random() % 8 == 0 ? textWords / 2 : textWords));
            for (auto& v : row) {
                const auto pick = random() % 8;
                v = pick == 0 ? 1.0 : pick == 1 ? 0.8 : 0.0;
            }
            wordOf.push_back("w" + std::to_string(w));
        }
        // One tracker lives through all forty steps, so whatever it keeps from earlier windows has
        // to stay right after words are dropped or replaced.
        ReadAlongProgress tracker;
        std::vector<int> window;
        for (int step = 0; step < 40; ++step) {
            const auto change = random() % 10;
            // Six in ten steps append none to two words, two drop words from the front, possibly
            // all of them, one replaces the last, and one repeats the window unchanged. An empty
            // window always goes to the appending branch, because the others need a word.
            if (change < 6 || window.empty()) {
                for (auto k = random() % 3; k-- > 0;) window.push_back(static_cast<int>(random() % spokenWords));
            } else if (change < 8) {
                window.erase(window.begin(), window.begin() + static_cast<long>(1 + random() % window.size()));
            } else if (change < 9) {
                window.back() = static_cast<int>(random() % spokenWords);
            }
            std::vector<std::vector<double>> rows;
            std::vector<const std::vector<double>*> rowPointers;
            std::vector<const std::string*> words;
            for (const int w : window) {
                rows.push_back(rowOf[static_cast<std::size_t>(w)]);
                // Equal words point to the same row and the same string, and both vectors are
                // complete before the tracker sees an address.
                rowPointers.push_back(&rowOf[static_cast<std::size_t>(w)]);
                words.push_back(&wordOf[static_cast<std::size_t>(w)]);
            }
            EXPECT_EQ(tracker.align(columns, content, rowPointers, words), plainAlign(columns, content, rows))
                << round << " " << step;
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
