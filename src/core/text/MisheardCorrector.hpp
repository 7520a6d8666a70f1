#pragma once

// Rewrites the recognizer's habitual mishearings of glossary terms ("Jesus Kristus" ->
// "Jesus Christus") from the misheard forms of the glossary entries. All forms are found
// in one pass of one case-insensitive pattern; a form matches only as whole words, with
// any run of blanks, hyphens and en dashes between its words, and the longest phrase wins.
//
// A large glossary is not run through one pattern of thousands of alternatives: each sentence
// is matched against the pattern of only those forms whose first word occurs in it (same
// order, same result).
//
// Immutable after building; a changed glossary means a new corrector. Safe to use from
// several threads.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/GlossaryEntry.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Words.hpp"

namespace kelvane {

class MisheardCorrector {
public:
    struct Result {
        std::string text;
        int count = 0;
        // One line per replacement, in text order: phrase key, " → ", replacement.
        std::vector<std::string> forms;

        bool operator==(const Result&) const = default;
    };

    explicit MisheardCorrector(const std::vector<GlossaryEntry>& entries = {});

    bool isEmpty() const { return rules_.empty(); }
    // `context` (the previous sentence) only serves rules with context words: such a rule
    // applies when a word of the text or the context begins with one of them.
    Result correct(std::string_view text, std::string_view context = {}) const;

    // Lower case, split at white space, hyphens and en dashes, joined by single spaces (NFC).
    static std::string phraseKey(std::string_view text);

private:
    struct Rule {
        std::string replacement;
        std::vector<std::string> context; // lower case; empty: always
    };

    // The pattern for the given alternatives (indices into alternatives_, ascending).
    static std::string patternOf(const std::vector<std::string>& alternatives, const std::vector<std::size_t>* chosen);
    // The pattern to run over `t`: regex_ itself, or one of the forms that may occur in `t`.
    std::optional<text::Regex> patternFor(std::string_view t) const;

    std::optional<text::Regex> regex_;
    std::unordered_map<std::string, Rule, WordHash, std::equal_to<>> rules_;
    // Escaped alternatives, longest phrases first.
    std::vector<std::string> alternatives_;
    // Case-folded first run of letters and digits of a form → its alternatives.
    std::unordered_map<std::string, std::vector<std::size_t>, WordHash, std::equal_to<>> byFirstRun_;
    // Forms without letters or digits: candidates for every sentence.
    std::vector<std::size_t> withoutRun_;
};

} // namespace kelvane
