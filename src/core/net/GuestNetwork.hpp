#pragma once

// Which IP networks count as guest networks right now. Asked for every request by the
// online gate and for every visitor socket; it reads the machine's interfaces lazily, at
// most once per refresh interval for those frequent questions.
//
// Thread safety: every operation may be called from any thread. All state sits under one
// lock, which is never held while the address source runs; results are copies.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/net/GuestNetSettings.hpp"
#include "core/net/IPNetwork.hpp"
#include "core/net/NetInterface.hpp"
#include "core/records/Clock.hpp"
#include "core/records/GuestNetStatus.hpp"

namespace kelvane {

// What the operating system says about the machine's network.
struct AddressSnapshot {
    // IPv4 addresses of the interfaces that are up, sorted by name, then address.
    std::vector<NetInterface> interfaces;
    // Interface that carries the default route.
    std::optional<std::string> primary;
    // Address of the default router.
    std::optional<std::string> router;
};

// Callable from any thread.
using AddressSource = std::function<AddressSnapshot()>;

class GuestNetwork {
public:
    struct State {
        GuestNetSettings settings;
        int port = 80;
        std::vector<NetInterface> interfaces;
        std::optional<std::string> primary;
        std::optional<std::string> router;
        // Monotonic seconds of the last read of the source.
        std::optional<double> refreshedAt;
        std::map<PeerNet, std::int64_t> phones;
    };

    // `clock` measures the age of the interface data; by default a monotonic clock.
    GuestNetwork(AddressSource source, double refreshEvery, ClockPtr clock = nullptr);
    GuestNetwork(const GuestNetwork&) = delete;
    GuestNetwork& operator=(const GuestNetwork&) = delete;

    // Reads the interfaces (getifaddrs) and the default route (/proc/net/route).
    static AddressSource systemSource();
    // The production filter: the system source, renewed every 3 s.
    static std::shared_ptr<GuestNetwork> makeSystem();

    void apply(GuestNetSettings settings);
    GuestNetSettings settings() const;
    void setPort(int port);
    // Reads the source first when `refresh` is true or the data is older than the interval.
    State state(bool refresh);
    // The interfaces after a forced read.
    std::vector<NetInterface> interfaceList();
    std::vector<IPNetwork> networks();

    // A peer is a guest when its own address, or the machine's address it reached, lies in
    // a guest network. Addresses are 4 or 16 bytes (IPv4-mapped ones given as IPv4); an
    // empty one is absent.
    bool isGuest(std::span<const std::uint8_t> remote, std::span<const std::uint8_t> local);
    bool isGuest(const std::vector<std::string>& addresses);

    void visitorConnected(PeerNet net);
    // Never below 0.
    void visitorDisconnected(PeerNet net);
    GuestNetStatus status();

    static std::vector<IPNetwork> effectiveNetworks(const GuestNetSettings& settings,
                                                    const std::vector<NetInterface>& interfaces);
    // The one network of that interface; none when it has none or several.
    static std::optional<IPNetwork> soleNetwork(const std::string& name, const std::vector<NetInterface>& interfaces);
    // Interfaces inside a guest network, the configured one first.
    static std::vector<NetInterface> guestInterfaces(const GuestNetSettings& settings,
                                                     const std::vector<NetInterface>& interfaces);
    static GuestNetStatus makeStatus(const GuestNetSettings& settings, const std::vector<NetInterface>& interfaces,
                                     const std::optional<std::string>& primary,
                                     const std::optional<std::string>& router, int port,
                                     const std::map<PeerNet, std::int64_t>& phones);

    // In interface mode without a stored network: the settings with the interface's sole
    // network among `interfaces` filled in, when it has exactly one. What a stored admin
    // patch leaves open is filled this way, from a fresh interfaceList().
    static GuestNetSettings withSoleNetwork(GuestNetSettings settings, const std::vector<NetInterface>& interfaces);

private:
    // Reads the source when stale; `lock` is held on entry and on return.
    void refreshIfStale(std::unique_lock<std::mutex>& lock, bool force);
    void recompute();

    const AddressSource source_;
    const double refreshEvery_;
    const ClockPtr clock_;

    mutable std::mutex mutex_;
    State state_;
    // effectiveNetworks of the settings and interfaces in state_, kept current so the
    // per-request question parses nothing.
    std::vector<IPNetwork> effective_;
};

using GuestNetworkPtr = std::shared_ptr<GuestNetwork>;

} // namespace kelvane
