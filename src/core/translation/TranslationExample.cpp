#include "core/translation/TranslationExample.hpp"

#include <cstdio>

#include "core/pipeline/Clock.hpp"
#include "core/text/Text.hpp"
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

} // namespace

std::optional<TranslationExample> TranslationExample::sanitized() const
{
    std::string cleanText(text::prefixGraphemes(text::trim(text), maxTextLength));
    std::map<std::string, std::string> cleanTranslations;
    for (const auto& [code, translation] : translations) {
        std::string cleanCode = text::lower(text::trimBlanks(code));
        std::string cleanTranslation(text::prefixGraphemes(text::trim(translation), maxTranslationLength));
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

void to_json(Json& j, const TranslationExample& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "source", v.source);
    json::put(j, "text", v.text);
    json::put(j, "translations", v.translations);
    json::put(j, "created", v.created);
}

void from_json(const Json& j, TranslationExample& v)
{
    v.text = json::require<std::string>(j, "text");
    auto id = json::optional<std::string>(j, "id");
    v.id = id ? std::move(*id) : randomUUID();
    auto source = json::optional<std::string>(j, "source");
    auto language = source ? SourceLanguage::fromRawValue(*source) : std::nullopt;
    v.source = language ? std::move(*language) : SourceLanguage::de();
    v.translations = json::valueOr<std::map<std::string, std::string>>(j, "translations", {});
    auto created = json::optional<double>(j, "created");
    v.created = created ? *created : WallClock().now();
}

} // namespace kelvane
