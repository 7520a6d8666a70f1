/*
 * Turns numbers into words with ICU's rule-based formatter and reads single decimal digits; an ICU
 * failure comes back as nullopt, not as an exception.
 */
#include "core/text/SpellOut.hpp"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kelvane::text {

std::optional<std::string> spellOut(std::int64_t number, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(std::string(locale).c_str());
    icu::RuleBasedNumberFormat format(icu::URBNF_SPELLOUT, where, status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString out;
    format.format(static_cast<int64_t>(number), out, status);
    if (U_FAILURE(status) || out.isEmpty()) return std::nullopt;
    // German rules mark syllables with soft hyphens, which a voice would stumble over.
    out.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x00AD)), icu::UnicodeString());
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

std::optional<int> decimalDigit(char32_t c)
{
    // Numeric characters outside category Nd stop here: U+0663, the Arabic-Indic three, gives 3,
    // while "²" (category No) gives nullopt.
    if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    const int32_t v = u_charDigitValue(static_cast<UChar32>(c));
    if (v < 0 || v > 9) return std::nullopt;
    return v;
}

} // namespace kelvane::text
