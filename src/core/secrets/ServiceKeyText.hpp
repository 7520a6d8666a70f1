#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The one check every key and token passes before it is used or stored: trimmed of white
// space and line breaks, not empty, and made of visible ASCII only. A control character,
// an inner blank or an invisible character (zero-width space, no-break space) makes it no
// key, so nothing can end a header line early or smuggle a second header.
struct ServiceKeyText {
    ServiceKeyText() = delete;

    static std::optional<std::string> usable(std::string_view text);
    static bool isVisibleASCII(std::string_view text);
};

} // namespace kelvane
