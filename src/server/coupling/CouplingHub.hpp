#pragma once

// The coupling hub of one web server: it advertises this program by DNS-SD on the allowed
// interfaces and browses for the sibling apps, merges the hand-entered addresses into the list
// of known apps, checks every app with an address every 30 s (and on demand) with a signed GET
// of its check path, removes stale entries, and owns the per-start internal secret with which
// the signed-request middleware marks the requests it verified.
//
// Thread safety: every public operation may be called from any thread. Each mutable field has
// a short lock of its own (`settingsMutex_`, `taskMutex_`, `portMutex_`,
// `hintMutex_`), never two at once and none across waiting, network or file work. The
// app list has its own locks. The hub task runs on a strand of its own and holds the hub weakly.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "core/coupling/Bonjour.hpp"
#include "core/coupling/Coupling.hpp"
#include "core/coupling/CouplingHubApps.hpp"
#include "core/coupling/DnsSd.hpp"
#include "core/net/GuestNetwork.hpp"
#include "core/records/Clock.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class HTTPClient;

struct CouplingHubSettings {
    struct Manual {
        std::string address;
        std::string art;
        bool operator==(const Manual&) const = default;
    };
    bool bonjour = true;
    std::vector<Manual> manual;
    bool operator==(const CouplingHubSettings&) const = default;

    static constexpr std::size_t maxManual = 20;
    JSON json() const;
    // Both members with exactly their types; none otherwise.
    static std::optional<CouplingHubSettings> offFile(const JSON& object);
};

// The desktop's per-kind address field shows this text.
class CouplingHubInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CouplingHub : public std::enable_shared_from_this<CouplingHub> {
public:
    static constexpr std::string_view appVersion = "1";

    struct Config {
        CouplingPtr coupling;
        std::optional<std::filesystem::path> file;
        bool bonjourAllowed = false;
        GuestNetworkPtr guest;
        // None: nothing is advertised or browsed.
        DnsSdPtr dnssd;
        // Wall seconds since 1970.
        ClockPtr clock;
        // The computer's name; by default the host name.
        std::function<std::string()> rechnername;
        // The per-start internal secret; by default 32 bytes of the system's randomness as
        // hexadecimal text. Throws when there is no randomness.
        std::function<std::string()> secret;
        // The checks' time-outs: per request and for the whole request.
        std::chrono::milliseconds requestTime{4000};
        std::chrono::milliseconds totalTime{6000};
        std::chrono::milliseconds roundsGap{30000};
    };

    static std::shared_ptr<CouplingHub> create(boost::asio::any_io_executor executor, Config config);
    ~CouplingHub();

    const CouplingPtr& coupling() const { return config_.coupling; }
    const std::shared_ptr<CouplingHubApps>& apps() const { return apps_; }
    // Empty when the system gave no randomness at start: then no request counts as verified.
    const std::string& internalSecret() const { return internSecret_; }

    // Stores the port, merges the hand entries and (re)starts the hub task.
    void start(int port);
    // Cancels the hub task and withdraws the advertisement and the browse.
    void stop();

    boost::asio::awaitable<JSON> stateJSON();
    boost::asio::awaitable<void> nowCheck();
    boost::asio::awaitable<void> checkApps();
    void manualMatch();
    std::optional<std::string> hintText() const;
    std::string geraetename() const;

    // Settings (zentrale.json).
    bool bonjourActive() const;
    std::size_t manualCount() const;
    // (art, address) in stored order.
    std::vector<std::pair<std::string, std::string>> manualList() const;
    CouplingHubSettings settings() const;
    // Throws APIError::badRequest with the German text of the first refused element, WriteError
    // when the file cannot be written (nothing changes then).
    void settingsSet(const JSON& object);
    void bonjourSet(bool on);
    // Throws CouplingHubInputError.
    void addressSet(const std::string& art, const std::string& address);

    // One turn's Bonjour step and pruning, for the task and the tests.
    void bonjourRound();
    void cleanUp();

    static std::string ablehnungsHint(const std::optional<std::string>& reason);

private:
    CouplingHub(boost::asio::any_io_executor executor, Config config);
    static boost::asio::awaitable<void> run(std::weak_ptr<CouplingHub> weak, std::chrono::milliseconds gap);
    // A changed Bonjour switch applied at once while the hub task runs.
    void bonjourNow();
    boost::asio::awaitable<void> appCheck(CouplingHubApps::App app, KelvaneCoupling::Key key);
    double now() const { return config_.clock->now(); }

    boost::asio::any_io_executor executor_;
    boost::asio::any_io_executor strand_;
    Config config_;
    std::shared_ptr<CouplingHubApps> apps_;
    std::shared_ptr<BonjourDisplay> display_;
    std::shared_ptr<BonjourSearch> search_;
    std::shared_ptr<const HTTPClient> client_;
    const std::string internSecret_;

    mutable std::mutex settingsMutex_;
    CouplingHubSettings settings_; // guarded by settingsMutex_
    mutable std::mutex taskMutex_;
    std::shared_ptr<boost::asio::cancellation_signal> running_; // guarded by taskMutex_
    mutable std::mutex portMutex_;
    int port_ = 0; // guarded by portMutex_
    mutable std::mutex hintMutex_;
    std::optional<std::string> hint_; // guarded by hintMutex_

    // The hub task's own bookkeeping; only the task (on strand_) touches it.
    std::optional<std::vector<std::string>> shown_;
    bool searches_ = false;
};

using CouplingHubPtr = std::shared_ptr<CouplingHub>;

} // namespace kelvane
