#pragma once

// The comparison form that running orders, slide texts, cue rules and group names are matched
// in. It sits with the other text forms so that every folder that matches by it can use it
// without reaching up into the running order.

#include <string>
#include <string_view>

namespace kelvane::text {

// ß as ss, case and diacritics folded, words of letters and digits joined by single spaces
// ("Jesus' Gebet – Teil 2!" -> "jesus gebet teil 2").
std::string foldForMatch(std::string_view text);

} // namespace kelvane::text
