#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/control/ControllerRoles.hpp"
#include "core/coupling/Coupling.hpp"
#include "core/coupling/DnsSd.hpp"
#include "core/net/GuestNetwork.hpp"
#include "core/records/Clock.hpp"
#include "server/control/ControlAdapters.hpp"
#include "server/history/History.hpp"

namespace kelvane {

class ServiceKeys;

// Threshold of the server's own log.
enum class ServerLogLevel { trace, debug, info, notice, warning, error, critical };

// Timings of the server. The defaults are the ones phones and browsers rely on; tests
// shorten them instead of sleeping for real.
struct LiveServerTimings {
    std::chrono::milliseconds headerTimeout{30'000};
    std::chrono::milliseconds idleTimeout{120'000};
    std::chrono::milliseconds statusDelay{250};
    std::chrono::milliseconds visitorPing{15'000};
    std::chrono::milliseconds audioHeartbeat{5'000};
    std::chrono::milliseconds playlistPoll{200};
    int playlistPolls = 25;
    std::chrono::milliseconds webSocketPing{30'000};
    std::chrono::milliseconds webSocketCloseTimeout{15'000};
    std::chrono::milliseconds shutdownGrace{2'000};
    // Waited before the port is bound; tests lengthen it to play a server that is slow to listen.
    std::chrono::milliseconds listenDelay{0};
};

struct LiveServerConfig {
    LiveServerConfig(int port_, std::string host_, std::filesystem::path webRoot_, std::filesystem::path hlsRoot_,
                     ControllerRoles roles_, ServerLogLevel logLevel_)
        : port(port_), host(std::move(host_)), webRoot(std::move(webRoot_)), hlsRoot(std::move(hlsRoot_)),
          roles(std::move(roles_)), logLevel(logLevel_)
    {
    }

    // 0 lets the system choose.
    int port;
    // The engine binds "0.0.0.0", all interfaces.
    std::string host;
    std::filesystem::path webRoot;
    // One sub-folder per language with stream.m3u8 and its segments.
    std::filesystem::path hlsRoot;
    // The object that answers each role (the session and the areas that are their own roles);
    // empty: a server without a session, whose history records none of its areas.
    ControllerRoles roles;
    // Login sessions; none keeps them in memory only.
    std::optional<std::filesystem::path> sessionsFile;
    ServerLogLevel logLevel;
    // Used by the online gate, the visitor counts and the coupling hub; the engine passes the
    // live session's own filter, the one its settings are applied to. None: a system filter
    // of the server's own, which keeps the default settings (guest separation off).
    GuestNetworkPtr guestNetwork;
    bool bonjour = false;
    // The process's coupling password; none: one of the server's own (Coupling::standard
    // without a keychain store). The DNS-SD backend; none: nothing is advertised or browsed.
    CouplingPtr coupling;
    DnsSdPtr dnssd;
    std::optional<std::filesystem::path> hubFile;
    std::optional<std::filesystem::path> playbackFile;
    bool glassAdmin = false;
    // The change history of the settings areas; none: the server makes its own.
    HistoryPtr changeHistory;
    // The service keys behind /api/v1/dienste; none: the process's store (ServiceKeys::shared()).
    std::shared_ptr<ServiceKeys> serviceKeyStore;
    // The show-control adapters; without them the control-adapter routes do not exist.
    ControlAdaptersPtr controlAdapters;
    // Awaited with the control-adapter settings changed over the web, before the adapters
    // take them; the engine stores them, and what it throws (WriteError) is the route's answer
    // and leaves the adapters as they were. Empty: nothing is stored.
    std::function<boost::asio::awaitable<void>(ControlSettings)> onControlSettingsChanged;
    LiveServerTimings timings;
    // Files the cache keeps are answered on the connection itself (KeptFileAnswers.hpp);
    // false: every request goes through the router, as the tests compare.
    bool keptFilesOnConnection = true;
    // Wall time of the socket messages.
    ClockPtr clock = std::make_shared<WallClock>();
};

} // namespace kelvane
