#pragma once

// The coupling with the sibling applications as the desktop's connections page drives it: the
// hub's state, the shared password, checks, Bonjour and hand-entered addresses, and whether the
// MCP endpoint can be used. The defaults answer as an engine without the coupling hub.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

// The coupling hub as the desktop shows it.
struct AppCouplingHubState {
    struct App {
        std::string art;
        std::string name;
        // "host:port", an IPv6 host in brackets; absent when host or port is unknown.
        std::optional<std::string> address;
        // "weg", "gekoppelt", "passwort_falsch", "gefunden" or "nicht_erreichbar".
        std::string phase;
        std::optional<std::string> error;
        // Seconds since 1970 it was last seen, else last checked.
        std::optional<double> last;
        bool fromHand = false;

        std::string id() const { return art + "|" + name; }
        bool operator==(const App&) const = default;
    };

    bool serverRunning = false;
    bool passwordSet = false;
    std::optional<std::string> checkCode;
    bool bonjour = false;
    std::optional<std::string> hint;
    std::int64_t manual = 0;
    // In the hub's order: by kind, then name.
    std::vector<App> apps;
    std::map<std::string, std::string> manualPerKind;
    bool operator==(const AppCouplingHubState&) const = default;
};

// Whether the MCP endpoint can be used: it admits only the admin token.
struct AppMCPState {
    bool tokenSet = false;
    std::int64_t port = 8080;
    bool operator==(const AppMCPState&) const = default;
};

class CouplingEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~CouplingEngine() = default;

    virtual Task<std::optional<AppCouplingHubState>> hubState();
    // A message; absent on success.
    virtual Task<std::optional<std::string>> couplingPasswordSet(std::optional<std::string> password);
    virtual Task<void> hubCheck();
    virtual Task<void> hubBonjour(bool on);
    virtual Task<std::optional<std::string>> hubAddressSet(std::string art, std::string address);
    virtual Task<AppMCPState> mcpState();
};

using CouplingEnginePtr = std::shared_ptr<CouplingEngine>;

} // namespace kelvane
