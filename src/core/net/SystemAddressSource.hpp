#pragma once

// The pieces of GuestNetwork::systemSource, apart so that tests feed them fixtures instead
// of the machine's own network.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/NetInterface.hpp"

struct ifaddrs;

namespace kelvane::net {

// IPv4 entries that are up and running, not loopback, not link-local (169.254.x.x), in the
// order the system lists them; duplicates kept.
std::vector<NetInterface> usableIPv4From(const ifaddrs* list);
// usableIPv4From of the machine's own list, read afresh; empty when it cannot be read.
std::vector<NetInterface> systemIPv4Entries();
// Duplicates dropped; sorted by name, then address.
std::vector<NetInterface> sortedUnique(std::vector<NetInterface> entries);
// sortedUnique of usableIPv4From.
std::vector<NetInterface> interfacesFrom(const ifaddrs* list);

struct DefaultRoute {
    std::optional<std::string> interface;
    std::optional<std::string> router;
};

// The default route of a /proc/net/route text: the usable entry with the lowest metric.
DefaultRoute defaultRouteFrom(std::string_view procNetRoute);

} // namespace kelvane::net
