#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "core/records/SourceLanguage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A source sentence with translations the operator confirmed as good; the translator gets the
// most similar ones as guidance. Texts compare as user text (canonically equivalent forms of
// "ü" are equal), also as map keys.
struct TranslationExample {
    // Characters (graphemes) of `text` kept by sanitized().
    static constexpr std::size_t maxTextLength = 400;
    // Examples kept in the training file.
    static constexpr std::size_t maxCount = 500;

    std::string id;
    SourceLanguage source;
    std::string text;
    // Approved translation per target language code.
    std::map<std::string, std::string> translations;
    // Seconds since 1970.
    double created = 0;

    // The example with its texts trimmed and bounded and unusable translations dropped;
    // nothing when no text or no translation is left.
    std::optional<TranslationExample> sanitized() const;

    bool operator==(const TranslationExample& other) const;
};

void to_json(JSON& j, const TranslationExample& v);
// Only "text" is required. A missing id gets a new UUID, a missing or unusable source "de",
// a missing "created" the current time.
void from_json(const JSON& j, TranslationExample& v);

} // namespace kelvane
