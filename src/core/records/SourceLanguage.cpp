/*
 * Checks and normalizes language codes, takes them apart and names them in English through ICU.
 * Codes read from JSON pass through fromRawValue(), while a SourceLanguage built directly from a
 * string, as in de(), skips that check. basis() and englishName() work on rawValue as it stands
 * and fall back to it when they find nothing better.
 */
#include "core/records/SourceLanguage.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Plain ranges depend neither on the locale nor on the sign of char, unlike std::isalpha, which
// must not be given a negative char.
bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes of non-ASCII characters fail both tests, so counting bytes equals counting characters
// for every part that passes.
bool allOf(std::string_view part, bool (*test)(char))
{
    for (char c : part)
        if (!test(c)) return false;
    return true;
}

bool isASCIIAlnum(char c) { return isASCIILetter(c) || isASCIIDigit(c); }

} // namespace

std::optional<SourceLanguage> SourceLanguage::fromRawValue(std::string_view text)
{
    // Blanks only: a line break is kept and so makes the code invalid.
    std::string code(text::trimBlanks(text));
    // "de_CH" and "de-CH" thus give the same code.
    for (char& c : code)
        if (c == '_') c = '-';

    std::vector<std::string_view> parts;
    std::string_view rest(code);
    // Empty parts are skipped, so "-de--CH-" yields "de" and "CH". The parts are views into code,
    // which must not change while they are in use.
    while (!rest.empty()) {
        auto dash = rest.find('-');
        auto part = rest.substr(0, dash);
        if (!part.empty()) parts.push_back(part);
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    if (parts.empty()) return std::nullopt;

    const auto first = parts.front();
    // The language part needs two or three letters: "de" and "gsw" pass, "d" and "de1" do not.
    if (first.size() < 2 || first.size() > 3 || !allOf(first, isASCIILetter)) return std::nullopt;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (parts[i].size() < 2 || parts[i].size() > 8 || !allOf(parts[i], isASCIIAlnum)) return std::nullopt;

    std::string out;
    // Only the language part is lower-cased; later parts keep their case, so "DE-ch" becomes
    // "de-ch", not "de-CH".
    for (char c : first) out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        out.push_back('-');
        out.append(parts[i]);
    }
    return SourceLanguage{std::move(out)};
}

const SourceLanguage& SourceLanguage::de()
{
    static const SourceLanguage value{"de"};
    return value;
}

const SourceLanguage& SourceLanguage::en()
{
    static const SourceLanguage value{"en"};
    return value;
}

const std::vector<SourceLanguage>& SourceLanguage::allCases()
{
    // Calling de() and en() constructs them on demand, so no initialization order has to be kept;
    // the list holds copies.
    static const std::vector<SourceLanguage> cases{de(), en()};
    return cases;
}

// Gives the first non-empty part, "de" for "de-CH". Without one, as for "-", the raw value comes
// back unchanged.
std::string SourceLanguage::basis() const
{
    std::string_view rest(rawValue);
    while (!rest.empty()) {
        auto dash = rest.find('-');
        auto part = rest.substr(0, dash);
        if (!part.empty()) return std::string(part);
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    return rawValue;
}

// Compares the whole code: "de-CH" gives false although its basis is "de".
bool SourceLanguage::autoCapable() const { return rawValue == "de" || rawValue == "en"; }

std::string SourceLanguage::englishName() const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(rawValue, status);
    // An error status, a bogus locale and an empty language each lead back to the raw code.
    if (U_FAILURE(status) || locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return rawValue;
    icu::UnicodeString name;
    // The name includes the region if the code has one: "de-CH" gives "German (Switzerland)".
    locale.getDisplayName(icu::Locale::getEnglish(), name);
    if (name.isEmpty()) return rawValue;
    std::string out;
    name.toUTF8String(out);
    return out;
}

void to_json(JSON& j, const SourceLanguage& s) { j = s.rawValue; }

void from_json(const JSON& j, SourceLanguage& s)
{
    auto text = json::decode<std::string>(j);
    auto normalized = SourceLanguage::fromRawValue(text);
    // Throws before s is assigned, so a refused code leaves the old value in place.
    if (!normalized) throw DecodeError("", "Ungültige Quellsprache " + text);
    s = std::move(*normalized);
}

} // namespace kelvane
