#pragma once

// The advertiser of this program's service and the browser for the sibling services, over the
// DNS-SD seam. The hub owns one of each and switches them with its Bonjour setting.
//
// Thread safety: `start` and `stop` may come from any thread; each class's mutex guards
// only its list of handles, and handles are released outside the lock. The browser's results
// arrive on the DNS-SD backend's own thread and write the known-app list through its lock.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/coupling/CouplingHubApps.hpp"
#include "core/coupling/DnsSd.hpp"

namespace kelvane {

class BonjourDisplay {
public:
    explicit BonjourDisplay(DnsSdPtr dnssd) : dnssd_(std::move(dnssd)) {}
    ~BonjourDisplay() { stop(); }

    // Replaces every earlier registration; the interfaces on which registering succeeded.
    std::vector<std::string> start(const std::string& name, int port, const std::vector<std::string>& interfaces,
                                   const std::map<std::string, std::string>& txt);
    void stop();
    std::vector<std::string> interfaces() const;

private:
    DnsSdPtr dnssd_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<DnsSd::Handle>> refs_; // guarded by mutex_
    std::vector<std::string> interfaces_;              // guarded by mutex_
};

class BonjourSearch : public std::enable_shared_from_this<BonjourSearch> {
public:
    using Guests = std::function<std::set<std::string>()>;
    using Clock = std::function<double()>;

    static std::shared_ptr<BonjourSearch> create(DnsSdPtr dnssd, std::shared_ptr<CouplingHubApps> apps, Guests guests,
                                                 Clock now);
    ~BonjourSearch();

    void start();
    void stop();
    // The whole current result set of one type (the backend's thread).
    void results(const std::vector<DnsSd::Fund>& finds, const std::string& serviceType);

private:
    BonjourSearch(DnsSdPtr dnssd, std::shared_ptr<CouplingHubApps> apps, Guests guests, Clock now);
    void resolve(const DnsSd::Fund& fund, const std::string& art, const std::string& name);

    DnsSdPtr dnssd_;
    std::shared_ptr<CouplingHubApps> apps_;
    Guests guests_;
    Clock now_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers_; // guarded by mutex_
};

} // namespace kelvane
