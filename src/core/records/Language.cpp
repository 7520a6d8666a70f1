/*
 * Holds the built-in language table, finds languages by code, checks codes for use as folder
 * names, and supplies JSON conversion and hashing. defaults hands out one shared constant table,
 * so a caller who wants to change it works on a copy; byCode searches whatever list it is given.
 * The hash covers the same members as the defaulted operator==, and the two have to stay in step.
 */
#include "core/records/Language.hpp"

#include <algorithm>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The shifted seed makes the result depend on the order of the calls, so equal values in swapped
// members do not simply cancel out.
void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Rows fill the members in declaration order; rtl and offered are both bool, so swapping
// them in the struct would compile and silently change every row.
const std::vector<Language>& Language::defaults()
{
    // Persian ends in U+06CC (Farsi yeh); the German native name has U+00B7 between single spaces.
    static const std::vector<Language> table{
        {"en", "English", "English", false, true, std::nullopt},
        {"fa", "\u0641\u0627\u0631\u0633\u06CC", "Persian (Farsi)", true, true, std::nullopt},
        {"uk", "Українська", "Ukrainian", false, true, std::nullopt},
        {"ru", "Русский", "Russian", false, true, std::nullopt},
        {"ar", "العربية", "Arabic", true, true, std::nullopt},
        {"tr", "Türkçe", "Turkish", false, true, std::nullopt},
        {"es", "Español", "Spanish", false, true, std::nullopt},
        {"fr", "Français", "French", false, true, std::nullopt},
        {"pl", "Polski", "Polish", false, true, std::nullopt},
        {"te", "తెలుగు", "Telugu", false, true, std::nullopt},
        {"de", "Deutsch \u00B7 Untertitel", "German", false, true, std::nullopt},
    };
    return table;
}

std::optional<Language> Language::byCode(std::string_view code, const std::vector<Language>& languages)
{
    // The first match wins if a code occurs twice. The result is a copy, so it outlives the list
    // and changing it does not touch the list.
    for (const auto& language : languages)
        if (language.code == code) return language;
    return std::nullopt;
}

std::string Language::alwaysRunning(const SourceLanguage& source) { return source.rawValue == "en" ? "de" : "en"; }

bool Language::isSafeCode(std::string_view code)
{
    // The empty code has to be refused here, because all_of is true for an empty range.
    if (code.empty() || code.size() > 35) return false;
    // The ranges are spelled out so that the locale has no say. Dots and slashes fail, so a code
    // cannot be ".." or contain a path separator.
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

namespace {

constexpr auto languageFields = std::tuple{
    json::field("code", &Language::code),
    json::field("nativeName", &Language::nativeName),
    json::field("englishName", &Language::englishName),
    json::field("rtl", &Language::rtl),
    json::field("offered", &Language::offered),
    // A chosen voice with an empty identifier is still a choice and is kept as "".
    json::field("voiceIdentifier", &Language::voiceIdentifier),
};

} // namespace

void to_json(JSON& j, const Language& v) { json::putFields(j, v, languageFields); }
void from_json(const JSON& j, Language& v) { v = json::readFields(j, languageFields); }

} // namespace kelvane

std::size_t std::hash<kelvane::Language>::operator()(const kelvane::Language& l) const noexcept
{
    std::size_t seed = 0;
    std::hash<std::string> text;
    kelvane::combine(seed, text(l.code));
    kelvane::combine(seed, text(l.nativeName));
    kelvane::combine(seed, text(l.englishName));
    kelvane::combine(seed, std::hash<bool>{}(l.rtl));
    kelvane::combine(seed, std::hash<bool>{}(l.offered));
    // Presence is hashed on its own, so that no voice and a voice with an empty identifier, which
    // compare as different, also feed the hash differently.
    kelvane::combine(seed, std::hash<bool>{}(l.voiceIdentifier.has_value()));
    if (l.voiceIdentifier) kelvane::combine(seed, text(*l.voiceIdentifier));
    return seed;
}
