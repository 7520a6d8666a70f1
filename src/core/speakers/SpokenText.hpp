#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// Bible references written for reading ("Joh 3,16", "Romans 8:28-30") spoken out in words of
// the target language, so a voice does not read them as a time or a decimal number.
namespace SpokenText {

struct Words {
    std::string chapter;
    std::string verse;
    std::string verses;
    std::string to;
    std::string comma;
};

// The text with its references spoken out; unchanged for a language without words.
std::string forSpeech(std::string_view text, std::string_view language);

} // namespace SpokenText

} // namespace kelvane
