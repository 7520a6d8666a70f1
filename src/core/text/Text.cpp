/*
 * Measures, cuts, converts and compares UTF-8 text in bytes, code points, UTF-16 units and
 * graphemes, and wraps ICU for case, normalization, sorting and German dates. The grapheme
 * functions build on forEachBoundary, which picks the cheapest way to find boundaries and reports
 * them to a callback. Text bound for ICU's case mapping, normalization or collation passes through
 * Valid first, and ICU errors become TextError through check, except in compareNatural, which
 * falls back to byte order. Break iterator and collators are kept per thread, so no locks are
 * needed.
 */
#include "core/text/Text.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace kelvane::text {

namespace {

bool isASCII(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// ICU takes lengths as int32_t. A bare cast could turn a larger size negative, and utext_openUTF8
// reads -1 as "zero-terminated".
int32_t icuLength(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw TextError("Text zu lang");
    return static_cast<int32_t>(text.size());
}

icu::StringPiece piece(std::string_view text) { return icu::StringPiece(text.data(), icuLength(text)); }

icu::UnicodeString toUnicode(std::string_view text) { return icu::UnicodeString::fromUTF8(piece(text)); }

std::string toUTF8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

void check(UErrorCode status, const char* what)
{
    // U_FAILURE lets ICU's warnings pass, such as the one for falling back to default locale data;
    // only real errors throw.
    if (U_FAILURE(status)) throw TextError(std::string(what) + ": " + u_errorName(status));
}

// The argument itself when it is well-formed, otherwise a repaired copy.
class Valid {
public:
    // Keeps a view of the caller's bytes, which must outlive this object; only ill-formed text
    // costs a copy.
    explicit Valid(std::string_view text) : original_(text), repaired_(!isValidUTF8(text))
    {
        if (repaired_) storage_ = toValidUTF8(text);
    }
    // Chosen on each call instead of stored: a stored view into storage_ could dangle once the
    // object is copied or moved.
    std::string_view view() const { return repaired_ ? std::string_view(storage_) : original_; }

private:
    std::string_view original_;
    bool repaired_;
    std::string storage_;
};

// One character break iterator per thread: creating one costs far more than using it.
icu::BreakIterator& characterBreaks()
{
    // If the creation throws, the variable stays uninitialised and the next call on this thread
    // tries again.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        check(status, "Zeichengrenzen");
        return it;
    }();
    return *iterator;
}

// True when no code point can join its neighbours into one grapheme, apart from CR LF:
// then every code point is a grapheme (precomposed German text, most Latin, Cyrillic,
// Arabic without marks, emoji without joiners or modifiers). Saves ICU's break iterator
// on the common path.
bool isSimpleClusterText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = decodeAt(text, i);
        i += d.length;
        // CR and LF pass here as well, so the caller has to join them itself.
        if (d.codePoint < 0x80) continue;
        // Combining marks, joiners, regional indicators and Hangul syllables have classes of their
        // own and end in the default branch: "e" + U+0301 sends the whole text to ICU, the
        // precomposed U+00E9 does not.
        switch (u_getIntPropertyValue(static_cast<UChar32>(d.codePoint), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL: continue;
        default: return false;
        }
    }
    return true;
}

// Calls `boundary(offset)` for every grapheme boundary after 0, ending with text.size().
template <class F> void forEachBoundary(std::string_view text, F boundary)
{
    // The callback returns true to go on and false to stop. An empty text has no boundary after 0,
    // so the callback is not called at all.
    if (text.empty()) return;
    if (isASCII(text)) {
        // In ASCII only CR LF forms a cluster of more than one character.
        for (std::size_t i = 1; i <= text.size(); ++i) {
            // Offset i lies between CR and LF, which is no boundary: "a\r\nb" reports 1, 3 and 4.
            if (i < text.size() && text[i - 1] == '\r' && text[i] == '\n') continue;
            if (!boundary(i)) return;
        }
        return;
    }
    if (isSimpleClusterText(text)) {
        for (std::size_t i = 0; i < text.size();) {
            Decoded d = decodeAt(text, i);
            i += d.length;
            if (d.codePoint == '\r' && i < text.size() && text[i] == '\n') continue;
            if (!boundary(i)) return;
        }
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), icuLength(text), &status);
    check(status, "Zeichengrenzen");
    icu::BreakIterator& it = characterBreaks();
    it.setText(&ut, status);
    // check throws, so the UText has to be closed before it; nothing else would release it.
    if (U_FAILURE(status)) {
        utext_close(&ut);
        check(status, "Zeichengrenzen");
    }
    it.first();
    // The callback runs while the thread's shared iterator is bound to this text. It must not walk
    // grapheme boundaries itself, or it could move the iterator under this loop.
    for (int32_t b = it.next(); b != icu::BreakIterator::DONE; b = it.next())
        if (!boundary(static_cast<std::size_t>(b))) break;
    // Leave the iterator pointing at nothing of ours.
    UText empty = UTEXT_INITIALIZER;
    // setText makes a shallow clone, so the thread's iterator would otherwise keep a pointer into
    // the caller's buffer after the return; the literal lives as long as the program.
    utext_openUTF8(&empty, "", 0, &status);
    it.setText(&empty, status);
    utext_close(&empty);
    utext_close(&ut);
}

const icu::Normalizer2& normalizer(bool composed)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns these shared instances; they must not be deleted, which is why a reference is
    // handed out.
    const icu::Normalizer2* n =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    check(status, "Normalisierung");
    return *n;
}

std::string normalize(std::string_view text, bool composed)
{
    // ASCII is the same in NFC and NFD, so neither direction needs ICU here.
    if (isASCII(text)) return std::string(text);
    Valid valid(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    normalizer(composed).normalizeUTF8(0, piece(valid.view()), sink, nullptr, status);
    check(status, "Normalisierung");
    return out;
}

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString& s)
{
    // Works only on decomposed text: a precomposed "ü" is a letter and would stay whole, so
    // callers run decomposed() first. Only category Mn is dropped; spacing marks remain.
    icu::UnicodeString out;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out;
}

// The forms of the Halfwidth and Fullwidth Forms block and the ideographic space, as their
// compatibility mappings; every other character stays as it is.
icu::UnicodeString withoutWidthForms(const icu::UnicodeString& s)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatible = icu::Normalizer2::getNFKCInstance(status);
    check(status, "Normalisierung");
    icu::UnicodeString out;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        // The limit to these ranges is what spares other compatibility characters: U+FF21 becomes
        // "A" and U+3000 a plain space, but "²" and the ligature "ﬁ" are left alone, which NFKC
        // over the whole text would change.
        if ((c >= 0xFF00 && c <= 0xFFEF) || c == 0x3000) {
            icu::UnicodeString mapped;
            if (compatible->getDecomposition(c, mapped))
                out.append(mapped);
            else
                out.append(c);
        } else {
            out.append(c);
        }
        i += U16_LENGTH(c);
    }
    return out;
}

icu::UnicodeString decomposed(const icu::UnicodeString& s)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer(false).normalize(s, status);
    check(status, "Normalisierung");
    return out;
}

} // namespace

// Bytes of multi-byte UTF-8 sequences are 0x80 or above and never fall into A to Z, so any UTF-8
// text may be passed; "ÄB" becomes "Äb".
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// UTF-8 code points.

std::optional<char32_t> firstCodePoint(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    return decodeAt(text, 0).codePoint;
}

std::optional<char32_t> lastCodePoint(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    return decodeBefore(text, text.size()).codePoint;
}

std::u32string toCodePoints(std::string_view text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = decodeAt(text, i);
        out += d.codePoint;
        i += d.length;
    }
    return out;
}

std::u16string toUTF16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = decodeAt(text, i);
        if (d.codePoint >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves: U+1F600 gives v = 0xF600, so
            // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            char32_t v = d.codePoint - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(d.codePoint);
        }
        i += d.length;
    }
    return out;
}

std::string fromUTF16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The reverse of toUTF16: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i then skips the low half, which would otherwise be read
            // again as a lone surrogate.
            appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUTF8(out, u); // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

// Lengths and offsets.

std::size_t codePointCount(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) i += decodeAt(text, i).length;
    return n;
}

std::size_t graphemeCount(std::string_view text)
{
    std::size_t n = 0;
    forEachBoundary(text, [&](std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::size_t utf16Length(std::string_view text) { return utf16OffsetOfByte(text, text.size()); }

std::vector<std::size_t> graphemeBoundaries(std::string_view text)
{
    // Starts with 0 because forEachBoundary leaves it out: n graphemes give n + 1 entries, and an
    // empty text gives just {0}.
    std::vector<std::size_t> out{0};
    forEachBoundary(text, [&](std::size_t b) {
        out.push_back(b);
        return true;
    });
    return out;
}

std::vector<std::string_view> graphemes(std::string_view text)
{
    // The pieces are views into `text`, not copies. They die with its buffer, and a piece's data
    // pointer minus that of `text` is its byte offset, which trimmingLeadingPunctuation uses.
    std::vector<std::string_view> out;
    std::size_t previous = 0;
    forEachBoundary(text, [&](std::size_t b) {
        out.push_back(text.substr(previous, b - previous));
        previous = b;
        return true;
    });
    return out;
}

namespace {

// Grapheme break property classes that never join a neighbour (CR LF aside).
bool neverJoins(char32_t c)
{
    // CR and LF count as not joining, so graphemeEnd must settle CR LF before it asks.
    if (c < 0x80) return true;
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_CR:
    case U_GCB_LF: return true;
    default: return false;
    }
}

} // namespace

// Looks only forward, so `begin` must itself be a grapheme boundary. Started on the second half of
// a flag, for instance, it would pair that half with the first half of the next flag.
std::size_t graphemeEnd(std::string_view text, std::size_t begin)
{
    Decoded first = decodeAt(text, begin);
    std::size_t next = begin + first.length;
    if (next >= text.size()) return text.size();
    if (first.codePoint == '\r') return text[next] == '\n' ? next + 1 : next;
    Decoded second = decodeAt(text, next);
    if (neverJoins(first.codePoint) && neverJoins(second.codePoint)) return next;
    // A break decision looks only backwards, so a boundary found before the end of a window
    // is a boundary of the whole text; the window keeps long pieces from being rescanned.
    for (std::size_t window = 64;; window *= 2) {
        std::size_t length = std::min(window, text.size() - begin);
        // Shortens the window until the byte after it starts a code point, so that no code point
        // is cut in half.
        while (begin + length < text.size() && (static_cast<unsigned char>(text[begin + length]) & 0xC0) == 0x80)
            --length;
        std::string_view part = text.substr(begin, length);
        std::size_t end = part.size();
        forEachBoundary(part, [&](std::size_t b) {
            end = b;
            return false;
        });
        // A boundary at the window's end may exist only because the window stops there, so it
        // counts only if the text stops there too. Take "a" with 40 two-byte combining marks, 81
        // bytes: the first window shrinks from 64 to 63 bytes and finds no inner boundary, the
        // second takes in all 81 and returns 81.
        if (end < part.size() || begin + part.size() == text.size()) return begin + end;
    }
}

std::size_t byteOffsetOfGrapheme(std::string_view text, std::size_t index)
{
    // Boundaries are reported only after 0, so index 0 needs its own answer. An index past the
    // last grapheme gives text.size().
    if (index == 0) return 0;
    std::size_t result = text.size();
    std::size_t seen = 0;
    forEachBoundary(text, [&](std::size_t b) {
        if (++seen < index) return true;
        result = b;
        return false;
    });
    return result;
}

std::size_t graphemeIndexOfByte(std::string_view text, std::size_t byteOffset)
{
    std::size_t n = 0;
    forEachBoundary(text, [&](std::size_t b) {
        // Counts the graphemes that end at or before the offset, so an offset inside a grapheme
        // gives that grapheme's index: in "e" + U+0301 + "x", bytes 0 to 2 give 0 and byte 3 gives
        // 1.
        if (b > byteOffset) return false;
        ++n;
        return true;
    });
    return n;
}

std::size_t utf16OffsetOfByte(std::string_view text, std::size_t byteOffset)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = decodeAt(text, i);
        // An offset inside a code point is rounded down to its start: in "aä", byte 2 gives 1, the
        // unit where "ä" begins.
        if (i + d.length > byteOffset) break;
        units += d.codePoint >= 0x10000 ? 2 : 1;
        i += d.length;
    }
    return units;
}

std::optional<std::size_t> byteOffsetOfUTF16(std::string_view text, std::size_t utf16Offset)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (units == utf16Offset) return i;
        // The offset was stepped over, so it points between the two halves of a surrogate pair.
        // For U+1F600 alone, 0 gives byte 0, 2 gives byte 4, and 1 gives nullopt, as does anything
        // past the end.
        if (units > utf16Offset) return std::nullopt;
        Decoded d = decodeAt(text, i);
        units += d.codePoint >= 0x10000 ? 2 : 1;
        i += d.length;
    }
    if (units == utf16Offset) return text.size();
    return std::nullopt;
}

std::string_view prefixGraphemes(std::string_view text, std::size_t count)
{
    // A grapheme is at least one code point of at least one byte: a text of no more bytes, or
    // no more code points, than the limit is whole, and only a long one is walked by ICU.
    if (text.size() <= count || codePointCount(text) <= count) return text;
    return text.substr(0, byteOffsetOfGrapheme(text, count));
}

// Code point classes.

bool isWhitespace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool isLineBreak(char32_t c) { return (c >= 10 && c <= 13) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Category Zs takes in the no-break space but no line breaks, so trimBlanks stops at a newline
// where trim goes on.
bool isBlank(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isPunctuation(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0; }

bool isSymbol(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0; }

bool isWordCharacter(char32_t c)
{
    // Of the numbers only decimal digits count here: "²" and the Roman numeral "Ⅷ" are no word
    // characters, though isAlphanumericScalar accepts both.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

// The Alphabetic property is wider than the letter categories used in isLetterOrMark; it also
// covers letter numbers such as "Ⅷ".
bool isLetter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

// Goes by numeric type rather than category, so "½" and the Han numeral "三" count as numbers too.
bool isNumber(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

bool isUppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

bool isLowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool isAlphanumericScalar(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetterOrMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0; }

// Case and normalization.

std::string lower(std::string_view text)
{
    if (isASCII(text)) return asciiLower(text);
    Valid valid(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, piece(valid.view()), sink, nullptr, status);
    check(status, "Kleinschreibung");
    return out;
}

std::string upper(std::string_view text)
{
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    Valid valid(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // The result can hold more characters than the input, since "ß" becomes "SS"; offsets into
    // `text` must not be used on it.
    icu::CaseMap::utf8ToUpper("", 0, piece(valid.view()), sink, nullptr, status);
    check(status, "Großschreibung");
    return out;
}

std::string foldCase(std::string_view text)
{
    if (isASCII(text)) return asciiLower(text);
    Valid valid(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // Meant for comparing, not for display: "Straße" and "STRASSE" both fold to "strasse", whereas
    // lower() keeps the "ß".
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, piece(valid.view()), sink, nullptr, status);
    check(status, "Faltung");
    return out;
}

std::string nfc(std::string_view text) { return normalize(text, true); }

std::string nfd(std::string_view text) { return normalize(text, false); }

bool isNFC(std::string_view text)
{
    if (isASCII(text)) return true;
    // Ill-formed text is reported as not normalized rather than repaired, unlike in nfc().
    if (!isValidUTF8(text)) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool result = normalizer(true).isNormalizedUTF8(piece(text), status);
    check(status, "Normalisierung");
    return result;
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b) return true;
    return nfc(a) == nfc(b);
}

// Trimming.

std::string_view trim(std::string_view text) { return trimIf(text, isWhitespace); }

std::string_view trimLeading(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        Decoded d = decodeAt(text, begin);
        if (!isWhitespace(d.codePoint)) break;
        begin += d.length;
    }
    return text.substr(begin);
}

std::string_view trimTrailing(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        Decoded d = decodeBefore(text, end);
        if (!isWhitespace(d.codePoint)) break;
        end -= d.length;
    }
    return text.substr(0, end);
}

std::string_view trimBlanks(std::string_view text) { return trimIf(text, isBlank); }

// Insensitive comparison.

std::string comparisonKey(std::string_view text, CompareOptions options)
{
    // ASCII has no width forms and no diacritics, so case is the only option that matters.
    if (isASCII(text)) return options.caseInsensitive ? asciiLower(text) : std::string(text);
    Valid valid(text);
    icu::UnicodeString s = toUnicode(valid.view());
    // Width comes before marks because a halfwidth form can map to a mark: U+FF9E becomes the
    // combining U+3099, which the next step must see to remove.
    if (options.widthInsensitive) s = withoutWidthForms(s);
    if (options.diacriticInsensitive) s = withoutNonspacingMarks(decomposed(s));
    if (options.caseInsensitive) {
        s.foldCase(U_FOLD_CASE_DEFAULT);
        // Folding can bring marks back (İ folds to i + U+0307).
        if (options.diacriticInsensitive) s = withoutNonspacingMarks(decomposed(s));
    }
    UErrorCode status = U_ZERO_ERROR;
    // Composing last gives equal texts equal bytes, however they were written and whichever steps
    // ran.
    icu::UnicodeString composed = normalizer(true).normalize(s, status);
    check(status, "Normalisierung");
    return toUTF8(composed);
}

bool equals(std::string_view a, std::string_view b, CompareOptions options)
{
    if (a == b) return true;
    return comparisonKey(a, options) == comparisonKey(b, options);
}

std::optional<Range> find(std::string_view haystack, std::string_view needle, CompareOptions options)
{
    std::string wanted = comparisonKey(needle, options);
    // A needle of nothing but marks has an empty key under diacritic-insensitivity. Searching for
    // it would match at offset 0, so it counts as not found.
    if (wanted.empty() || haystack.empty()) return std::nullopt;

    // The key of the haystack, built grapheme by grapheme, with the original offset of each
    // grapheme boundary, so that a match maps back to whole graphemes of the original.
    std::string key;
    // The two lists run in parallel: entry n holds the start of grapheme n in the key and in the
    // haystack. Folding "Straße" gives the key "strasse" with key boundaries 0, 1, 2, 3, 4, 6, 7.
    std::vector<std::size_t> keyBoundaries{0};
    std::vector<std::size_t> originalBoundaries{0};
    std::size_t previous = 0;
    forEachBoundary(haystack, [&](std::size_t b) {
        key += comparisonKey(haystack.substr(previous, b - previous), options);
        keyBoundaries.push_back(key.size());
        originalBoundaries.push_back(b);
        previous = b;
        return true;
    });

    const auto boundaryIndex = [&](std::size_t keyOffset) -> std::optional<std::size_t> {
        // The offsets never decrease, so a binary search works; among equal ones it finds the
        // first.
        auto it = std::lower_bound(keyBoundaries.begin(), keyBoundaries.end(), keyOffset);
        if (it == keyBoundaries.end() || *it != keyOffset) return std::nullopt;
        return static_cast<std::size_t>(it - keyBoundaries.begin());
    };
    for (std::size_t at = key.find(wanted); at != std::string::npos; at = key.find(wanted, at + 1)) {
        auto first = boundaryIndex(at);
        // The match begins inside the key of one grapheme. Ignoring case, "se" is found in
        // "strasse" at 5, in the middle of "ß", and is rejected, while "ss" at 4 to 6 gives the
        // bytes of the whole "ß".
        if (!first) continue;
        auto last = boundaryIndex(at + wanted.size());
        if (!last) continue;
        // Graphemes whose key is empty (a lone mark under diacritic-insensitivity) share one
        // key offset; the match starts after them and ends before them.
        std::size_t firstIndex = *first;
        while (firstIndex + 1 < keyBoundaries.size() && keyBoundaries[firstIndex + 1] == at) ++firstIndex;
        return Range{originalBoundaries[firstIndex], originalBoundaries[*last]};
    }
    return std::nullopt;
}

bool contains(std::string_view haystack, std::string_view needle, CompareOptions options)
{
    return find(haystack, needle, options).has_value();
}

int collate(std::string_view a, std::string_view b, CompareOptions options)
{
    thread_local std::array<std::unique_ptr<icu::Collator>, 4> collators;
    // Case-insensitivity adds 1 and diacritic-insensitivity adds 2, so both together use slot 3. A
    // slot is set up on its first use in a thread and reused afterwards.
    std::size_t index = (options.caseInsensitive ? 1 : 0) + (options.diacriticInsensitive ? 2 : 0);
    auto& collator = collators[index];
    if (!collator) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale("de"), status));
        check(status, "Sortierung");
        if (options.diacriticInsensitive) {
            // Primary strength ignores accents and case; the case level brings case back.
            collator->setStrength(icu::Collator::PRIMARY);
            if (!options.caseInsensitive) collator->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
        } else {
            // Secondary strength still tells "a" from "ä" but not "a" from "A"; tertiary tells
            // both apart.
            collator->setStrength(options.caseInsensitive ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
        }
        // Lets decomposed and precomposed spellings of a text compare as equal without normalizing
        // them first.
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        check(status, "Sortierung");
    }
    Valid va(a), vb(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(piece(va.view()), piece(vb.view()), status);
    check(status, "Sortierung");
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int compareNatural(std::string_view a, std::string_view b)
{
    // Tertiary strength: case is the last of the differences that count.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        // A failure leaves a null collator for the rest of the thread's life, so its later calls
        // go straight to the byte comparison instead of throwing.
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        // Compares runs of digits by their value, so "Lied 2" comes before "Lied 10".
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        c->setStrength(icu::Collator::TERTIARY);
        return U_SUCCESS(status) ? std::move(c) : std::unique_ptr<icu::Collator>();
    }();
    Valid va(a), vb(b);
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = collator->compareUTF8(piece(va.view()), piece(vb.view()), status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    // Without ICU's data a stable order still beats no order at all.
    const int r = va.view().compare(vb.view());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Dates.

std::string formatGermanDate(double epochSeconds, std::string_view pattern, std::string_view timeZone)
{
    if (!std::isfinite(epochSeconds)) throw TextError("Zeitpunkt ist keine endliche Zahl");
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(toUnicode(Valid(pattern).view()), icu::Locale("de", "DE"), status);
    check(status, "Datumsformat");
    // With an empty zone the formatter keeps the process's default time zone, so the result then
    // depends on the machine's settings.
    if (!timeZone.empty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(Valid(timeZone).view())));
        // For an unrecognised ID ICU returns its "unknown" zone, which behaves like GMT, rather
        // than null; without this comparison a misspelt name would silently give GMT times.
        if (!zone || *zone == icu::TimeZone::getUnknown())
            throw TextError("Unbekannte Zeitzone " + std::string(timeZone));
        // The formatter takes ownership and deletes the zone, hence release().
        format.adoptTimeZone(zone.release());
    }
    icu::UnicodeString out;
    // UDate counts milliseconds: 86400 s becomes 86400000, which is 2 January 1970 in UTC.
    format.format(static_cast<UDate>(epochSeconds * 1000.0), out);
    return toUTF8(out);
}

} // namespace kelvane::text
