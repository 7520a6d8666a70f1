#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/net/IPNetwork.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Where a visitor's phone connects from.
enum class PeerNet { local, guest, online };

template <> struct json::EnumNames<PeerNet> {
    static constexpr std::array<std::pair<PeerNet, std::string_view>, 3> table{{
        {PeerNet::local, "local"},
        {PeerNet::guest, "guest"},
        {PeerNet::online, "online"},
    }};
};

// One IPv4 address of one of the machine's interfaces.
struct NetInterface {
    // Kernel name of the interface, such as "eth0".
    std::string name;
    // The system's display name; empty when it gives none.
    std::string displayName;
    // Dotted decimal.
    std::string address;
    int prefix = 32;

    bool operator==(const NetInterface&) const = default;

    std::optional<IPNetwork> network() const;
    // "eth0 · 10.0.0.2/24".
    std::string label() const;
};

} // namespace kelvane
