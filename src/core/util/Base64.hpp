#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// Standard Base64 with padding. Decoding is strict: the length is a multiple of four, every
// character is of the alphabet, and "=" appears only as the final padding; anything else
// gives none.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

} // namespace kelvane
