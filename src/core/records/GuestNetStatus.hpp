#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of guest separation as the admin page, the session status and the address
// list show it. All twelve keys are always written and required when read.
struct GuestNetStatus {
    bool enabled = false;
    // "interface" or "range".
    std::string mode = "interface";
    // One of the machine's interfaces lies in a guest network.
    bool active = false;
    std::string interface;
    // IPv4 address of that interface.
    std::string address;
    // Visitor address on that interface.
    std::string url;
    // Guest networks in effect, normalized CIDR text.
    std::vector<std::string> networks;
    std::string note;
    bool defaultRouteWarning = false;
    std::int64_t phonesGuest = 0;
    std::int64_t phonesLocal = 0;
    std::int64_t phonesOnline = 0;

    bool operator==(const GuestNetStatus&) const = default;
};

void to_json(JSON& j, const GuestNetStatus& v);
void from_json(const JSON& j, GuestNetStatus& v);

} // namespace kelvane
