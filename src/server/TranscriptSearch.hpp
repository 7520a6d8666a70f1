#pragma once

// Finds a text in the sentences of one session: in what was said and, as the filter admits,
// in the translations. Case, diacritics and character width do not count (German rules: "ß"
// matches "ss"), so "bruder" finds "Brüder" and "jesus" finds "Jesús". The query is literal
// text, never a pattern; pure functions, safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Sentence.hpp"
#include "server/format/LangFilter.hpp"

namespace kelvane::TranscriptSearch {

struct Hit {
    std::string session;
    std::int64_t seq = 0;
    // The source language code for a hit in the source text, else the translation's code.
    std::string lang;
    // The matched text as stored.
    std::string text;
    std::optional<double> start;
    bool operator==(const Hit&) const = default;
};

// The text with case, diacritics and width folded away; what the search compares.
std::string fold(std::string_view text);

// Hits in sentence order, at most one per sentence and at most `limit`.
std::vector<Hit> search(std::string_view query, const std::vector<Sentence>& sentences, const std::string& session,
                        const LangFilter& languages, std::int64_t limit);

} // namespace kelvane::TranscriptSearch
