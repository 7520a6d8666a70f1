#pragma once

// The outgoing WebSocket link to an outside service (the platform's sender and visitor links):
// ws to loopback or wss with the system's CA store (or a test CA), extra header fields on the
// upgrade request, text and binary messages, a close code.
//
//   auto link = co_await WebSocketClient::oeffnen(url, {.felder = {{"Authorization", "Bearer …"}}});
//   link->text(R"({"type":"ping"})");      // queued, in order; failures only show in empfangen()
//   while (auto nachricht = co_await link->empfangen()) handle(*nachricht);
//   link->schliessen(1000);                // after the queued messages
//
// Thread safety: text(), binaer() and schliessen() may be called from any thread; the socket
// lives on a strand of its own, and every read and write runs there. One empfangen() at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

struct WebSocketNachricht {
    bool binaer = false;
    std::string daten;
};

struct WebSocketOptionen {
    // Header fields of the upgrade request, in this order.
    std::vector<std::pair<std::string, std::string>> felder{};
    // From the name lookup to the end of the upgrade.
    std::chrono::milliseconds zeitlimit{15'000};
    // PEM certificates trusted instead of the system's, for tests.
    std::optional<std::string> trustedCaPem{};
    // The largest message read; a longer one ends the link.
    std::size_t maxNachricht = 4 * 1024 * 1024;
};

class WebSocketVerbindung {
public:
    virtual ~WebSocketVerbindung() = default;

    // The next message; nothing once the link closed or failed (for good).
    virtual boost::asio::awaitable<std::optional<WebSocketNachricht>> empfangen() = 0;
    virtual void text(std::string daten) = 0;
    virtual void binaer(std::string daten) = 0;
    // Sends the close frame after what is queued; later sends are dropped.
    virtual void schliessen(std::uint16_t code) = 0;
    // Messages queued and not yet written.
    virtual std::size_t wartend() const = 0;
};

using WebSocketVerbindungPtr = std::shared_ptr<WebSocketVerbindung>;

class WebSocketClient {
public:
    WebSocketClient() = delete;

    // Connects and upgrades; throws client::HTTPError (a refused upgrade carries its status)
    // or std::system_error. Plain ws only to a loopback host.
    static boost::asio::awaitable<WebSocketVerbindungPtr> oeffnen(std::string url, WebSocketOptionen optionen);
};

} // namespace kelvane
