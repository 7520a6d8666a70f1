#pragma once

// The one place that touches ICU for user text. Everything goes in and out as UTF-8.
//
// Units, since a "length" means different things to different callers:
//  - byte offsets: positions in the UTF-8 string, what std::string_view slicing wants.
//    Every offset this module returns lies on a code point boundary (and, where said, on a
//    grapheme boundary).
//  - graphemes: user-perceived characters (extended grapheme clusters, UAX #29): "ä" written
//    as a + U+0308 is one, a family emoji joined with ZWJ is one, CR LF is one.
//  - UTF-16 units: what JavaScript and the original platform's NSString count; a code point
//    above U+FFFF counts two.
//
// Ill-formed UTF-8 is read as U+FFFD for each maximal ill-formed subsequence, and every
// string this module returns is well-formed UTF-8.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/UTF8.hpp"

namespace kelvane::text {

// A pattern or time-zone name that ICU refuses.
class TextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 code points. The checks and the decoder (core/util/UTF8.hpp): isValidUTF8, toValidUTF8 (ill-formed
// sequences replaced by U+FFFD), Decoded, decodeAt, decodeBefore, appendUTF8.
using utf8::appendUTF8;
using utf8::decodeAt;
using utf8::decodeBefore;
using utf8::Decoded;
using utf8::isValidUTF8;
using utf8::toValidUTF8;

// The first code point, nullopt for an empty text. A grapheme is classified by its first
// code point (a letter with combining marks is a letter).
std::optional<char32_t> firstCodePoint(std::string_view text);
std::optional<char32_t> lastCodePoint(std::string_view text);

std::u32string toCodePoints(std::string_view text);
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view text);

// Lengths and offsets.

std::size_t codePointCount(std::string_view text);
std::size_t graphemeCount(std::string_view text);
std::size_t utf16Length(std::string_view text);

// Byte offsets of all grapheme boundaries, from 0 to text.size() (just {0} for "").
std::vector<std::size_t> graphemeBoundaries(std::string_view text);
// The graphemes themselves, as views into `text`.
std::vector<std::string_view> graphemes(std::string_view text);

// Byte offset where grapheme number `index` starts; text.size() when index >= count.
std::size_t byteOffsetOfGrapheme(std::string_view text, std::size_t index);
// Number of graphemes that lie wholly before `byteOffset`.
std::size_t graphemeIndexOfByte(std::string_view text, std::size_t byteOffset);
// UTF-16 units before `byteOffset` (an offset inside a code point counts that code point as
// not yet reached; beyond the end counts the whole text).
std::size_t utf16OffsetOfByte(std::string_view text, std::size_t byteOffset);
// Byte offset of the code point at UTF-16 offset `utf16Offset`; nullopt when the offset lies
// inside a surrogate pair or beyond the end (the end itself is valid).
std::optional<std::size_t> byteOffsetOfUTF16(std::string_view text, std::size_t utf16Offset);
// The first `count` graphemes (all of them when there are fewer).
std::string_view prefixGraphemes(std::string_view text, std::size_t count);
// Byte offset where the grapheme that starts at `begin` ends (begin < text.size()). Cheap
// where neither neighbour can join a cluster, so a scanner may call it once per character.
std::size_t graphemeEnd(std::string_view text, std::size_t begin);

// Code point classes (Unicode character properties)

bool isWhitespace(char32_t c);    // White_Space: blanks and line breaks
bool isLineBreak(char32_t c);     // LF, VT, FF, CR, NEL, U+2028, U+2029
bool isBlank(char32_t c);         // space separators (Zs) and tab: whitespace that breaks no line
bool isPunctuation(char32_t c);   // general category P*
bool isSymbol(char32_t c);        // general category S*
bool isWordCharacter(char32_t c); // general categories L*, M* and Nd
bool isLetter(char32_t c);        // Alphabetic
bool isNumber(char32_t c);        // any numeric type: digits, ², ½, Ⅻ
bool isUppercase(char32_t c);     // Uppercase
bool isLowercase(char32_t c);     // Lowercase
// The original platform's "alphanumerics" and "letters" sets, by general category.
bool isAlphanumericScalar(char32_t c); // L*, M* or N*
bool isLetterOrMark(char32_t c);       // L* or M*

// Case and normalization.

// Full, locale-independent mappings ("STRASSE" -> "strasse", "ß" -> "SS" upper).
std::string lower(std::string_view text);
std::string upper(std::string_view text);
// A-Z only: protocol words, header values and identifiers, never user text.
std::string asciiLower(std::string_view text);
// Full case folding for caseless matching ("Straße" -> "strasse").
std::string foldCase(std::string_view text);

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
bool isNFC(std::string_view text);
// Equal as user text: canonically equivalent ("ü" precomposed or decomposed).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Trimming (by code point; views into the argument)

std::string_view trim(std::string_view text); // whitespace and line breaks
std::string_view trimLeading(std::string_view text);
std::string_view trimTrailing(std::string_view text);
std::string_view trimBlanks(std::string_view text); // blanks only; a line break stays

template <class Predicate> std::string_view trimIf(std::string_view text, Predicate drop)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        Decoded d = decodeAt(text, begin);
        if (!drop(d.codePoint)) break;
        begin += d.length;
    }
    while (end > begin) {
        Decoded d = decodeBefore(text, end);
        if (!drop(d.codePoint)) break;
        end -= d.length;
    }
    return text.substr(begin, end - begin);
}

// Insensitive comparison.

// Which differences do not count. With neither flag, texts still compare as canonically
// equivalent. Case-insensitive uses full case folding (ß matches ss); diacritic-insensitive
// drops nonspacing marks after canonical decomposition (é matches e, but ø stays ø).
struct CompareOptions {
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
    // Full-width and half-width forms count as their normal letters ("Ｇｏｔｔ" matches "Gott",
    // "ｶ" matches "カ").
    bool widthInsensitive = false;

    static constexpr CompareOptions insensitive() { return {true, true}; }
};

// The text reduced to what `options` compares (NFC). Equal keys mean equal texts; worth
// keeping when one text is compared many times.
std::string comparisonKey(std::string_view text, CompareOptions options);
bool equals(std::string_view a, std::string_view b, CompareOptions options);

struct Range {
    std::size_t begin; // byte offsets into the searched text, on grapheme boundaries
    std::size_t end;
    bool operator==(const Range&) const = default;
};
// First occurrence of `needle` as a run of whole graphemes; an empty needle is never found.
std::optional<Range> find(std::string_view haystack, std::string_view needle, CompareOptions options);
bool contains(std::string_view haystack, std::string_view needle, CompareOptions options);

// German collation order (< 0, 0, > 0) for sorting names for display, with the same options.
int collate(std::string_view a, std::string_view b, CompareOptions options = {});
// The order in which a file manager lists names (< 0, 0, > 0): runs of digits by their value
// ("Kamera 9" before "Kamera 10"), letters regardless of case, which decides only where
// nothing else does. Root collation, so no language's own letter order applies.
int compareNatural(std::string_view a, std::string_view b);

// Dates.

// `epochSeconds` (seconds since 1970 UTC) with an ICU date pattern in German
// ("EEEE, d. MMMM yyyy" -> "Sonntag, 3. März 2024") in the IANA zone `timeZone`
// (empty: the machine's zone). An unknown zone throws TextError.
std::string formatGermanDate(double epochSeconds, std::string_view pattern, std::string_view timeZone = {});

} // namespace kelvane::text
