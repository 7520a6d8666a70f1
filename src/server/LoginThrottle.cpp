#include "server/LoginThrottle.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

// Addresses that failed long ago are dropped once this many are tracked.
constexpr std::size_t trackedLimit = 1024;

} // namespace

double LoginThrottle::delayAfter(std::size_t failures)
{
    if (failures < freeFailures) return 0;
    const double steps = static_cast<double>(failures - freeFailures);
    return std::min(maxDelay, firstDelay * std::pow(2.0, std::min(steps, 16.0)));
}

void LoginThrottle::prune(Peer& peer, double now)
{
    while (!peer.failures.empty() && now - peer.failures.front() >= window) peer.failures.pop_front();
}

void LoginThrottle::forgetIdle(double now)
{
    if (peers_.size() < trackedLimit) return;
    for (auto it = peers_.begin(); it != peers_.end();) {
        prune(it->second, now);
        if (it->second.failures.empty() && it->second.waiting == 0)
            it = peers_.erase(it);
        else
            ++it;
    }
}

std::optional<double> LoginThrottle::admit(const std::string& peer, double now)
{
    std::lock_guard lock(mutex_);
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        forgetIdle(now);
        it = peers_.emplace(peer, Peer{}).first;
    }
    Peer& p = it->second;
    prune(p, now);
    // Once an address has failed, its attempts still being checked count as failures too,
    // so a burst of parallel guesses cannot slip past the count. Parallel logins of an
    // address that never failed are not held up.
    const std::size_t pending = p.failures.size() + (p.failures.empty() ? 0 : p.waiting);
    const double step = delayAfter(pending);
    if (step == 0) {
        ++p.waiting;
        return 0.0;
    }
    if (p.waiting >= maxWaiting) return std::nullopt;
    // Each waiting attempt gets its own turn, a full step after the one before.
    const double turn = std::max(now, p.nextTurn) + step;
    p.nextTurn = turn;
    ++p.waiting;
    return turn - now;
}

std::size_t LoginThrottle::finished(const std::string& peer, double now, bool success)
{
    return record(peer, now, success, true);
}

std::size_t LoginThrottle::unqueued(const std::string& peer, double now, bool success)
{
    return record(peer, now, success, false);
}

std::size_t LoginThrottle::record(const std::string& peer, double now, bool success, bool queued)
{
    std::lock_guard lock(mutex_);
    auto it = peers_.find(peer);
    if (it == peers_.end()) return 0;
    Peer& p = it->second;
    if (queued && p.waiting > 0) --p.waiting;
    if (success) {
        p.failures.clear();
        p.nextTurn = 0;
    } else {
        prune(p, now);
        p.failures.push_back(now);
    }
    const std::size_t failures = p.failures.size();
    if (failures == 0 && p.waiting == 0) peers_.erase(it);
    return failures;
}

std::size_t LoginThrottle::trackedPeers() const
{
    std::lock_guard lock(mutex_);
    return peers_.size();
}

} // namespace kelvane
