#pragma once

// Fans the session's events out to every event connection (visitor sockets, admin socket,
// API streams). Each event is wrapped once into a shared value, which also carries the texts
// its receivers render from it (so receivers alike share one render); the receivers are
// snapshotted under the lock, the lock released, and the same value pushed into every
// subscription's own buffer, which keeps the newest 500 and silently drops older ones. A
// slow subscriber so costs at most its own buffer and never holds up the others.
//
// A status snapshot follows shortly after status-relevant changes: the first change marks the
// status dirty and starts one 0.25 s window; at its end one snapshot goes to all.
//
// Visitor phones do not subscribe one by one: the visitor fan-out takes every event once
// through the tap, on the thread that hands the event out, and passes it on to the network
// loops that write its phones (VisitorFanout.hpp); it counts them here with joinReader and
// leaveReader.
//
// Thread safety: every public operation may be called from any thread; the fields below
// `mutex_` are guarded by it. The pump and the debounce run on the broadcaster's strand and
// hold it weakly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "core/control/SessionStatusController.hpp"
#include "core/util/AsyncStream.hpp"
#include "server/ServerEvent.hpp"

namespace kelvane {

class Broadcaster : public std::enable_shared_from_this<Broadcaster> {
public:
    using Stream = AsyncStream<SharedServerEvent>;
    static constexpr std::size_t bufferSize = 500;

    Broadcaster(boost::asio::any_io_executor executor, SessionStatusControllerPtr controller,
                std::chrono::milliseconds statusDelay = std::chrono::milliseconds(250));
    ~Broadcaster();

    // Starts reading the session's events; a second call while a pump exists does nothing.
    void start();
    // Ends the pump and the pending window, finishes every subscriber's stream and forgets
    // subscriptions and counts (the tap's readers leave on their own). Ids keep counting.
    void stop();

    // With a language the subscription counts as a reader of it and marks the status dirty.
    std::pair<std::int64_t, Stream> subscribe(std::optional<std::string> language);
    // An unknown id changes nothing.
    void unsubscribe(std::int64_t id, std::optional<std::string> language);
    void broadcast(ServerEvent event);

    // Takes every event before the subscriptions get it, on the thread that hands it out;
    // it must not wait. Set once, before start().
    using Tap = std::function<void(const SharedServerEvent&)>;
    void setTap(Tap tap);
    // A reader of a language that takes its events through the tap; it counts like a
    // visitor subscription in readers(), subscriberCount() and reloadAll().
    void joinReader(const std::string& language);
    void leaveReader(const std::string& language);
    // Hands `reload` to everyone; the number of open visitor subscriptions.
    std::int64_t reloadAll();

    // The pump's step, callable directly.
    void deliver(PipelineEvent event);

    // Open visitor subscriptions per language; only languages with at least one.
    std::map<std::string, std::int64_t> readers() const;
    std::size_t subscriberCount() const;
    // Whether a status window waits to end (and then perhaps to fetch a status): what a test
    // waits for instead of for time.
    bool statusWindowOpen() const;

    // The 15 cases after which a status snapshot is due.
    static bool isStatusRelevant(PipelineEvent::Kind kind);

private:
    using Feed = Stream::Continuation;
    using Snapshot = std::shared_ptr<const std::vector<Feed>>;

    void handOut(const SharedServerEvent& event);
    void markStatusDirty(std::unique_lock<std::mutex>& lock);
    void rebuildSnapshot();
    static boost::asio::awaitable<void> pump(std::weak_ptr<Broadcaster> weak, AsyncStream<PipelineEvent> events);
    static boost::asio::awaitable<void> statusWindow(std::weak_ptr<Broadcaster> weak, std::uint64_t generation,
                                                     std::chrono::milliseconds delay);
    boost::asio::awaitable<void> sendStatus(std::uint64_t generation);

    boost::asio::any_io_executor strand_;
    const SessionStatusControllerPtr controller_;
    const std::chrono::milliseconds statusDelay_;

    mutable std::mutex mutex_;
    std::map<std::int64_t, Feed> subscribers_;
    Snapshot snapshot_;
    std::int64_t nextID_ = 1;
    std::map<std::string, std::int64_t> readers_;
    std::size_t tapReaders_ = 0;
    Tap tap_;
    bool pumping_ = false;
    std::shared_ptr<boost::asio::cancellation_signal> pumpSignal_;
    bool statusDirty_ = false;
    bool windowOpen_ = false;
    // Bumped by stop(), so a window opened before it sends nothing.
    std::uint64_t windowGeneration_ = 0;
};

using BroadcasterPtr = std::shared_ptr<Broadcaster>;

} // namespace kelvane
