#pragma once

// Whether a new translation starts by repeating the translation published just before it in
// the same language: live recognition sometimes commits a sentence whose start repeats the
// end of the previous one, and a translator that saw the previous sentence as context then
// repeats its translation. Works on words and clauses, independent of the language (Latin
// and Arabic clause marks). Pure functions, callable from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvane {

struct TranslationOverlap {
    struct Trimmed {
        std::string text; // the new translation without its repeated beginning
        bool operator==(const Trimmed&) const = default;
    };
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };
    // Nothing but a repetition: publish nothing.
    struct Duplicate {
        bool operator==(const Duplicate&) const = default;
    };
    using Result = std::variant<Trimmed, Unchanged, Duplicate>;

    static Result strip(std::string_view previous, std::string_view current,
                        const std::optional<std::string>& previousSource,
                        const std::optional<std::string>& currentSource);

    // Comparison forms of the words: lower case, ’ as ', punctuation and symbols trimmed off
    // both ends; words that leave nothing are dropped.
    static std::vector<std::string> wordKeys(std::string_view text);
    // The two source sentences say largely the same: then a repetition is the speaker's own
    // and stays.
    static bool sourcesSimilar(std::string_view first, std::string_view second);
};

} // namespace kelvane
