#include "core/secrets/ServiceKeyText.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

bool ServiceKeyText::isVisibleASCII(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

std::optional<std::string> ServiceKeyText::usable(std::string_view text)
{
    std::string_view trimmed = text::isValidUTF8(text) ? text::trim(text) : text;
    if (trimmed.empty() || !isVisibleASCII(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

} // namespace kelvane
