/*
 * Decodes and encodes UTF-8 by hand, with decodeAt as the one place that knows which byte
 * sequences are well-formed. Validation, repair and backward decoding all call it and step by the
 * length it reports, which is at least 1 even for bad input, so their loops always advance.
 */
#include "core/util/UTF8.hpp"

namespace kelvane::utf8 {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

} // namespace

Decoded decodeAt(std::string_view text, std::size_t offset)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(offset);
    if (b0 < 0x80) return {b0, 1};
    std::size_t trails;
    unsigned char lo = 0x80, hi = 0xBF; // range of the first trail byte
    char32_t cp;
    if (inRange(b0, 0xC2, 0xDF)) {
        trails = 1;
        cp = b0 & 0x1F;
    } else if (inRange(b0, 0xE0, 0xEF)) {
        trails = 2;
        cp = b0 & 0x0F;
        // The narrowed first trail byte rejects overlong forms: E0 9F BF would spell U+07FF, which
        // fits in two bytes. F0 below 0x90 is the same case for four.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (inRange(b0, 0xF0, 0xF4)) {
        trails = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        // A stray trail byte, C0, C1 or F5 and above can start no sequence and is consumed alone.
        return {replacementCharacter, 1};
    }
    std::size_t i = offset + 1;
    for (std::size_t k = 0; k < trails; ++k, ++i) {
        if (i >= text.size()) return {replacementCharacter, i - offset};
        unsigned char b = byte(i);
        // The offending byte is not consumed, so decoding resumes on it: E2 82 41 gives U+FFFD
        // with length 2, then "A".
        if (k == 0 ? !inRange(b, lo, hi) : !inRange(b, 0x80, 0xBF)) return {replacementCharacter, i - offset};
        // Each trail byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, trails + 1};
}

Decoded decodeBefore(std::string_view text, std::size_t offset)
{
    std::size_t start = offset - 1;
    // A sequence has at most three trail bytes, so three steps back are enough to reach its lead
    // byte.
    for (std::size_t k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++k)
        --start;
    Decoded d = decodeAt(text, start);
    // Accepted only when it ends exactly at `offset`. For "A" followed by 0x80 the search lands on
    // "A", which ends one byte short, so the stray byte is reported alone.
    if (start + d.length == offset) return d;
    return {replacementCharacter, 1};
}

bool isValidUTF8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        Decoded d = decodeAt(text, i);
        // U+FFFD may also be properly encoded in the text. Length 3 alone does not tell, since a
        // cut-off four-byte sequence can have it too, so the bytes are compared.
        if (d.codePoint == replacementCharacter && !(d.length == 3 && text.compare(i, 3, "\xEF\xBF\xBD") == 0))
            return false;
        i += d.length;
    }
    return true;
}

std::string toValidUTF8(std::string_view text)
{
    std::string out;
    // Only a first estimate: one bad byte grows to the three bytes of U+FFFD.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = decodeAt(text, i);
        appendUTF8(out, d.codePoint);
        i += d.length;
    }
    return out;
}

void appendUTF8(std::string& out, char32_t cp)
{
    // Replaced before the size is chosen, so the substitute takes the three-byte branch.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacementCharacter;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace kelvane::utf8
