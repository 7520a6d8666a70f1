#pragma once

// Finds Bible references in spoken or written German and English text ("Johannes 3,16",
// "1. Korinther 13, 4-7", "Römer 8 Vers 28", "Psalm 23"), with guards against book forms
// that are everyday words or given names and against clock times. Pure functions over
// patterns compiled once; callable from any thread. Numbers are ASCII digits only.

#include <string_view>
#include <vector>

#include "core/bible/BibleReference.hpp"

namespace kelvane {

class BibleReferenceParser {
public:
    BibleReferenceParser() = delete;

    // In text order; never fails.
    static std::vector<BibleReference> references(std::string_view text);
    // A file or presentation name: the extension goes, "_" separate, and "Johannes 3 16"
    // reads as "Johannes 3:16".
    static std::vector<BibleReference> referencesInFileName(std::string_view name);
    // Exactly one reference and nothing else but white space and punctuation.
    static bool isReferenceOnly(std::string_view text);
};

} // namespace kelvane
