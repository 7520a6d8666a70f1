#pragma once

// The first stage of both routers: requests through the internet tunnel and from a guest
// network reach only the visitor page, its audio and its sockets; everything else is 404, as
// if it did not exist. Requests from the church's own network pass untouched.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "core/net/GuestNetwork.hpp"
#include "server/http/QuickAnswer.hpp"
#include "server/http/Router.hpp"

namespace kelvane::OnlineGate {

// Through the tunnel: a "Cf-Connecting-IP" or "Cf-Ray" header, or a host that begins with
// "online." in any case.
bool isOnline(const Request& request);
// "online:" and the visitor's address through the tunnel, else `fallback`.
std::string clientID(const Request& request, std::string fallback);
// Whether a restricted peer may make this request. The path as received: case-sensitive,
// not percent-decoded.
bool allowed(HTTPMethod method, std::string_view path);
// Tunnel, else guest network.
bool isRestricted(const Request& request, const PeerAddressContext& context, GuestNetwork& guest);
// The same for a head the connection answers by itself.
bool isRestricted(const QuickHead& head, const PeerAddressContext& context, GuestNetwork& guest);
// The address's 4 or 16 bytes written to `out`, an IPv4-mapped IPv6 address as its IPv4
// form; the part of `out` used.
std::span<const std::uint8_t> addressBytes(const boost::asio::ip::address& address, std::array<std::uint8_t, 16>& out);

Middleware middleware(GuestNetworkPtr guest);

} // namespace kelvane::OnlineGate
