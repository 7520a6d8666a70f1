#pragma once

// One cell of the read-along's local alignment and the step that fills it, shared by the whole
// alignment and the one kept column by column while the spoken window grows.

#include "core/running_order/ReadAlong.hpp"

namespace kelvane {

// What a hit is made of; an empty cell is one with no match.
struct ReadAlongCell {
    double score = 0;
    int startS = 0;
    int startW = 0;
    int endS = -1;
    int endW = -1;
    int matches = 0;
    int contents = 0;
};

// Fills `out` (text word i, spoken word j) from its three neighbours, with `s` the two words'
// similarity and `content` whether the text word carries content. False when the cell is empty:
// then only its score and count are written, the other fields of an empty cell are never read.
inline bool readAlongStep(const ReadAlongCell& diagonal, const ReadAlongCell& upper, const ReadAlongCell& left,
                          double s, bool content, int i, int j, ReadAlongCell& out)
{
    double weight = 0;
    bool match = false;
    if (s > 0 && content) {
        weight = 2 * s;
        match = true;
    } else if (s == 1 && !content) {
        weight = 0.8;
        match = true;
    }
    out.score = 0;
    out.matches = 0;
    if (!match && diagonal.matches == 0 && upper.matches == 0 && left.matches == 0) return false;
    const bool fresh = match && diagonal.score <= 0;
    const double diagScore = match ? (fresh ? weight : diagonal.score + weight) : diagonal.score - 0.8;
    const double upScore = upper.score - 0.6;
    const double leftScore = left.score - 0.6;
    int source = diagScore >= upScore ? 0 : 1;
    double chosenScore = source == 0 ? diagScore : upScore;
    if (leftScore > chosenScore) {
        source = 2;
        chosenScore = leftScore;
    }
    const int chosenMatches = source == 0   ? (match ? (fresh ? 1 : diagonal.matches + 1) : diagonal.matches)
                              : source == 1 ? upper.matches
                                            : left.matches;
    if (chosenScore <= 0 || chosenMatches == 0) return false;
    if (source == 0) {
        if (fresh) {
            out = ReadAlongCell{};
            out.startS = i;
            out.startW = j;
            out.matches = 1;
            out.contents = content ? 1 : 0;
        } else {
            out = diagonal;
            if (match) {
                out.matches += 1;
                out.contents += content ? 1 : 0;
            }
        }
        if (match) {
            out.endS = i;
            out.endW = j;
        }
    } else {
        out = source == 1 ? upper : left;
    }
    out.score = chosenScore;
    return true;
}

inline ReadAlong::Match readAlongHit(const ReadAlongCell& best, int m, int n)
{
    ReadAlong::Match hit;
    hit.score = best.score;
    hit.startS = best.startS;
    hit.endS = best.endS;
    hit.startW = best.startW;
    hit.endW = best.endW;
    hit.matches = best.matches;
    hit.contents = best.contents;
    hit.m = m;
    hit.n = n;
    return hit;
}

} // namespace kelvane
