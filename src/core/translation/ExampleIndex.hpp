#pragma once

// Finds the approved example translations most similar to a sentence, so the translator sees
// a few of them as guidance. An immutable value built once per example list; safe to read
// from several threads.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/SourceLanguage.hpp"
#include "core/translation/TranslationExample.hpp"

namespace kelvane {

class ExampleIndex {
public:
    static constexpr int defaultLimit = 3;
    // Characters (graphemes) of the example texts of one lookup's result.
    static constexpr std::size_t maxCharacters = 900;

    struct Item {
        TranslationExample example;
        std::string phrase;          // normalized(example.text)
        std::set<std::string> words; // wordSet(example.text)
    };

    explicit ExampleIndex(const std::vector<TranslationExample>& examples = {});

    const std::vector<Item>& items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }

    // Best first, whole examples, at most `limit` and within maxCharacters (the first one
    // always fits): examples of the same source language with a non-empty translation into at
    // least one of `targets`, whose text occurs in the sentence as whole words or shares
    // enough word stems with it.
    std::vector<TranslationExample> relevant(std::string_view sentence, const SourceLanguage& source,
                                             const std::vector<std::string>& targets, int limit = defaultLimit) const;

    // Lower case, letters and numbers only, one blank between words; "-", "'" and "’" vanish
    // without separating ("E-Mail" -> "email"). NFC.
    static std::string normalized(std::string_view text);
    // Stems of the normalized words of three or more characters that are no stop words.
    static std::set<std::string> wordSet(std::string_view text);
    // The word without the first of "ens", "en", "es", "er", "e", "n", "s" that leaves more
    // than three characters.
    static std::string stem(std::string_view word);

private:
    std::vector<Item> items_;
};

} // namespace kelvane
