#pragma once

// One text of the running order aligned against a window of spoken words that grows at its end,
// as it does from one partial text to the next: the cells of the last spoken word are kept, so
// a window that only gained words costs those words alone. The cells and the hit are those of
// ReadAlong::align. Only the cells that can hold a match are made: those beside a non-empty
// cell of the last spoken word and those where a text word matches the new one, found through
// the columns that word is like, so a whole alignment of a long text costs about as many
// steps as it has matches and their surroundings, not text words times spoken words. A plain
// value the cue planner keeps per text; nothing locks.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/running_order/ReadAlong.hpp"
#include "core/running_order/ReadAlongCell.hpp"

namespace kelvane {

class ReadAlongProgress {
public:
    // The kept cells of all texts' alignments together, about 32 MB.
    static constexpr std::size_t maxCells = 1'000'000;

    // `columns` and `content` as in ReadAlong::align; `rows[j]` the table row of the window's
    // word `words[j]`. The kept cells are taken up where the words aligned so far are the start
    // of `words` and the text has as many words as before, else made anew.
    std::optional<ReadAlong::Match> align(const std::vector<int>& columns, const std::vector<bool>& content,
                                          const std::vector<const std::vector<double>*>& rows,
                                          const std::vector<const std::string*>& words);
    // The same with `like[j]` the columns, in ascending order, whose similarity in `rows[j]` is
    // above 0 (ReadAlong::Table::Row).
    std::optional<ReadAlong::Match> align(const std::vector<int>& columns, const std::vector<bool>& content,
                                          const std::vector<const std::vector<double>*>& rows,
                                          const std::vector<const std::vector<int>*>& like,
                                          const std::vector<const std::string*>& words);

    std::size_t cells() const { return column_.size(); }
    // The length of the text the cells are for.
    std::size_t textWords() const { return m_; }

private:
    using Cell = ReadAlongCell;

    std::optional<ReadAlong::Match> alignWith(const std::vector<int>& columns, const std::vector<bool>& content,
                                              const std::vector<const std::vector<double>*>& rows,
                                              const std::vector<const std::vector<int>*>* like,
                                              const std::vector<const std::string*>& words);
    void index(const std::vector<int>& columns);
    void matchesOf(const std::vector<double>& row, const std::vector<int>* like, const std::vector<bool>& content);
    void step(const std::vector<bool>& content, int j);

    std::vector<std::string> spoken_;
    std::size_t m_ = 0;
    // The cells of the last spoken word; all empty but those listed in `live_`, ascending.
    std::vector<Cell> column_;
    std::vector<int> live_;
    std::optional<Cell> best_;
    int bestS_ = 0;
    int bestW_ = 0;

    // The text's columns once each, ascending, with the text words of each.
    std::vector<int> indexed_;
    std::vector<int> distinct_;
    std::vector<std::size_t> firstWord_;
    std::vector<int> wordsOf_;

    // Scratch of one step, kept for its capacity: the rows this spoken word matches, ascending,
    // with their similarity.
    std::vector<std::pair<int, double>> matches_;
    std::vector<int> nextLive_;
};

} // namespace kelvane
