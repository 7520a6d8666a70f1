#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/SentenceTimestamps.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One committed sentence of the sermon with its translations and stage times. The live session
// creates it and updates it in place; everyone else only reads it.
struct Sentence {
    // Number within the session and the sentence's identity; not changed after creation.
    std::int64_t seq = 0;
    SourceLanguage source;
    std::string text;
    // Translation per target language code.
    std::map<std::string, std::string> translations;
    // The translation of this sentence failed.
    bool failed = false;
    // A Bible quotation.
    bool isQuote = false;
    std::optional<std::string> quoteReference;
    // Seconds on the recognizer's time axis.
    std::optional<double> start;
    std::optional<double> end;
    SentenceTimestamps timestamps;

    Sentence() = default;
    Sentence(std::int64_t seq, SourceLanguage source, std::string text, std::optional<double> start = std::nullopt,
             std::optional<double> end = std::nullopt);

    std::int64_t id() const { return seq; }

    // The source text for the exact source code, else the stored translation, else nothing.
    std::optional<std::string> textFor(std::string_view code) const;

    bool operator==(const Sentence&) const = default;
};

void to_json(JSON& j, const Sentence& v);
void from_json(const JSON& j, Sentence& v);

} // namespace kelvane
