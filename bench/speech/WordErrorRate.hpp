#pragma once

// The one text normaliser of the speech benchmarks and the word error rate over it.
//
// Normalised text is a list of words: lower case (ASCII and the Latin letters beyond it:
// Ä -> ä, ß stays), every mark that is not a letter or a digit a word boundary (hyphens too:
// "ill-disposed" -> "ill disposed"), apostrophes dropped within a word ("don't" -> "dont").
// Numbers are written as words: a run of digits becomes its cardinal number in the language
// ("1250" -> "eintausendzweihundertfünfzig", "twelve hundred and fifty" stays as spoken), German
// thousands points joined first ("1.250" -> 1250), the point of an ordinal dropped ("24." ->
// "vierundzwanzig"), a German year from 1100 to 1999 as it is spoken ("1945" ->
// "neunzehnhundertfünfundvierzig"). A few abbreviations become the words they are read as
// (en: "mr" -> "mister", "mrs" -> "missus", "dr" -> "doctor"; de: "st" -> "sankt").

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::bench {

enum class SpeechLanguage { german, english };

std::vector<std::string> normalisedWords(std::string_view text, SpeechLanguage language);

struct WordErrors {
    std::size_t errors = 0; // substitutions, deletions and insertions
    std::size_t referenceWords = 0;
    double rate() const { return referenceWords == 0 ? 0 : double(errors) / double(referenceWords); }
};

// Word-level edit distance between the normalised reference and hypothesis.
WordErrors wordErrors(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis);

// The number as the normaliser writes it; exposed for the benchmark's own check.
std::string numberWords(unsigned long value, SpeechLanguage language);

} // namespace kelvane::bench
