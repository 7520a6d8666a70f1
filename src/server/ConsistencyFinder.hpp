#pragma once

// Finds terms that the translator renders in more than one way ("mal so, mal so übersetzt"):
// per source and target language, the source terms that recur, the target words that belong
// to each by association (Dice coefficient over sentence pairs), and a finding when two or
// more clearly different renderings each carry a fair share of the term's sentences. Terms
// whose glossary entry settles the language (a translation for it, "bleibt englisch", the
// group "Namen") are never reported.
//
// Pure: computed from the values passed in; the constant tables are built once, thread-safely.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Sentence.hpp"
#include "core/text/GlossaryEntry.hpp"

namespace kelvane {

class ConsistencyFinder {
public:
    struct Rendering {
        std::string text;
        std::int64_t count = 0;
        std::string example;
        std::string exampleTranslation;
        bool operator==(const Rendering&) const = default;
    };

    struct Finding {
        std::string term;
        std::string stem;
        std::string language;
        std::int64_t count = 0;
        std::vector<Rendering> renderings;
        // The glossary entry with this stem that has no translation for `language`.
        std::optional<std::string> entry;
        bool operator==(const Finding&) const = default;
    };

    // A term is examined from this many sentence pairs on; a language pair from twice as many.
    std::int64_t minCount = 4;
    // Findings over all language pairs together.
    std::int64_t limit = 20;

    // `languages`: the target codes to examine, in order; none: every code the sentences have
    // a translation for, ascending. Sentences earlier in the list give the examples.
    std::vector<Finding> findings(const std::vector<Sentence>& sentences, const std::vector<GlossaryEntry>& glossary,
                                  const std::optional<std::vector<std::string>>& languages = std::nullopt) const;
    // One language pair; `sentences` are of source `source` already.
    std::vector<Finding> findings(const std::vector<const Sentence*>& sentences, const std::string& source,
                                  const std::string& target, const std::vector<GlossaryEntry>& glossary) const;

    static std::vector<std::string> words(std::string_view text);
    // `word` lower-cased already.
    static std::string sourceStem(std::string_view word, std::string_view language);
    static std::string targetForm(std::string_view word, std::string_view language);
    // Whether newcomer `x` is only a variant of kept rendering `k`.
    static bool similar(std::string_view x, std::string_view k);
};

} // namespace kelvane
