#pragma once

#include <string>

namespace kelvane {

// One translated text, as a translator's stream delivers it.
struct TranslationPiece {
    // Language code.
    std::string language;
    std::string text;

    bool operator==(const TranslationPiece&) const = default;
};

} // namespace kelvane
