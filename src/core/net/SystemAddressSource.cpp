#include "core/net/SystemAddressSource.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/net/GuestNetwork.hpp"

namespace kelvane::net {

namespace {

std::optional<std::uint32_t> hex32(std::string_view text)
{
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::vector<NetInterface> usableIPv4From(const ifaddrs* list)
{
    std::vector<NetInterface> out;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address->sin_addr);
        std::string text = IPNetwork::format(IPNetwork::Bytes(bytes, bytes + 4));
        if (text.starts_with("169.254.")) continue;
        int prefix = 32;
        if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET) {
            const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
            prefix = std::popcount(static_cast<std::uint32_t>(mask->sin_addr.s_addr));
        }
        out.push_back(NetInterface{entry->ifa_name, "", std::move(text), prefix});
    }
    return out;
}

std::vector<NetInterface> systemIPv4Entries()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    auto entries = usableIPv4From(list);
    ::freeifaddrs(list);
    return entries;
}

std::vector<NetInterface> sortedUnique(std::vector<NetInterface> entries)
{
    std::vector<NetInterface> out;
    for (auto& item : entries)
        if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(std::move(item));
    std::sort(out.begin(), out.end(), [](const NetInterface& a, const NetInterface& b) {
        return a.name != b.name ? a.name < b.name : a.address < b.address;
    });
    return out;
}

std::vector<NetInterface> interfacesFrom(const ifaddrs* list) { return sortedUnique(usableIPv4From(list)); }

DefaultRoute defaultRouteFrom(std::string_view text)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; addresses are
    // the kernel's 32-bit values in host byte order, written in hexadecimal.
    constexpr unsigned routeUp = 0x1;
    DefaultRoute best;
    long bestMetric = std::numeric_limits<long>::max();
    std::istringstream lines{std::string(text)};
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flagsText, refCount, use, metricText, mask;
        if (!(fields >> iface >> destination >> gateway >> flagsText >> refCount >> use >> metricText >> mask))
            continue;
        const auto dest = hex32(destination);
        const auto maskValue = hex32(mask);
        const auto flags = hex32(flagsText);
        const auto gw = hex32(gateway);
        if (!dest || !maskValue || !flags || !gw || *dest != 0 || *maskValue != 0 || !(*flags & routeUp)) continue;
        long metric = 0;
        std::from_chars(metricText.data(), metricText.data() + metricText.size(), metric);
        if (metric >= bestMetric) continue;
        bestMetric = metric;
        best.interface = iface;
        best.router.reset();
        if (*gw != 0) {
            in_addr a{};
            a.s_addr = *gw;
            const auto* b = reinterpret_cast<const std::uint8_t*>(&a);
            best.router = IPNetwork::format(IPNetwork::Bytes(b, b + 4));
        }
    }
    return best;
}

} // namespace kelvane::net

namespace kelvane {

AddressSource GuestNetwork::systemSource()
{
    return [] {
        AddressSnapshot snapshot;
        snapshot.interfaces = net::sortedUnique(net::systemIPv4Entries());
        std::ifstream routes("/proc/net/route");
        if (routes) {
            std::stringstream text;
            text << routes.rdbuf();
            auto route = net::defaultRouteFrom(text.str());
            snapshot.primary = std::move(route.interface);
            snapshot.router = std::move(route.router);
        }
        return snapshot;
    };
}

} // namespace kelvane
