#include "core/translation/TranslationExample.hpp"

#include <array>
#include <cstdio>

#include <openssl/rand.h>

#include "core/pipeline/Clock.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

constexpr std::size_t maxTranslationLength = 800;
constexpr std::size_t maxCodeLength = 12;

// Random (version 4) UUID in its upper-case 36-character form.
std::string newUuid()
{
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("Zufallszahlen nicht verfügbar");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string out;
    out.reserve(36);
    static constexpr char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0F]);
    }
    return out;
}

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
    v.id = id ? std::move(*id) : newUuid();
    auto source = json::optional<std::string>(j, "source");
    auto language = source ? SourceLanguage::fromRawValue(*source) : std::nullopt;
    v.source = language ? std::move(*language) : SourceLanguage::de();
    v.translations = json::valueOr<std::map<std::string, std::string>>(j, "translations", {});
    auto created = json::optional<double>(j, "created");
    v.created = created ? *created : WallClock().now();
}

} // namespace kelvane
