#pragma once

// The address list of the status page: the configured public address, the machine's local
// network name, one entry per own IP address and the tunnel's address, each with the link for
// phones and the admin link.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/online/OwnAddress.hpp"

namespace kelvane {

enum class AddressKind { domain, mdns, interface, online };

struct AddressEntry {
    // "domain", "mdns", "online" or "ip-" and the interface name.
    std::string id;
    AddressKind kind = AddressKind::interface;
    // "Domain", "Name im Netz", "Online" or the interface's label.
    std::string label;
    std::string host;
    std::string scheme = "http";
    // None: links carry no port.
    std::optional<int> port;

    bool operator==(const AddressEntry&) const = default;

    // In this order: domain (when the public address has a host name), local name, interfaces,
    // online (when given). The public address may be typed with or without scheme and port.
    static std::vector<AddressEntry> build(std::string_view publicAddress, int port, const std::vector<OwnAddress>& own,
                                           const std::optional<std::string>& mdnsName,
                                           const std::optional<std::string>& online);
    // scheme "://" host [":" port], no trailing slash.
    std::string guestURL(std::string_view host) const;
    std::string guestURL() const { return guestURL(host); }
    // The guest link and "/admin"; none for the online entry.
    std::optional<std::string> adminURL() const;
    // The machine's host name and ".local"; none when it has none.
    static std::optional<std::string> localName();
    static std::optional<std::string> localName(std::string_view hostName);
    static bool isIPv4(std::string_view text);
};

} // namespace kelvane
