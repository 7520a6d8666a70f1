#pragma once

// Slows password guessing from one peer address: after 5 failed logins within 10 minutes
// every further attempt from that address waits first, 1 s and doubling per failure up to
// 30 s, before its password is even checked. Attempts of one address queue behind each other,
// so parallel requests gain nothing; other addresses are never slowed. When too many attempts
// of one address wait, a further one is not queued: its password is checked at once and only
// a wrong one is refused, so a flood of guesses cannot lock out whoever knows the password.
// The replies themselves stay exactly as they were.
//
// Thread safety: every operation may be called from any thread (one lock).

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kelvane {

class LoginThrottle {
public:
    static constexpr std::size_t freeFailures = 5;
    static constexpr double window = 600;
    static constexpr double firstDelay = 1;
    static constexpr double maxDelay = 30;
    // More attempts than this waiting at once from one address are not queued.
    static constexpr std::size_t maxWaiting = 8;

    // Seconds the attempt must wait before its password is checked (0 for an address in good
    // standing); then it holds a turn, and exactly one finished() must follow. None when too
    // many attempts of this address wait already: the attempt holds no turn, its password is
    // checked at once and unqueued() follows instead.
    std::optional<double> admit(const std::string& peer, double now);
    // After the check; a success forgets the address's failures. The number of failures of
    // the address within the window, this one included (0 after a success).
    std::size_t finished(const std::string& peer, double now, bool success);
    // The same for an attempt that admit() did not queue.
    std::size_t unqueued(const std::string& peer, double now, bool success);

    std::size_t trackedPeers() const;

private:
    struct Peer {
        std::deque<double> failures;
        // Earliest time the next attempt may be checked.
        double nextTurn = 0;
        std::size_t waiting = 0;
    };
    static void prune(Peer& peer, double now);
    static double delayAfter(std::size_t failures);
    std::size_t record(const std::string& peer, double now, bool success, bool queued);
    void forgetIdle(double now);

    mutable std::mutex mutex_;
    std::map<std::string, Peer> peers_;
};

} // namespace kelvane
