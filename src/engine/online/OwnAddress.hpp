#pragma once

// The machine's own IPv4 addresses under which phones may reach the server, with readable
// interface names. Stateless: every call reads the system afresh.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

struct OwnAddress {
    // Kernel name, such as "eth0" or "wlp2s0".
    std::string interface;
    // "WLAN", "Ethernet" or the kernel name.
    std::string label;
    // Dotted decimal.
    std::string ip;

    bool operator==(const OwnAddress&) const = default;

    // One entry of the system's interface list, as far as the choice needs it.
    struct Raw {
        std::string interface;
        bool up = false;
        bool loopback = false;
        // Dotted decimal for an IPv4 entry; none for any other family.
        std::optional<std::string> ipv4;
    };
    // Interface name → label.
    using Naming = std::function<std::string(const std::string& interface)>;

    // The machine's addresses; empty when the list cannot be read.
    static std::vector<OwnAddress> current();
    // Kept: IPv4 entries of interfaces that are up and not loopback, whose name has none of the
    // left-out prefixes, and whose address is not link-local (169.254.x.x). The interface of the
    // default route comes first, the others by name; entries of one interface keep their order.
    static std::vector<OwnAddress> from(const std::vector<Raw>& entries, const Naming& naming,
                                        const std::optional<std::string>& defaultInterface);
    // Virtual, container, VPN and loopback interfaces: lo, docker…, br-…, bridge…, virbr…, veth…,
    // tun…, tap…, wg…, and the tunnel names of other systems (utun…, awdl…, llw…, gif…, stf…).
    static bool isLeftOut(const std::string& interface);
    // "WLAN" when /sys/class/net/<if>/wireless exists, "Ethernet" for another Ethernet-type
    // interface, else the name.
    static std::string systemLabel(const std::string& interface);
};

} // namespace kelvane
