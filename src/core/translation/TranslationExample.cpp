#include "core/translation/TranslationExample.hpp"

#include <cstdio>

#include "core/records/Clock.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

namespace {

constexpr std::size_t maxTranslationLength = 800;
constexpr std::size_t maxCodeLength = 12;

std::map<std::string, std::string> normalizedMap(const std::map<std::string, std::string>& m)
{
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : m) out.insert_or_assign(text::nfc(key), text::nfc(value));
    return out;
}

// The stored form: what an older or hand-written file may leave out is optional here and gets
// its default when read.
struct StoredExample {
    std::optional<std::string> id;
    std::optional<std::string> source;
    std::string text;
    std::map<std::string, std::string> translations;
    std::optional<double> created;
};

constexpr auto storedExampleFields = std::make_tuple(
    json::field("text", &StoredExample::text), json::field("id", &StoredExample::id),
    json::field("source", &StoredExample::source), json::fieldOr("translations", &StoredExample::translations),
    json::field("created", &StoredExample::created));

} // namespace

std::optional<TranslationExample> TranslationExample::sanitized() const
{
    // Trimmed again after the cut, which may end on a blank: a second pass (every save cleans
    // the data again) must change nothing.
    std::string cleanText(text::trim(text::prefixGraphemes(text::trim(text), maxTextLength)));
    std::map<std::string, std::string> cleanTranslations;
    for (const auto& [code, translation] : translations) {
        std::string cleanCode = text::lower(text::trimBlanks(code));
        std::string cleanTranslation(text::trim(text::prefixGraphemes(text::trim(translation), maxTranslationLength)));
        if (cleanCode.empty() || text::graphemeCount(cleanCode) > maxCodeLength || cleanCode == source.rawValue ||
            cleanTranslation.empty())
            continue;
        cleanTranslations.insert_or_assign(std::move(cleanCode), std::move(cleanTranslation));
    }
    if (cleanText.empty() || cleanTranslations.empty()) return std::nullopt;
    TranslationExample out = *this;
    out.text = std::move(cleanText);
    out.translations = std::move(cleanTranslations);
    return out;
}

bool TranslationExample::operator==(const TranslationExample& other) const
{
    return source == other.source && created == other.created && text::canonicallyEqual(id, other.id) &&
           text::canonicallyEqual(text, other.text) && normalizedMap(translations) == normalizedMap(other.translations);
}

void to_json(JSON& j, const TranslationExample& v)
{
    json::putFields(j, StoredExample{v.id, v.source.rawValue, v.text, v.translations, v.created}, storedExampleFields);
}

void from_json(const JSON& j, TranslationExample& v)
{
    auto stored = json::readFields(j, storedExampleFields);
    auto language = stored.source ? SourceLanguage::fromRawValue(*stored.source) : std::nullopt;
    v.id = stored.id ? std::move(*stored.id) : randomUUID();
    v.source = language ? std::move(*language) : SourceLanguage::de();
    v.text = std::move(stored.text);
    v.translations = std::move(stored.translations);
    v.created = stored.created ? *stored.created : WallClock().now();
}

} // namespace kelvane
