#pragma once

// Word and sentence-end helpers shared by the sentence segmenters and the translator.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kelvane {

// Lets the word sets be asked with a string_view without building a string.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

// The words of a text: maximal runs of graphemes that are neither whitespace nor a line
// separator. Leading, trailing and repeated blanks yield no empty words.
std::vector<std::string> splitWords(std::string_view text);
// The pieces of `text` between ASCII spaces, without empty ones: for text already folded to
// single spaces, where splitWords' grapheme walk is not needed.
std::vector<std::string> splitOnSpaces(std::string_view text);
// splitWords(text) joined by single spaces.
std::string normalizedWords(std::string_view text);
// Number of words of splitWords(text), without building them.
std::size_t wordCount(std::string_view text);

// Maximal runs of letters (graphemes whose first code point is alphabetic) and apostrophes
// (U+0027, U+2019); everything else separates and is dropped. "Jesus-Christus" gives two.
std::vector<std::string> letterWords(std::string_view text);

// Byte offset just after the first sentence end of `text` (the end mark and the closing
// quotes or brackets behind it), or nullopt. A full stop after a German abbreviation, an
// ordinal ("3. Advent") or a counted Bible book ("1. Kor. 13") ends no sentence.
std::optional<std::size_t> findSentenceEnd(std::string_view text);

// The word lists, in lower case and NFC; look words up with sentenceWordKey(word).
// Built once, immutable, readable from any thread.
const WordSet& sentenceAbbreviations();              // z.b, d.h, bzw, ... : a full stop after them ends nothing
const WordSet& numberAbbreviations();                // tim, phil: only before a number
const WordSet& ordinalFollowers();                   // januar ... dezember, sonntag, advent, kapitel, ...
const std::vector<std::string>& numberedBookNames(); // korinther, mose, ... in this order
const WordSet& clauseStarters();                     // 27 conjunctions: preferred cut points at the word limit
const WordSet& extendedClauseStarters();             // the clause starters plus pronouns, question words, English

// A word as the lists hold it: lower case, NFC.
std::string sentenceWordKey(std::string_view word);

} // namespace kelvane
