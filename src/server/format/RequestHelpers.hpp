#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The body limit of the small JSON bodies of the admin routes.
inline constexpr std::size_t smallBodyLimit = 1'048'576;

// 1 to 200 bytes of ASCII letters, digits, ".", "_", "-"; not "." or ".."; no leading ".".
bool isSafePathComponent(std::string_view text);
// Whether any byte is outside ASCII letters, digits, ".", "_" and "-" (every byte of a
// non-ASCII character counts).
bool containsUnsafeCharacter(std::string_view text);

// A decimal integer with at most one leading "+" or "-" and nothing else around it; none for
// any other text and for values that do not fit 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// Members of a JSON object body; none when the body is no object (also one nested deeper
// than the API allows), the key is missing or the member has another type. A number 0 or 1
// counts as a Boolean, a number never as a text. Never throw.
std::optional<std::string> jsonString(std::string_view body, std::string_view key);
std::optional<bool> jsonBool(std::string_view body, std::string_view key);
// An integer member counts as a number.
std::optional<double> jsonNumber(std::string_view body, std::string_view key);
std::optional<JSON> jsonValue(std::string_view body, std::string_view key);
// A whole number within the 64-bit range (2.0 counts, 2.5 does not); a number too large to
// hold is no integer, never a wrapped or rounded one.
std::optional<std::int64_t> jsonInteger(std::string_view body, std::string_view key);

// A whole text read as a finite decimal number ("12", "-0.5", "+3", "1e2"); none for
// anything else, also for blanks around it, "nan", "inf" and values beyond the double range.
std::optional<double> finiteDecimal(std::string_view text);
// A number member (a Boolean is none) that is finite and not negative: a second of a file.
std::optional<double> jsonSeconds(std::string_view body, std::string_view key);

} // namespace kelvane
