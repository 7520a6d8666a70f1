#pragma once

// The sibling applications this program knows of: found by DNS-SD, entered by hand, seen as
// senders of verified or of refused signed requests. Each entry keeps where the app is, how it
// became known and the outcome of the last coupling check. Entries are keyed by kind and name;
// a DNS-SD entry is named by its instance name, a hand entry by the address as typed.
//
// Thread safety: every operation may be called from any thread. The entries are guarded by
// `mutex_`, the change counter by `versionMutex_`; the counter is raised after the entries'
// lock is released, and no lock is held while another is taken.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

class CouplingHubApps {
public:
    struct App {
        std::string art;
        std::string name;
        std::optional<std::string> host;
        std::optional<int> port;
        std::set<std::string> sources;
        std::optional<std::string> networkInterface;
        double found = 0;
        std::optional<double> lastSeen;
        std::optional<bool> coupled;
        std::optional<double> checked;
        std::optional<std::string> error;
        bool passwordWrong = false;
        std::optional<double> refusedAm;
        bool gone = false;
        std::string path;

        // "10.0.0.5:9000", "[fe80::1]:9000"; none without host or port.
        std::optional<std::string> address() const;
        // "weg", "gekoppelt", "passwort_falsch", "nicht_erreichbar" or "gefunden".
        std::string status() const;
        JSON json() const;
        bool operator==(const App&) const = default;
    };

    // This program's own instance name; requests of kind translation from it are ignored.
    explicit CouplingHubApps(std::function<std::string()> ownName = {});

    // By kind, then name.
    std::vector<App> list() const;
    std::int64_t change() const;
    void update(const std::string& art, const std::string& name, double now, const std::function<void(App&)>& change);
    void remove(const std::function<bool(const App&)>& wo);
    // Gone entries last seen more than 600 s ago; rejected-only entries older than 600 s.
    void cleanUp(double now);
    void requestSeen(const std::string& art, const std::optional<std::string>& device,
                     const std::optional<std::string>& address, double now);
    // Only kinds presenter, show and bridge. A known app is matched by the peer address only
    // (the device name is not signed); at most 10 entries known only from refusals, the oldest
    // giving way to a new one.
    void refused(const std::string& art, const std::optional<std::string>& device,
                 const std::optional<std::string>& address, const std::string& error, double now);
    JSON jsonList() const;

    static constexpr std::size_t maxRefused = 10;
    static constexpr double alterLimit = 600;

private:
    void hochzaehlen();

    std::function<std::string()> ownName_;
    mutable std::mutex mutex_;
    std::map<std::string, App> state_; // guarded by mutex_
    mutable std::mutex versionMutex_;
    std::int64_t version_ = 0; // guarded by versionMutex_
};

} // namespace kelvane
