#pragma once

// The internet tunnel: phones outside the church's network reach the built-in server through
// the helper program `cloudflared`, run as a child process that connects outward and
// publishes the server under one fixed public address. The tunnel starts and stops that
// process, hands it its token, follows its log output to know whether it is connected, starts
// it again 5 s after it ended by itself, and offers a snapshot of its state.
//
// The child runs with a small environment of its own (PATH, HOME, locale, proxies and
// TUNNEL_TOKEN), never the program's keys; the token is never on its command line or in a
// log line. Every child is tracked by its pidfd and a PID file (with its start time and
// executable) under the runtime folder, so that a later run ends only tunnels of this program
// that are still the same processes, never anything found by name.
//
// Thread safety: `state_` (enabled, process, snapshot, generation) is guarded by `mutex_`;
// neither the log callback nor process operations run while it is held. The start (clean-up
// of left-overs and launch), the output reader, the exit watch and the restart timer run on
// the tunnel's own strand of a process-wide pool, never on the caller's thread: setEnabled()
// returns at once. Every switch raises the generation, so late events of an earlier process
// (output, its end, a pending restart) change nothing.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

#include "core/net/TunnelHelper.hpp"

namespace kelvane {

struct TunnelProcess;

struct OnlineTunnelOptions {
    // Where the helper is; none: TunnelHelper::binaryURL().
    std::function<std::optional<std::filesystem::path>()> binary;
    // The token; none: token().
    std::function<std::optional<std::string>()> token;
    std::chrono::milliseconds restartDelay{5000};
    // Where the PID files of running tunnels are kept; empty: runtimeDirectory().
    std::filesystem::path runtimeFolder;
    // How long an ended tunnel may take to exit after SIGTERM before it gets SIGKILL.
    std::chrono::milliseconds killAfter{3000};
};

class OnlineTunnel : public std::enable_shared_from_this<OnlineTunnel> {
public:
    struct Snapshot {
        // "off", "unavailable", "starting", "online" or "error".
        std::string state = "off";
        // Currently registered tunnel connections.
        std::int64_t connections = 0;
        // The last error; empty when none.
        std::string error;
        bool operator==(const Snapshot&) const = default;
    };

    // (message, warning).
    using Log = std::function<void(const std::string&, bool)>;

    using Options = OnlineTunnelOptions;

    static constexpr std::string_view address = TunnelHelper::address;
    static constexpr std::string_view keychainService = "Tavrolux-Tunnel";
    static constexpr std::size_t errorLimit = 160;
    static constexpr std::string_view missingBinaryError =
        "cloudflared fehlt in dieser Version (nur in der Version vom Update-Server)";
    static constexpr std::string_view missingTokenError = "Tunnel-Schlüssel fehlt";

    // In state "off"; starts nothing.
    static std::shared_ptr<OnlineTunnel> create(Log log, Options options = {});
    // Ends the running child, if any.
    ~OnlineTunnel();

    // Switches the tunnel on or off; the same value again changes nothing. Never fails:
    // failures become states and log messages.
    void setEnabled(bool on);
    void stop() { setEnabled(false); }
    bool enabled() const;
    Snapshot snapshot() const;
    // The process id of the running child; none while none runs.
    std::optional<int> childPID() const;

    // KELVANELIVE_TUNNEL_TOKEN when not empty, else the keychain item (when keychain use is
    // allowed), else the installation's key file. Blocking (keychain).
    static std::optional<std::string> token();
    // $XDG_RUNTIME_DIR/KelvaneLive/tunnel, else the user's cache folder's KelvaneLive/tunnel.
    static std::filesystem::path runtimeDirectory();
    // The environment of the child: PATH, HOME, the locale and proxy variables of `environ`
    // as far as set, and TUNNEL_TOKEN.
    static std::vector<std::string> childEnvironment(char** environ, const std::string& token);
    // Ends every tunnel this process started that still runs (SIGTERM, then SIGKILL for those
    // still running after `grace`), and waits for them. For the program's quit.
    static void terminateAll(std::chrono::milliseconds grace = std::chrono::seconds(2));

    // One line of the helper's output, as the reader hands it on, for generation `g`.
    void handleLine(std::string_view line, std::uint64_t g);
    std::uint64_t generation() const;

    struct Private {};
    OnlineTunnel(Private, Log log, Options options);

private:
    struct State {
        bool enabled = false;
        std::shared_ptr<TunnelProcess> process;
        Snapshot snapshot;
        std::uint64_t generation = 0;
    };

    void start(std::uint64_t g);
    void update(const std::string& state, const std::string& error, std::uint64_t g);
    void readOutput(std::shared_ptr<TunnelProcess> process, std::uint64_t g);
    void watchExit(std::shared_ptr<TunnelProcess> process, std::uint64_t g);
    void ended(const std::shared_ptr<TunnelProcess>& process, int status, std::uint64_t g);
    void log(const std::string& message, bool warning) const;
    std::filesystem::path runtimeFolder() const;

    const Log log_;
    const Options options_;
    boost::asio::strand<boost::asio::any_io_executor> strand_;

    mutable std::mutex mutex_;
    State state_;
};

using OnlineTunnelPtr = std::shared_ptr<OnlineTunnel>;

} // namespace kelvane
