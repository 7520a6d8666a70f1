#pragma once

// A recognizer that has lost its place says one phrase over and over ("and minds and minds and
// minds …", "die ich nicht, die ich nicht, …") until its token bound, and primed with that text
// the next decode goes on with it. These rules find such a loop in a text, cut the text where the
// loop begins, and tell how well a text compresses, so the live path never hands a loop on.
//
// Words are compared by their letters and digits in lower case: "Minds," == "minds". A phrase of
// n words counts as a loop when it is said again right after itself so often that speech would
// not: 4 times in all for one or two words ("Heilig, heilig, heilig" and "Kyrie eleison" thrice
// are liturgy), 3 times for three or four words, twice for five words or more.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane::repetition {

struct Loop {
    // The word at which the phrase first stands, counted from 0, and its length in words.
    std::size_t firstWord = 0;
    std::size_t phraseWords = 0;
    // How often it is said in a row there.
    std::size_t times = 0;
};

// How often a phrase of `words` words must come in a row to be a loop.
std::size_t loopTimes(std::size_t words);

// The first loop of the text, if any.
std::optional<Loop> findLoop(std::string_view text);

// The text up to the end of the loop's first phrase (the phrase said once stays), without a
// trailing comma; the text trimmed when it has no loop.
std::string cutAtLoop(std::string_view text);

// Whether the words of two texts are the same (letters and digits, lower case).
bool sameWords(std::string_view a, std::string_view b);

// The number of words of a text, as the rules count them.
std::size_t wordCount(std::string_view text);

// Bytes of the text over bytes of its zlib compression, as Whisper's own decoding rates a text
// (above 2.4 it is decoded again); 0 for an empty text.
double compressionRatio(std::string_view text);

// Whether some run of three words comes more than `most` times in the text, anywhere in it.
bool trigramRepeats(std::string_view text, std::size_t most = 4);

} // namespace kelvane::repetition
