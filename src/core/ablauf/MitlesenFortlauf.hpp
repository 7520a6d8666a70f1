#pragma once

// One text of the running order aligned against a window of spoken words that grows at its end,
// as it does from one partial text to the next: the cells of the last spoken word are kept, so
// a window that only gained words costs those words alone. The cells and the hit are those of
// Mitlesen::align. A plain value the cue planner keeps per text; nothing locks.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/ablauf/Mitlesen.hpp"
#include "core/ablauf/MitlesenZelle.hpp"

namespace kelvane {

class MitlesenFortlauf {
public:
    // The kept cells of all texts' alignments together, about 32 MB.
    static constexpr std::size_t maxCells = 1'000'000;

    // `columns` and `content` as in Mitlesen::align; `rows[j]` the table row of the window's
    // word `words[j]`. The kept cells are taken up where the words aligned so far are the start
    // of `words` and the text has as many words as before, else made anew.
    std::optional<Mitlesen::Treffer> align(const std::vector<int>& columns, const std::vector<bool>& content,
                                           const std::vector<const std::vector<double>*>& rows,
                                           const std::vector<const std::string*>& words);

    std::size_t cells() const { return column_.size(); }
    // The length of the text the cells are for.
    std::size_t textWords() const { return m_; }

private:
    using Zelle = MitlesenCell;

    std::vector<std::string> spoken_;
    std::size_t m_ = 0;
    std::vector<Zelle> column_;
    bool columnEmpty_ = true;
    std::optional<Zelle> best_;
    int bestS_ = 0;
    int bestW_ = 0;
};

} // namespace kelvane
