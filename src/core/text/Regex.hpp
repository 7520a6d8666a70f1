#pragma once

// A compiled ICU regular expression over UTF-8 text: the pattern syntax of the original
// platform (NSRegularExpression is ICU), so the patterns our texts and settings carry mean
// the same here. `\w`, `\b`, case-insensitivity and classes like `\p{L}` are Unicode-aware.
//
// Positions are byte offsets into the UTF-8 text given (see Text.hpp); ill-formed bytes
// match as U+FFFD. A Regex is cheap to copy (the compiled pattern is shared, immutable) and
// may be used from several threads at once.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "core/text/Text.hpp"

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace kelvane::text {

struct RegexOptions {
    bool caseInsensitive = false;
    bool multiline = false;            // ^ and $ match at line breaks
    bool dotMatchesLineBreaks = false; // . matches a line break too
};

class Regex {
public:
    using Options = RegexOptions;

    struct Match {
        // [0] is the whole match, [i] capture group i (nullopt when it took no part).
        std::vector<std::optional<Range>> groups;

        Range range() const { return *groups[0]; }
        // The text of group i within the searched text; nullopt when it took no part.
        std::optional<std::string_view> group(std::string_view searched, std::size_t i = 0) const;
    };

    // Throws TextError naming the pattern and ICU's complaint.
    explicit Regex(std::string_view pattern, Options options = {});

    // First match starting at or after byte offset `from`.
    std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
    std::vector<Match> findAll(std::string_view text) const;
    bool contains(std::string_view text) const;
    // The whole text matches.
    bool matchesWhole(std::string_view text) const;

    // Replaces every match by `replacement`, where $n inserts group n and a backslash makes
    // the next character literal. A reference to a missing group throws TextError.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    // Replaces every match by what `replacer` makes of it (no template expansion).
    std::string replaceAll(std::string_view text,
                           const std::function<std::string(const Match&, std::string_view text)>& replacer) const;

    std::size_t groupCount() const;
    const std::string& pattern() const { return pattern_; }

    // A pattern that matches `literal` exactly (for building patterns from user words).
    static std::string escape(std::string_view literal);

private:
    std::string pattern_;
    std::shared_ptr<const icu::RegexPattern> compiled_;
};

} // namespace kelvane::text
