#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of the internet access tunnel. Every field is given when one is made.
struct OnlineStatus {
    // The internet-access setting is on.
    bool enabled = false;
    // "off", "unavailable", "starting", "online" or "error".
    std::string state;
    std::int64_t connections = 0;
    // Empty when there is none.
    std::string error;
    // Fixed public address under which the tunnel serves the web pages.
    std::string address;

    bool operator==(const OnlineStatus&) const = default;
};

void to_json(JSON& j, const OnlineStatus& v);
void from_json(const JSON& j, OnlineStatus& v);

} // namespace kelvane
