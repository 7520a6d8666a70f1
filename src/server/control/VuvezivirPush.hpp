#pragma once

// The link that restyles the Vuvezivir buttons. So far only the address rule that the
// settings check and the sender filter share.

#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

class VuvezivirPush {
public:
    // The base URL "scheme://host:port" of the address the user typed (a host or address,
    // optionally with scheme and port; "http" and port 8000 when left out). Path, query,
    // fragment and user information are dropped. None for an empty text or one without host.
    static std::optional<std::string> baseURL(std::string_view typed);
};

} // namespace kelvane
