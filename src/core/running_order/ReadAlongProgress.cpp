#include "core/running_order/ReadAlongProgress.hpp"

#include <algorithm>
#include <limits>

namespace kelvane {

std::optional<ReadAlong::Match> ReadAlongProgress::align(const std::vector<int>& columns,
                                                         const std::vector<bool>& content,
                                                         const std::vector<const std::vector<double>*>& rows,
                                                         const std::vector<const std::string*>& words)
{
    return alignWith(columns, content, rows, nullptr, words);
}

std::optional<ReadAlong::Match> ReadAlongProgress::align(const std::vector<int>& columns,
                                                         const std::vector<bool>& content,
                                                         const std::vector<const std::vector<double>*>& rows,
                                                         const std::vector<const std::vector<int>*>& like,
                                                         const std::vector<const std::string*>& words)
{
    return alignWith(columns, content, rows, &like, words);
}

std::optional<ReadAlong::Match> ReadAlongProgress::alignWith(const std::vector<int>& columns,
                                                             const std::vector<bool>& content,
                                                             const std::vector<const std::vector<double>*>& rows,
                                                             const std::vector<const std::vector<int>*>* like,
                                                             const std::vector<const std::string*>& words)
{
    const std::size_t m = columns.size();
    const std::size_t n = rows.size();
    bool kept = m_ == m && spoken_.size() <= n;
    for (std::size_t j = 0; kept && j < spoken_.size(); ++j) kept = spoken_[j] == *words[j];
    if (!kept) {
        spoken_.clear();
        m_ = m;
        column_.assign(m, Cell{});
        live_.clear();
        best_.reset();
    }
    if (indexed_ != columns) index(columns);
    for (std::size_t uj = spoken_.size(); uj < n; ++uj) {
        spoken_.push_back(*words[uj]);
        matchesOf(*rows[uj], like ? (*like)[uj] : nullptr, content);
        // Every cell of the last column is empty: a spoken word like no text word leaves this
        // one empty too.
        if (live_.empty() && matches_.empty()) continue;
        step(content, static_cast<int>(uj));
    }
    if (!best_ || best_->endS < 0) return std::nullopt;
    return readAlongHit(*best_, static_cast<int>(m), static_cast<int>(n));
}

void ReadAlongProgress::index(const std::vector<int>& columns)
{
    indexed_ = columns;
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) pairs.emplace_back(columns[i], static_cast<int>(i));
    std::sort(pairs.begin(), pairs.end());
    distinct_.clear();
    firstWord_.clear();
    wordsOf_.clear();
    for (const auto& [column, word] : pairs) {
        if (distinct_.empty() || distinct_.back() != column) {
            distinct_.push_back(column);
            firstWord_.push_back(wordsOf_.size());
        }
        wordsOf_.push_back(word);
    }
    firstWord_.push_back(wordsOf_.size());
}

// The text words the spoken word of `row` matches, ascending: a content word one it is like, any
// other word an equal one (readAlongStep's rule).
void ReadAlongProgress::matchesOf(const std::vector<double>& row, const std::vector<int>* like,
                                  const std::vector<bool>& content)
{
    matches_.clear();
    const auto take = [&](std::size_t d, double s) {
        for (std::size_t k = firstWord_[d]; k < firstWord_[d + 1]; ++k) {
            const int i = wordsOf_[k];
            if (content[static_cast<std::size_t>(i)] || s == 1) matches_.emplace_back(i, s);
        }
    };
    if (like) {
        // The fewer of the two lists is walked, the other searched.
        if (like->size() * 4 < distinct_.size()) {
            for (const int c : *like) {
                const auto at = std::lower_bound(distinct_.begin(), distinct_.end(), c);
                if (at == distinct_.end() || *at != c) continue;
                const auto uc = static_cast<std::size_t>(c);
                if (uc < row.size()) take(static_cast<std::size_t>(at - distinct_.begin()), row[uc]);
            }
        } else {
            std::size_t d = 0;
            for (const int c : *like) {
                while (d < distinct_.size() && distinct_[d] < c) ++d;
                if (d == distinct_.size()) break;
                const auto uc = static_cast<std::size_t>(c);
                if (distinct_[d] == c && uc < row.size()) take(d, row[uc]);
            }
        }
    } else {
        for (std::size_t d = 0; d < distinct_.size(); ++d) {
            const auto c = static_cast<std::size_t>(distinct_[d]);
            const double s = c < row.size() ? row[c] : 0.0;
            if (s > 0) take(d, s);
        }
    }
    std::sort(matches_.begin(), matches_.end());
}

// One spoken word's column. Cell (i, j) needs (i-1, j-1), (i-1, j) and (i, j-1), as row by row,
// and stays empty unless one of them holds a match or its own words match: so only the rows of
// the non-empty cells of the last column, the rows just below them, the rows of this word's
// matches and the rows below a cell just filled are made. The hit is the cell of the highest
// score, of those the one ending at the latest spoken word, of those the first row by row: the
// same cell whichever order the cells are made in.
void ReadAlongProgress::step(const std::vector<bool>& content, int j)
{
    const auto better = [&](const Cell& z, int i) {
        const Cell& b = *best_;
        if (z.score != b.score) return z.score > b.score;
        if (z.endW != b.endW) return z.endW > b.endW;
        return i < bestS_ || (i == bestS_ && j < bestW_);
    };
    const int m = static_cast<int>(m_);
    constexpr int none = std::numeric_limits<int>::max();
    std::size_t a = 0;
    std::size_t b = 0;
    // The next row after `after` that may be non-empty by the last column or a match.
    const auto candidate = [&](int after) {
        while (a < live_.size() && live_[a] + 1 <= after) ++a;
        int next = none;
        if (a < live_.size()) next = live_[a] > after ? live_[a] : live_[a] + 1;
        while (b < matches_.size() && matches_[b].first <= after) ++b;
        if (b < matches_.size()) next = std::min(next, matches_[b].first);
        return next;
    };
    nextLive_.clear();
    // The last column's cell of the row made before, as it was before it was overwritten.
    Cell before;
    int made = -2;
    const Cell empty;
    for (int i = candidate(-1); i < m;) {
        const auto ui = static_cast<std::size_t>(i);
        const bool follows = made == i - 1;
        // A row above that was not made keeps the last column's cell, and its cell of this
        // column is empty.
        const Cell& diagonal = follows ? before : (i > 0 ? column_[ui - 1] : empty);
        const Cell& upper = follows ? column_[ui - 1] : empty;
        const Cell leftCell = column_[ui];
        while (b < matches_.size() && matches_[b].first < i) ++b;
        // A similarity that makes no match weighs nothing either (readAlongStep), so the rows
        // without a match are made with none.
        const double s = b < matches_.size() && matches_[b].first == i ? matches_[b].second : 0.0;
        Cell out;
        const bool filled = readAlongStep(diagonal, upper, leftCell, s, content[ui], i, j, out);
        before = leftCell;
        column_[ui] = out;
        made = i;
        if (filled) {
            nextLive_.push_back(i);
            if (!best_ || better(out, i)) {
                best_ = out;
                bestS_ = i;
                bestW_ = j;
            }
            ++i;
        } else {
            i = candidate(i);
        }
    }
    live_.swap(nextLive_);
}

} // namespace kelvane
