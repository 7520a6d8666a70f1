#pragma once

// Hesitation sounds and filler words of recognized speech. Pure functions over constant
// word sets (built once, thread-safe); callable from any thread.

#include <string>
#include <string_view>

#include "core/records/SourceLanguage.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

struct FillerWords {
    // Lower case, NFC.
    static const WordSet& hesitations();        // ähm, äh, hm, ...
    static const WordSet& englishHesitations(); // um, umm: hesitations only in English speech
    static const WordSet& discourseWords();     // okay, ja, exact, so, ...
    static const WordSet& answerWords();        // ja, yeah: alone they are an answer, not filler

    // Whether the text holds words and every one is a hesitation or a discourse word, except
    // that a lone answer word ("Ja.") is no filler.
    static bool isOnlyFiller(std::string_view text, const SourceLanguage& source);
    // The text without its hesitation sounds, with the punctuation they carried tidied up and
    // a sentence-initial capital handed on; white-space runs become single spaces. A text
    // without hesitations comes back unchanged.
    static std::string strippingHesitations(std::string_view text, const SourceLanguage& source);
};

} // namespace kelvane
