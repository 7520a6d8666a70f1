#pragma once

// What the event sockets (admin, visitor, API and voice-director sockets) share: the queue of
// texts between a socket's pump and its writer, how a socket renders one event and answers one
// message of the page, and the largest message a page may send.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/util/AsyncStream.hpp"
#include "server/ServerEvent.hpp"

namespace kelvane {

// Appends the texts of one event.
using Renderer = std::function<void(const ServerEvent&, std::vector<SharedText>&)>;
using TextHandler = std::function<boost::asio::awaitable<void>(std::string)>;
using OutgoingQueue = AsyncStream<SharedText>;
inline constexpr std::size_t outgoingLimit = 1000;
// The newest 1000 texts. The pump, the keep-alive and the reader run on the connection's
// strand like the writer, so a text they queue starts its write at once.
inline OutgoingQueue::Buffering outgoingBuffering()
{
    return OutgoingQueue::Buffering::newest(outgoingLimit).resumingOnTheProducersExecutor();
}
inline constexpr std::size_t incomingLimit = 4096;

} // namespace kelvane
