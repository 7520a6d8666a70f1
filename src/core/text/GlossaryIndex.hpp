#pragma once

// Finds the glossary entries that occur in a sentence, also inflected ("Gemeinden" finds
// "Gemeinde", "Jesu" finds "Jesus"), so that a translation prompt carries only those.
// Entries that are always in the prompt (`core`) are kept apart and never searched.
//
// Immutable after building except for maxHits; a changed glossary means a new index.
// A value, copied freely; safe to read from several threads.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/GlossaryEntry.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

class GlossaryIndex {
public:
    explicit GlossaryIndex(const std::vector<GlossaryEntry>& entries = {});

    bool isEmpty() const { return core_.empty() && others_.empty(); }
    // The entries for every prompt, in glossary order.
    const std::vector<GlossaryEntry>& core() const { return core_; }
    int maxHits() const { return maxHits_; }
    void setMaxHits(int hits) { maxHits_ = hits; }

    // The searched entries whose term occurs in `text`, in the order found (earlier positions
    // first), at most maxHits.
    std::vector<GlossaryEntry> matches(std::string_view text) const;

    // The variants of a term that are searched: "a / b" gives both; "Wort(e)" gives "Wort" and
    // "Worte"; a remark in parentheses after a blank is dropped.
    static std::vector<std::string> surfaceForms(std::string_view term);
    // The lower-cased runs of letters, marks and numbers of a text (NFC), in order.
    static std::vector<std::string> tokens(std::string_view text);

private:
    struct Token {
        std::string text;
        std::size_t characters; // graphemes; for text tokens counted when first needed
    };
    struct Key {
        std::vector<Token> tokens;
        std::size_t entry; // index into others_
    };

    static bool sameWordForm(Token& word, const Token& key);

    std::vector<GlossaryEntry> core_;
    std::vector<GlossaryEntry> others_;
    std::vector<Key> keys_;
    // The keys whose first token begins with the bucket text (its first three characters), in
    // the order they were made, split so that a text token is compared only with keys it can
    // match: a longer first token must share its first `prefixBytes` bytes with the text token.
    struct Bucket {
        std::vector<std::size_t> shortKeys;
        std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> longKeys;
    };
    static constexpr std::size_t prefixBytes = 5;
    std::unordered_map<std::string, Bucket, WordHash, std::equal_to<>> buckets_;
    int maxHits_ = 12;
};

} // namespace kelvane
