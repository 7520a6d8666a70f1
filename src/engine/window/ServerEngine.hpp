#pragma once

// The built-in web server and what the desk's settings set about it: start and stop, the port
// and public address, the admin password and whether the service can be reached online. The
// shell starts the server through this role alone; the settings pages change the rest.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

struct AppNetworkSettings {
    std::int64_t port = 8080;
    std::string publicAddress;
    bool operator==(const AppNetworkSettings&) const = default;
};

class ServerEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~ServerEngine() = default;

    // Throws LiveEngineError (or passes on the cancellation of the waiting caller).
    virtual Task<void> startServer(int port) = 0;
    virtual Task<void> stopServer() = 0;
    virtual Task<AppNetworkSettings> networkSettings() = 0;
    virtual Task<void> saveNetworkSettings(AppNetworkSettings settings) = 0;
    virtual Task<void> resetAdminPassword() = 0;
    // The default does nothing.
    virtual Task<void> setOnlineAccess(bool on);
};

using ServerEnginePtr = std::shared_ptr<ServerEngine>;

} // namespace kelvane
