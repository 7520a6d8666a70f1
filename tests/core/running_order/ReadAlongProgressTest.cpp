#include "core/running_order/ReadAlongProgress.hpp"

#include <random>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The columns a row is like, as the table lists them.
std::vector<int> progressLike(const std::vector<double>& row)
{
    std::vector<int> out;
    for (std::size_t c = 0; c < row.size(); ++c)
        if (row[c] > 0) out.push_back(static_cast<int>(c));
    return out;
}

// A window that grows, loses its first words or has its last one replaced, over texts that
// repeat few or many words and rows that are like few or many columns: the alignment through
// the rows' like lists gives the whole alignment's hit row by row at every step, as the one
// that reads the rows does.
TEST(ReadAlongProgress, TheLikeListsGiveTheWholeAlignmentsHit)
{
    std::mt19937 random(4454);
    for (int round = 0; round < 120; ++round) {
        const int m = 1 + static_cast<int>(random() % 160);
        const int textWords = 2 + static_cast<int>(random() % (round % 3 == 0 ? 8 : 90));
        const int spokenWords = 2 + static_cast<int>(random() % 40);
        const unsigned dense = 3 + random() % 30;
        std::vector<int> columns(static_cast<std::size_t>(m));
        std::vector<bool> content(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            columns[static_cast<std::size_t>(i)] = static_cast<int>(random() % static_cast<unsigned>(textWords));
            content[static_cast<std::size_t>(i)] = random() % 2 != 0;
        }
        std::vector<std::vector<double>> rowOf(static_cast<std::size_t>(spokenWords));
        std::vector<std::vector<int>> likeOf;
        std::vector<std::string> wordOf;
        for (int w = 0; w < spokenWords; ++w) {
            auto& row = rowOf[static_cast<std::size_t>(w)];
            row.resize(static_cast<std::size_t>(random() % 8 == 0 ? textWords / 2 : textWords));
            for (auto& v : row) {
                const auto pick = random() % dense;
                v = pick == 0 ? 1.0 : pick == 1 ? 0.8 : 0.0;
            }
            likeOf.push_back(progressLike(row));
            wordOf.push_back("w" + std::to_string(w));
        }
        ReadAlongProgress withLikes;
        ReadAlongProgress withRows;
        std::vector<int> window;
        for (int step = 0; step < 80; ++step) {
            const auto change = random() % 12;
            if (change < 8 || window.empty()) {
                for (auto k = random() % 4; k-- > 0;) window.push_back(static_cast<int>(random() % spokenWords));
            } else if (change < 10) {
                window.erase(window.begin(), window.begin() + static_cast<long>(1 + random() % window.size()));
            } else if (change < 11) {
                window.back() = static_cast<int>(random() % spokenWords);
            }
            std::vector<std::vector<double>> rows;
            std::vector<const std::vector<double>*> rowPointers;
            std::vector<const std::vector<int>*> likePointers;
            std::vector<const std::string*> words;
            for (const int w : window) {
                const auto uw = static_cast<std::size_t>(w);
                rows.push_back(rowOf[uw]);
                rowPointers.push_back(&rowOf[uw]);
                likePointers.push_back(&likeOf[uw]);
                words.push_back(&wordOf[uw]);
            }
            const auto whole = ReadAlong::align(columns, content, rows);
            ASSERT_EQ(withLikes.align(columns, content, rowPointers, likePointers, words), whole)
                << round << " " << step;
            ASSERT_EQ(withRows.align(columns, content, rowPointers, words), whole) << round << " " << step;
        }
    }
}

// The same kept cells serve a text of the same length with other words only after they were
// made anew for those words.
TEST(ReadAlongProgress, AnotherTextOfTheSameLengthIsIndexedAnew)
{
    const std::vector<double> row{0, 1, 0};
    const std::vector<int> like{1};
    const std::string word = "gott";
    const std::vector<const std::vector<double>*> rows{&row, &row, &row};
    const std::vector<const std::vector<int>*> likes{&like, &like, &like};
    const std::vector<const std::string*> words{&word, &word, &word};
    const std::vector<bool> content{true, true, true};
    ReadAlongProgress progress;
    const auto first = progress.align({0, 2, 0}, content, rows, likes, words);
    EXPECT_FALSE(first);
    const auto second = progress.align({1, 1, 1}, content, {&row}, {&like}, {&word});
    ASSERT_TRUE(second);
    EXPECT_EQ(second, ReadAlong::align({1, 1, 1}, content, {row}));
}

TEST(ReadAlongProgress, TheTableListsTheColumnsARowIsLike)
{
    ReadAlong::Vocab vocab;
    ReadAlong::Table table;
    table.columnsFor({"gott", "welt", "gottes", "und"}, vocab);
    const auto& entry = table.entry("gotte");
    EXPECT_EQ(entry.values, table.row("gotte"));
    EXPECT_EQ(entry.like, progressLike(entry.values));
    EXPECT_EQ(entry.like, (std::vector<int>{0, 2}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
