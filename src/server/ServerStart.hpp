#pragma once

// How the program brings the web server up and down: make a LiveServer, run it and wait a
// bounded time for it to listen; on failure stop it again and say why, in German. A stop
// always makes the next start build a new server object.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "server/LiveServer.hpp"

namespace kelvane {

// "Port 8080: Port belegt (läuft schon eine andere Instanz?)"
class ServerStartError : public std::runtime_error {
public:
    ServerStartError(int port, std::string reason);
    int port() const noexcept { return port_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    int port_;
    std::string reason_;
};

struct StartedServer {
    LiveServerPtr server;
    int port = 0;
    // "Server gestartet auf Port 8080, Web-Ordner web"
    std::string logLine;
};

// Runs a server built from `config` and waits at most `wait` for its port. Throws
// ServerStartError, with the server stopped, when it fails or does not listen in time.
boost::asio::awaitable<StartedServer> startLiveServer(boost::asio::any_io_executor executor, LiveServerConfig config,
                                                      std::chrono::milliseconds wait = std::chrono::seconds(3));

} // namespace kelvane
