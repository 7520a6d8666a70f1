#pragma once

// The machine's IPv4 addresses at which phones on the church's network can reach the
// server, best candidates first. Stateless: every call reads the system afresh.

#include <string>
#include <string_view>
#include <vector>

#include "core/net/NetInterface.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct LANAddress {
    std::string interface;
    // Dotted decimal.
    std::string address;
    bool isPrivate = false;

    bool operator==(const LANAddress&) const = default;
};

void to_json(JSON& j, const LANAddress& v);
void from_json(const JSON& j, LANAddress& v);

struct LANAddresses {
    // This machine's addresses, sorted; empty when the interface list cannot be read.
    static std::vector<LANAddress> current();
    // The records of usable entries as the system lists them: link-local ones left out,
    // repeats dropped, then sorted.
    static std::vector<LANAddress> from(const std::vector<NetInterface>& entries);
    // 10/8, 172.16/12 and 192.168/16.
    static bool isPrivate(std::string_view address);
    // Private addresses on "en0"/"en1", then on other "en…" interfaces, then on any other
    // interface, then every address that is not private; within a rank by interface name.
    // Stable.
    static std::vector<LANAddress> sorted(std::vector<LANAddress> addresses);
};

// The body of GET /api/network/addresses: {"addresses":[{"address","interface","private"}…],"port":…}.
std::string networkAddressesBody(int port, const std::vector<LANAddress>& addresses);

} // namespace kelvane
