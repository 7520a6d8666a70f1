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
            const double s = similarity(ui);
            double weight = 0;
            bool match = false;
            if (s > 0 && c) {
                weight = 2 * s;
                match = true;
            } else if (s == 1 && !c) {
                weight = 0.8;
                match = true;
            }
            Zelle out;
            if (match || diagonal.matches != 0 || upper.matches != 0 || leftCell.matches != 0) {
                const bool fresh = match && diagonal.score <= 0;
                const double diagScore = match ? (fresh ? weight : diagonal.score + weight) : diagonal.score - 0.8;
                const double upScore = upper.score - 0.6;
                const double leftScore = leftCell.score - 0.6;
                int source = diagScore >= upScore ? 0 : 1;
                double chosenScore = source == 0 ? diagScore : upScore;
                if (leftScore > chosenScore) {
                    source = 2;
                    chosenScore = leftScore;
                }
                const int chosenMatches = source == 0 ? (match ? (fresh ? 1 : diagonal.matches + 1) : diagonal.matches)
                                          : source == 1 ? upper.matches
                                                        : leftCell.matches;
                if (chosenScore > 0 && chosenMatches != 0) {
                    if (source == 0) {
                        if (fresh) {
                            out.startS = i;
                            out.startW = j;
                            out.matches = 1;
                            out.contents = c ? 1 : 0;
                        } else {
                            out = diagonal;
                            if (match) {
                                out.matches += 1;
                                out.contents += c ? 1 : 0;
                            }
                        }
                        if (match) {
                            out.endS = i;
                            out.endW = j;
                        }
                    } else {
                        out = source == 1 ? upper : leftCell;
                    }
                    out.score = chosenScore;
                    empty = false;
                    if (!best_ || better(out, i, j)) {
                        best_ = out;
                        bestS_ = i;
                        bestW_ = j;
                    }
                }
            }
            diagonal = leftCell;
            upper = out;
            column_[ui] = out;
        }
        columnEmpty_ = empty;
    }
    if (!best_ || best_->endS < 0) return std::nullopt;
    Mitlesen::Treffer hit;
    hit.score = best_->score;
    hit.startS = best_->startS;
    hit.endS = best_->endS;
    hit.startW = best_->startW;
    hit.endW = best_->endW;
    hit.matches = best_->matches;
    hit.contents = best_->contents;
    hit.m = static_cast<int>(m);
    hit.n = static_cast<int>(n);
    return hit;
}

} // namespace kelvane
