#pragma once

// The admin page's director view ("Regie"): which API clients are connected, what they last
// reported about the running order, and the reasoning of the look-ahead and director. A
// snapshot at GET /api/regie and a live feed at the WebSocket /api/regie/live, admin only.

#include <cstdint>

#include <boost/asio/awaitable.hpp>

#include "core/util/JSONFwd.hpp"
#include "server/api/AssistantMonitor.hpp"

namespace kelvane {

class RouteContext;
class ReasoningFeed;

namespace ControlRoom {

// How many reasoning entries a snapshot and the feed's first message carry.
inline constexpr std::int64_t puffer = 50;
// The most messages a feed keeps for a client that does not read; older ones are dropped.
inline constexpr std::size_t queueLimit = 500;
// Every this many status ticks the status goes out even when nothing changed.
inline constexpr std::int64_t refreshTicks = 15;

// The director status: the monitor object, the running order's counts, the token flags.
boost::asio::awaitable<JSON> status(const RouteContext& routes);
// The status plus the newest reasoning entries under "denken".
boost::asio::awaitable<JSON> snapshot(const RouteContext& routes);
// The feed's newest entries as objects; an empty list without a feed.
JSON think(const ReasoningFeed* feed);

// The status pusher's decision per tick: one lock and one integer comparison.
struct Pusher {
    std::uint64_t remembered = 0;
    std::int64_t ticks = 0;
    // Whether this tick sends the status; remembers the version it saw.
    bool tick(const AssistantMonitor& monitor)
    {
        ++ticks;
        const std::uint64_t now = monitor.currentVersion();
        if (now == remembered && ticks % refreshTicks != 0) return false;
        remembered = now;
        return true;
    }
};

} // namespace ControlRoom

} // namespace kelvane
