#pragma once

// The visitor phones, grouped by language: every event is rendered once per language and
// handed as one shared frame to each phone's socket, written at once where the socket takes
// it, with no task of the phone woken. An event reaches only the languages it concerns.
// Joining and leaving take constant time; hello and backlog come from an introduction that
// is fetched once per change of the session and shared by every phone that joins meanwhile.
// One timer pings every phone. A language with many readers is written by two threads at
// once, the caller's and a second sender of the fan-out's own, each to half of its phones, so
// an event reaches them in half the time and a busy core does not hold them all up.
//
// Thread safety: every public operation may be called from any thread. `mutex_` guards the
// topics, every phone's state and the sentence times; `introMutex_` guards the introduction.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/control/SessionStatusController.hpp"
#include "core/pipeline/Clock.hpp"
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
    // Readers of one language from which on the second sender takes half of them.
    static constexpr std::size_t splitFrom = 256;

    VisitorFanout(boost::asio::any_io_executor executor, SessionStatusControllerPtr controller, ClockPtr clock,
                  std::chrono::milliseconds pingEvery);
    ~VisitorFanout();

    // Joins the language's readers at once; events wait in the phone until introduce().
    PhonePtr join(const std::string& language, FrameSinkPtr sink);
    // Sends the intro frames, then the events held since join, and from then on every event.
    void introduce(const PhonePtr& phone, VisitorState state, const Intro::ForLanguage& intro);
    // Unknown or already gone: nothing.
    void leave(const PhonePtr& phone);

    // Shared by every phone that joins until the next change; a fetch that a change overtook
    // still serves the phones that joined before it began.
    boost::asio::awaitable<IntroPtr> intro(const PhonePtr& phone);

    // The broadcaster's tap.
    void take(const SharedServerEvent& event);

    void startPings();
    // Cuts every phone off, now and when it joins later.
    void stop();

    std::size_t phoneCount() const;

private:
    struct Topic {
        std::vector<Phone*> phones;
    };
    struct FrameOf {
        const std::string* text;
        SharedFrame frame;
    };

    void render(Phone& phone, const ServerEvent& event, double now, std::vector<SharedText>& texts,
                std::vector<FrameOf>& frames);
    // Hands `phones` the event; the caller holds `mutex_`.
    void reach(Phone* const* phones, std::size_t count, const SharedServerEvent& event, double now);

    // The second sender: runs one job at a time, given and awaited by take() under `mutex_`.
    // It takes no lock of the fan-out's, so the wait cannot deadlock.
    class Sender {
    public:
        ~Sender();
        void start(std::function<void()> job);
        void wait();

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        std::function<void()> job_;
        std::exception_ptr failure_;
        bool busy_ = false;
        bool quit_ = false;
        std::thread thread_;
    };
    void renewIntro();
    static boost::asio::awaitable<void> pingLoop(std::weak_ptr<VisitorFanout> weak,
                                                 std::shared_ptr<boost::asio::steady_timer> timer,
                                                 std::chrono::milliseconds every);
    void pingAll();

    boost::asio::any_io_executor strand_;
    const SessionStatusControllerPtr controller_;
    const ClockPtr clock_;
    const std::chrono::milliseconds pingEvery_;

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Topic> topics_;
    std::size_t phones_ = 0;
    // Counts the hand-outs; a phone notes the count it joined at.
    std::uint64_t handOuts_ = 0;
    SentenceTimes times_;
    bool stopped_ = false;
    std::shared_ptr<boost::asio::steady_timer> pingTimer_;
    Sender sender_;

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
