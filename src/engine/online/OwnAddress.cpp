/*
 * Builds the list of this machine's IPv4 addresses for phones to use. current() copies the
 * system's interface list into plain entries, reads the routing table for the default interface,
 * and leaves the choice to from(). That function filters, labels and sorts only what it is given,
 * so entries and naming can be supplied by hand.
 */
#include "engine/online/OwnAddress.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/net/SystemAddressSource.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// Compared with the start of the name only, so "tun" does not cover "utun0", which needs its own
// entry.
constexpr std::array<std::string_view, 14> ownAddressLeftOutPrefixes{
    "lo", "docker", "br-", "bridge", "virbr", "veth", "tun", "tap", "wg", "utun", "awdl", "llw", "gif", "stf"};

// First line without its line break; empty when the file cannot be read, so a comparison with an
// expected value simply fails.
std::string readSysText(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

bool OwnAddress::isLeftOut(const std::string& interface)
{
    return std::any_of(ownAddressLeftOutPrefixes.begin(), ownAddressLeftOutPrefixes.end(),
                       [&](std::string_view p) { return interface.starts_with(p); });
}

std::string OwnAddress::systemLabel(const std::string& interface)
{
    const fs::path dir = fs::path("/sys/class/net") / interface;
    std::error_code ec;
    // Asked before the type, because Wi-Fi interfaces usually report the Ethernet type too. With
    // `ec` a failed lookup counts as absent instead of throwing.
    if (fs::exists(dir / "wireless", ec)) return "WLAN";
    // ARPHRD_ETHER.
    if (readSysText(dir / "type") == "1") return "Ethernet";
    return interface;
}

std::vector<OwnAddress> OwnAddress::from(const std::vector<Raw>& entries, const Naming& naming,
                                         const std::optional<std::string>& defaultInterface)
{
    std::vector<OwnAddress> out;
    for (const auto& e : entries) {
        if (!e.ipv4 || !e.up || e.loopback || isLeftOut(e.interface)) continue;
        // Parsed only to check the text; the result keeps the string as it came.
        in_addr parsed{};
        if (::inet_pton(AF_INET, e.ipv4->c_str(), &parsed) != 1) continue;
        if (e.ipv4->starts_with("169.254.")) continue;
        out.push_back({e.interface, naming ? naming(e.interface) : e.interface, *e.ipv4});
    }
    // With default "wlan0", the interfaces eth1, wlan0, eth0 become wlan0, eth0, eth1.
    std::stable_sort(out.begin(), out.end(), [&](const OwnAddress& a, const OwnAddress& b) {
        const bool aFirst = defaultInterface && a.interface == *defaultInterface;
        const bool bFirst = defaultInterface && b.interface == *defaultInterface;
        if (aFirst != bFirst) return aFirst;
        // Two addresses of the default interface must compare as equal; the stable sort then keeps
        // their order.
        if (aFirst) return false;
        return a.interface < b.interface;
    });
    return out;
}

std::vector<OwnAddress> OwnAddress::current()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::vector<Raw> raw;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_name) continue;
        Raw r;
        r.interface = i->ifa_name;
        r.up = (i->ifa_flags & IFF_UP) != 0;
        r.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        // An interface without an address has a null pointer here. Its entry stays without `ipv4`,
        // and from() drops it.
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) r.ipv4 = std::string(text);
        }
        raw.push_back(std::move(r));
    }
    ::freeifaddrs(list);
    std::ifstream in("/proc/net/route");
    const std::string routes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto route = net::defaultRouteFrom(routes);
    return from(raw, systemLabel, route.interface);
}

} // namespace kelvane
