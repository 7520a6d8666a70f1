#pragma once

// UTF-8 code points without ICU: the checks and the decoder that the bottom layer needs (a
// JSON error quotes the bytes a parser stopped at, which must be well-formed before they go
// into a log). text/Text.hpp offers the same names in kelvane::text beside the ICU work.
//
// Ill-formed UTF-8 is read as U+FFFD for each maximal ill-formed subsequence.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvane::utf8 {

bool isValidUTF8(std::string_view text);
// Ill-formed sequences replaced by U+FFFD.
std::string toValidUTF8(std::string_view text);

struct Decoded {
    char32_t codePoint; // U+FFFD for an ill-formed sequence
    std::size_t length; // bytes consumed, at least 1
};
// The code point that starts at `offset` (offset < text.size()).
Decoded decodeAt(std::string_view text, std::size_t offset);
// The code point that ends at `offset` (0 < offset <= text.size()).
Decoded decodeBefore(std::string_view text, std::size_t offset);

// A surrogate or a value above U+10FFFF is written as U+FFFD.
void appendUTF8(std::string& out, char32_t codePoint);

} // namespace kelvane::utf8
