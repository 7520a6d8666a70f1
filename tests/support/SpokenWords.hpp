#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Text.hpp"

namespace kelvane::test {

// The lower-case words of letters in a recognizer's text, for comparing it with a reference
// ("ill-disposed." gives "ill", "disposed").
inline std::vector<std::string> spokenWords(std::string_view text)
{
    std::vector<std::string> out(1);
    for (char c : text::lower(std::string(text))) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            out.back() += c;
        else if (!out.back().empty())
            out.emplace_back();
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

} // namespace kelvane::test
