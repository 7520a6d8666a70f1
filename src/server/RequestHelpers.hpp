#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/Json.hpp"

namespace kelvane {

// 1 to 200 bytes of ASCII letters, digits, ".", "_", "-"; not "." or ".."; no leading ".".
bool isSafePathComponent(std::string_view text);

// Members of a JSON object body; none when the body is no object, the key is missing or the
// member has another type. Never throw.
std::optional<std::string> jsonString(std::string_view body, std::string_view key);
std::optional<bool> jsonBool(std::string_view body, std::string_view key);
// An integer member counts as a number.
std::optional<double> jsonNumber(std::string_view body, std::string_view key);
std::optional<Json> jsonValue(std::string_view body, std::string_view key);
// A number member (a Boolean is none) that is finite and not negative: a second of a file.
std::optional<double> jsonSeconds(std::string_view body, std::string_view key);

} // namespace kelvane
