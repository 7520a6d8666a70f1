#pragma once

// What was typed into a field (an address, a source name, a number), without the spaces and
// tabs around it. Only those: a line break or another Unicode space inside a pasted value is
// the value's own, and the engine decides what to make of it.

#include <string>
#include <string_view>

namespace kelvane {

inline std::string blankTrimmed(std::string_view text, std::string_view blanks = " \t")
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

} // namespace kelvane
