#include "core/ablauf/MitlesenFortlauf.hpp"

namespace kelvane {

std::optional<Mitlesen::Treffer> MitlesenFortlauf::align(const std::vector<int>& columns,
                                                         const std::vector<bool>& content,
                                                         const std::vector<const std::vector<double>*>& rows,
                                                         const std::vector<const std::string*>& words)
{
    const std::size_t m = columns.size();
    const std::size_t n = rows.size();
    bool kept = m_ == m && spoken_.size() <= n;
    for (std::size_t j = 0; kept && j < spoken_.size(); ++j) kept = spoken_[j] == *words[j];
    if (!kept) {
        spoken_.clear();
        m_ = m;
        column_.assign(m, Zelle{});
        columnEmpty_ = true;
        best_.reset();
    }
    // Column by column: cell (i, j) needs (i-1, j-1), (i-1, j) and (i, j-1), as row by row. The
    // hit is the cell of the highest score, of those the one ending at the latest spoken word,
    // of those the first row by row: the same cell whichever order the cells are made in.
    const auto better = [&](const Zelle& z, int i, int j) {
        const Zelle& b = *best_;
        if (z.score != b.score) return z.score > b.score;
        if (z.endW != b.endW) return z.endW > b.endW;
        return i < bestS_ || (i == bestS_ && j < bestW_);
    };
    for (std::size_t uj = spoken_.size(); uj < n; ++uj) {
        const auto j = static_cast<int>(uj);
        const std::vector<double>& row = *rows[uj];
        const auto similarity = [&](std::size_t i) {
            const auto c = static_cast<std::size_t>(columns[i]);
            return c < row.size() ? row[c] : 0.0;
        };
        spoken_.push_back(*words[uj]);
        if (columnEmpty_) {
            // Every cell of the last column is empty: a spoken word like no text word leaves
            // this one empty too.
            bool any = false;
            for (std::size_t i = 0; i < m && !any; ++i) {
                const double s = similarity(i);
                any = content[i] ? s > 0 : s == 1;
            }
            if (!any) continue;
        }
        bool empty = true;
        Zelle diagonal;
        Zelle upper;
        for (std::size_t ui = 0; ui < m; ++ui) {
            const auto i = static_cast<int>(ui);
            const bool c = content[ui];
            const Zelle leftCell = column_[ui];
            Zelle out;
            if (mitlesenSchritt(diagonal, upper, leftCell, similarity(ui), c, i, j, out)) {
                empty = false;
                if (!best_ || better(out, i, j)) {
                    best_ = out;
                    bestS_ = i;
                    bestW_ = j;
                }
            }
            diagonal = leftCell;
            upper = out;
            column_[ui] = out;
        }
        columnEmpty_ = empty;
    }
    if (!best_ || best_->endS < 0) return std::nullopt;
    return mitlesenTreffer(*best_, static_cast<int>(m), static_cast<int>(n));
}

} // namespace kelvane
