#pragma once

// The edit distance (Levenshtein: each insertion, deletion and substitution counts one) between
// two sequences whose elements compare with ==: the letters of two words, the graphemes of two
// terms, the words of two sentences. Two rows' worth of memory, of the second's length.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace kelvane::text {

template <class A, class B> std::size_t editDistance(const A& a, const B& b)
{
    const std::size_t columns = std::size(b);
    std::vector<std::size_t> row(columns + 1);
    for (std::size_t j = 0; j <= columns; ++j) row[j] = j;
    std::size_t i = 0;
    for (const auto& x : a) {
        std::size_t diagonal = row[0];
        row[0] = ++i;
        auto y = std::begin(b);
        for (std::size_t j = 1; j <= columns; ++j, ++y) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x == *y ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[columns];
}

} // namespace kelvane::text
