#include "core/text/MatchFold.hpp"

#include <unordered_map>

#include "core/text/Text.hpp"

namespace kelvane::text {

namespace {

// Folding scalar by scalar gives the same text as folding the whole: case folding and the
// removal of marks after decomposition look at one scalar at a time, and the few spacing marks
// that could compose across two scalars are letters either way. The scalars a thread has met
// are kept per thread, so no ICU object is shared; the table is emptied when a text of very
// many different scalars fills it.
const std::string& foldedScalar(char32_t scalar)
{
    thread_local std::unordered_map<char32_t, std::string> folded;
    if (const auto it = folded.find(scalar); it != folded.end()) return it->second;
    if (folded.size() > 65536) folded.clear();
    std::string utf8;
    if (scalar == U'\u00DF' || scalar == U'\u1E9E') {
        utf8 = "ss";
    } else {
        appendUTF8(utf8, scalar);
        utf8 = comparisonKey(utf8, CompareOptions{true, true, false});
    }
    std::string piece;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto d = decodeAt(utf8, i);
        if (isWordCharacter(d.codePoint))
            piece.append(utf8, i, d.length);
        else
            piece += ' ';
        i += d.length;
    }
    return folded.emplace(scalar, std::move(piece)).first->second;
}

} // namespace

std::string foldForMatch(std::string_view input)
{
    std::string out;
    out.reserve(input.size());
    bool gap = false;
    const auto word = [&](std::string_view piece) {
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out.append(piece);
    };
    for (std::size_t i = 0; i < input.size();) {
        const auto c = static_cast<unsigned char>(input[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') {
                const char lowered = static_cast<char>(c - 'A' + 'a');
                word(std::string_view(&lowered, 1));
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                word(input.substr(i, 1));
            } else {
                gap = true;
            }
            ++i;
            continue;
        }
        const auto d = decodeAt(input, i);
        // The folded form of one scalar: letters and digits as they fold, every other
        // scalar as a blank.
        const std::string& piece = foldedScalar(d.codePoint);
        for (std::size_t at = 0; at < piece.size();) {
            const std::size_t blank = piece.find(' ', at);
            const std::size_t end = blank == std::string::npos ? piece.size() : blank;
            if (end > at) word(std::string_view(piece).substr(at, end - at));
            if (blank == std::string::npos) break;
            gap = true;
            at = blank + 1;
        }
        i += d.length;
    }
    return out;
}

} // namespace kelvane::text
