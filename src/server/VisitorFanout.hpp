#pragma once

// The visitor phones, grouped by the network loop their socket runs on and, within a loop, by
// language. An event is handed to each loop that has phones, as one post however many phones
// it has: the loop walks its own phones of the languages the event concerns and writes each
// its frames, where the socket takes them, with no task of the phone woken and no hop through
// the runtime's threads; the walk's writes go to the kernel together, a thousand to one
// submission (SendBatch), where the kernel grants io_uring, and one send() each where not. Texts and frames are made
// once per event for every loop and shared by reference. Events that wait while a loop is busy go out together, a
// phone's frames of them in one write. Joining and leaving take constant time; hello and backlog come from an
// introduction that is fetched once per change of the session and shared by every phone that joins meanwhile. One timer
// pings the phones, on each phone's own loop, a fifteenth of them at a time: every phone once per interval, and no loop
// stops for a round of all its phones at once, which at 20 000 phones would hold up the events behind it. A phone's
// ping (and the protocol ping of a silent one) rides on the next write a walk makes to it before the following tick, so
// a phone that gets events pays no system call for its pings; at 20 000 phones those were one write in thirty.
//
// A slow phone loses only its oldest frames (its socket's own queue keeps the newest); a loop
// that falls 10 000 events behind loses its oldest events. A walk takes at most 64 events, so
// a phone is never handed more at once than its queue holds, and the loop's other work (a
// socket that has room again, a phone that joins) comes between two walks.
//
// Thread safety: every public operation may be called from any thread. Each loop's share has
// a lock over its phones, their states and its sentence times, taken by the loop for a whole
// walk and by joins and leaves, which come from the same loop; its inbox has a lock of its
// own, so handing an event out never waits for a walk. `introMutex_` guards the introduction.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/control/SessionStatusController.hpp"
#include "core/records/Clock.hpp"
#include "server/ServerEvent.hpp"
#include "server/VisitorState.hpp"
#include "server/http/FrameSink.hpp"

namespace kelvane {

class VisitorFanout : public std::enable_shared_from_this<VisitorFanout> {
public:
    // What a joining phone is told first: the session's status and its newest sentences as
    // fetched once, with the hello and the whole backlog per language made on first use.
    class Intro {
    public:
        SessionInfo status;
        std::vector<Sentence> sentences;
        std::int64_t latest = 0;
        double now = 0;

        struct ForLanguage {
            SharedFrame hello;
            SharedFrame backlog;
            SeqSet sent;
        };
        // The frames of a phone of `language` asking from `since` (0: everything).
        ForLanguage forLanguage(const std::string& language, std::int64_t since, std::string_view bootID) const;

    private:
        mutable std::mutex mutex_;
        mutable std::map<std::string, ForLanguage, std::less<>> languages_;
    };
    using IntroPtr = std::shared_ptr<const Intro>;

    class Phone;
    using PhonePtr = std::shared_ptr<Phone>;

    // The pending events a phone holds between joining and its introduction.
    static constexpr std::size_t pendingLimit = 500;
    // The events a loop's inbox holds while the loop is busy, and those one walk takes.
    static constexpr std::size_t inboxLimit = 10'000;
    static constexpr std::size_t walkLimit = 64;

    VisitorFanout(boost::asio::any_io_executor executor, SessionStatusControllerPtr controller, ClockPtr clock,
                  std::chrono::milliseconds pingEvery);
    ~VisitorFanout();

    // Joins the language's readers at once; events wait in the phone until introduce(). The
    // phone's frames are written on `loop` (its socket's executor; a strand counts as the
    // executor under it); none: the fan-out's own executor.
    PhonePtr join(const std::string& language, FrameSinkPtr sink, boost::asio::any_io_executor loop = {});
    // Sends the intro frames, then the events held since join, and from then on every event.
    void introduce(const PhonePtr& phone, VisitorState state, const Intro::ForLanguage& intro);
    // Unknown or already gone: nothing. Waits for a walk of the phone's loop under way.
    void leave(const PhonePtr& phone);

    // Shared by every phone that joins until the next change; a fetch that a change overtook
    // still serves the phones that joined before it began.
    boost::asio::awaitable<IntroPtr> intro(const PhonePtr& phone);

    // The broadcaster's tap: never waits for a loop.
    void take(const SharedServerEvent& event);

    void startPings();
    // One tick of the ping timer (a fifteenth of the interval): the phones whose part of the
    // interval it is get their ping due. The timer's, and a test's without the timer.
    void pingTick();
    // Cuts every phone off, now and when it joins later.
    void stop();

    std::size_t phoneCount() const;
    // The loops that have had phones, for tests.
    std::size_t loopCount() const;

private:
    struct Topic {
        std::vector<Phone*> phones;
    };
    struct Loop;

    Loop& loopFor(const boost::asio::any_io_executor& executor);
    std::vector<Loop*> loops() const;
    void post(Loop& loop);
    void drain(Loop& loop);
    void walk(Loop& loop, const std::vector<SharedServerEvent>& events);
    static void prefetchPhone(const Phone* phone);
    static void prefetchSink(const Phone* phone);
    void pingLoop(Loop& loop, std::uint64_t tick);
    void renewIntro();
    static boost::asio::awaitable<void> pingTimer(std::weak_ptr<VisitorFanout> weak,
                                                  std::shared_ptr<boost::asio::steady_timer> timer,
                                                  std::chrono::milliseconds every);
    // The interval's parts, each pinging the phones of its own.
    static constexpr std::uint64_t pingSlices = 15;
    // Moved by the timer only; a phone's first ping is a whole interval after the tick it
    // joined at, and each one after it another interval later.
    std::atomic<std::uint64_t> pingTick_ = 0;

    const boost::asio::any_io_executor executor_;
    boost::asio::any_io_executor strand_;
    const SessionStatusControllerPtr controller_;
    const ClockPtr clock_;
    const std::chrono::milliseconds pingEvery_;

    // Guards the list of loops (which only grows) and the ping timer.
    mutable std::mutex loopsMutex_;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::atomic<bool> stopped_ = false;
    std::shared_ptr<boost::asio::steady_timer> pingTimer_;

    std::mutex introMutex_;
    IntroPtr intro_;
    // Raised by every change the introduction shows; an intro fetched under an older one is
    // not kept.
    std::uint64_t introGeneration_ = 0;
    std::uint64_t introFetchedAt_ = ~std::uint64_t{0};
    // Every join takes a ticket; a fetch serves the tickets below the one it began at.
    std::uint64_t tickets_ = 0;
    bool fetching_ = false;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> introWaiters_;
    IntroPtr lastFetched_;
    std::uint64_t lastFetchedTicket_ = 0;
};

using VisitorFanoutPtr = std::shared_ptr<VisitorFanout>;

} // namespace kelvane
