#pragma once

// Who sent a show-control datagram or opened a RossTalk connection, as the sender filter sees
// it: a host name, an address, or nothing it can compare (another kind of endpoint).

#include <optional>
#include <string>
#include <variant>

#include <boost/asio/ip/address.hpp>

namespace kelvane {

struct ControlSender {
    std::variant<std::monostate, std::string, boost::asio::ip::address> host;

    static ControlSender named(std::string name) { return {std::move(name)}; }
    static ControlSender at(boost::asio::ip::address address) { return {std::move(address)}; }

    // The text the filter compares: a name as it is, an IPv4 address dotted, an IPv4-mapped
    // IPv6 address as its IPv4 address, any other IPv6 address compressed; everything from
    // the first "%" on cut off. None for an endpoint without host.
    std::optional<std::string> hostText() const;
};

} // namespace kelvane
