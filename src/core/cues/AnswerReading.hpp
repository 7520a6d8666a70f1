#pragma once

// The tolerant readings of a language model's JSON answer that the look-ahead and the
// director share: a value that is not what was asked for counts as absent, never as an error.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"

namespace kelvane::answer {

// A JSON string, trimmed of white space and line breaks, at most `bound` characters; empty
// text and "null" in any letter case count as absent.
std::optional<std::string> text(const JSON* value, std::size_t bound);
// A JSON number, or a string that reads as a decimal number once every "," is a "."; with
// `trimBlanks` blanks around the string's number are allowed.
std::optional<double> number(const JSON* value, bool trimBlanks = false);
// The text as a decimal number ("," as "."), the whole text; nothing otherwise.
std::optional<double> decimal(std::string_view text);
// Rounds to two decimals, halves away from zero, into [0, 1]; not a number gives 0.
double confidence(double value);

} // namespace kelvane::answer
