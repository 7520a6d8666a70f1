/*
 * Decides whether a request comes from outside and, if so, whether its path may be answered.
 * middleware asks isRestricted first and allowed second; a restricted request for a path not
 * allowed ends in a 404, the others go to the next step. isRestricted looks for the tunnel's marks
 * in the head and, when there are none, asks GuestNetwork with the raw bytes of the peer's and the
 * local address.
 */
#include "server/OnlineGate.hpp"

#include <algorithm>
#include <array>

namespace kelvane::OnlineGate {

namespace asio = boost::asio;

namespace {

constexpr std::array<std::string_view, 12> allowedPaths{"/",
                                                        "/index.html",
                                                        "/app.js",
                                                        "/app.css",
                                                        "/icon.svg",
                                                        "/logo.svg",
                                                        "/apple-touch-icon.png",
                                                        "/manifest.webmanifest",
                                                        "/favicon.ico",
                                                        "/api/session",
                                                        "/ws",
                                                        "/ws-audio"};

// The result points into `out`, so the caller's array must outlive it. An unknown address gives an
// empty span.
std::span<const std::uint8_t> bytesOf(const std::optional<SocketAddress>& address, std::array<std::uint8_t, 16>& out)
{
    if (!address) return {};
    return addressBytes(address->ip, out);
}

template <class Head> bool onlineGateIsOnline(const Head& head)
{
    return head.header("cf-connecting-ip") || head.header("cf-ray") || startsWithIgnoringCase(head.host(), "online.");
}

// Request and QuickHead both offer header and host, so one template keeps the rule the same for
// the two.
template <class Head>
bool onlineGateRestricted(const Head& head, const PeerAddressContext& context, GuestNetwork& guest)
{
    if (onlineGateIsOnline(head)) return true;
    // On the stack: the gate runs for every request and allocates nothing.
    std::array<std::uint8_t, 16> remote{};
    std::array<std::uint8_t, 16> local{};
    return guest.isGuest(bytesOf(context.remote(), remote), bytesOf(context.local(), local));
}

} // namespace

std::span<const std::uint8_t> addressBytes(const asio::ip::address& address, std::array<std::uint8_t, 16>& out)
{
    if (address.is_v4()) {
        const auto b = address.to_v4().to_bytes();
        std::copy(b.begin(), b.end(), out.begin());
        return std::span<const std::uint8_t>(out.data(), 4);
    }
    const auto v6 = address.to_v6();
    // An IPv4 peer on an IPv6 socket appears as ::ffff:a.b.c.d; it yields the 4 bytes a, b, c, d,
    // the same as a plain IPv4 address.
    if (v6.is_v4_mapped()) {
        const auto b = asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_bytes();
        std::copy(b.begin(), b.end(), out.begin());
        return std::span<const std::uint8_t>(out.data(), 4);
    }
    const auto b = v6.to_bytes();
    std::copy(b.begin(), b.end(), out.begin());
    return std::span<const std::uint8_t>(out.data(), 16);
}

bool isOnline(const Request& request) { return onlineGateIsOnline(request); }

std::string clientID(const Request& request, std::string fallback)
{
    // An empty header counts as missing here, so that such requests do not share the bare id
    // "online:".
    if (auto forwarded = request.header("cf-connecting-ip"); forwarded && !forwarded->empty())
        return "online:" + std::string(*forwarded);
    return fallback;
}

bool allowed(HTTPMethod method, std::string_view path)
{
    // WebSocket handshakes over HTTP/1.1 are GET requests, so /ws and /ws-audio pass this test.
    if (method != HTTPMethod::get && method != HTTPMethod::head) return false;
    // Must precede the prefix tests below: /fonts/../api/me begins with /fonts/ and would pass
    // them.
    if (path.find("..") != std::string_view::npos) return false;
    if (startsWithIgnoringCase(path, "/api/v1") || equalsIgnoringCase(path, "/mcp") ||
        startsWithIgnoringCase(path, "/mcp/"))
        return false;
    if (std::find(allowedPaths.begin(), allowedPaths.end(), path) != allowedPaths.end()) return true;
    // The visitor page's own script modules sit in /modules/ beside app.js.
    return path.starts_with("/fonts/") || path.starts_with("/audio/") || path.starts_with("/modules/");
}

bool isRestricted(const Request& request, const PeerAddressContext& context, GuestNetwork& guest)
{
    return onlineGateRestricted(request, context, guest);
}

bool isRestricted(const QuickHead& head, const PeerAddressContext& context, GuestNetwork& guest)
{
    return onlineGateRestricted(head, context, guest);
}

namespace {

// A coroutine, so the refusal comes out of the awaited step as before, not out of the call.
asio::awaitable<Response> onlineGateRefused()
{
    throw HTTPError(404);
    // Not reached, but co_return is what makes this function a coroutine; without it the exception
    // would leave the plain call.
    co_return Response{};
}

} // namespace

Middleware middleware(GuestNetworkPtr guest)
{
    // No coroutine of its own: the gate runs for every request and hands the next step's
    // awaitable on as it is.
    return [guest = std::move(guest)](Request& request, LiveRequestContext& context,
                                      const Handler& next) -> asio::awaitable<Response> {
        // The path is checked for restricted requests only; for the others the list of allowed
        // paths plays no part.
        if (isRestricted(request, context, *guest) && !allowed(request.method, request.path()))
            return onlineGateRefused();
        return next(request, context);
    };
}

} // namespace kelvane::OnlineGate
