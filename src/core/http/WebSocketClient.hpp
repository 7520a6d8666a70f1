#pragma once

// The outgoing WebSocket link to an outside service (the platform's sender and visitor links):
// ws to loopback or wss with the system's CA store (or a test CA), extra header fields on the
// upgrade request, text and binary messages, a close code.
//
//   auto link = co_await WebSocketClient::open(url, {.fields = {{"Authorization", "Bearer …"}}});
//   link->text(R"({"type":"ping"})");      // queued, in order; failures only show in received()
//   while (auto message = co_await link->received()) handle(*message);
//   link->sendClose(1000);                // after the queued messages
//
// Thread safety: text(), binary() and sendClose() may be called from any thread; the socket
// lives on a strand of its own, and every read and write runs there. One received() at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

struct WebSocketMessage {
    bool binary = false;
    std::string payload;
};

struct WebSocketOptions {
    // Header fields of the upgrade request, in this order.
    std::vector<std::pair<std::string, std::string>> fields{};
    // From the name lookup to the end of the upgrade.
    std::chrono::milliseconds zeitlimit{15'000};
    // PEM certificates trusted instead of the system's, for tests.
    std::optional<std::string> trustedCaPem{};
    // The largest message read; a longer one ends the link.
    std::size_t maxMessage = 4 * 1024 * 1024;
};

class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;

    // The next message; nothing once the link closed or failed (for good).
    virtual boost::asio::awaitable<std::optional<WebSocketMessage>> received() = 0;
    virtual void text(std::string payload) = 0;
    virtual void binary(std::string payload) = 0;
    // Sends the close frame after what is queued; later sends are dropped.
    virtual void sendClose(std::uint16_t code) = 0;
    // Messages queued and not yet written.
    virtual std::size_t waiting() const = 0;
};

using WebSocketConnectionPtr = std::shared_ptr<WebSocketConnection>;

class WebSocketClient {
public:
    WebSocketClient() = delete;

    // Connects and upgrades; throws client::HTTPError (a refused upgrade carries its status)
    // or std::system_error. Plain ws only to a loopback host.
    static boost::asio::awaitable<WebSocketConnectionPtr> open(std::string url, WebSocketOptions options);
};

} // namespace kelvane
