#pragma once

// Keeps the Vuvezivir buttons in step with the session: the live button, the listener count
// and the scene buttons. Statuses are coalesced by a debounce, only buttons whose style
// changed are sent, and after a failure the next pass waits for the retry interval; every
// request is bounded by its time-outs, so a Vuvezivir that hangs holds up only this pusher.
//
// An actor on its own strand: update() may be called from any thread; the other operations
// are awaited and enter the strand first. The state below is touched only there.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/records/Clock.hpp"
#include "core/records/LogLevel.hpp"
#include "core/records/SessionInfo.hpp"
#include "server/control/VuvezivirButton.hpp"
#include "server/control/VuvezivirStyle.hpp"

namespace kelvane {

class VuvezivirPush;
using VuvezivirPushPtr = std::shared_ptr<VuvezivirPush>;

class VuvezivirPush final : public std::enable_shared_from_this<VuvezivirPush> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    // Callable from any thread; must not block.
    using Log = std::function<void(LogLevel, std::string)>;
    // Waits the given seconds; a cancelled wait returns quietly.
    using Sleep = std::function<Task<void>(double seconds)>;

    static constexpr double requestTimeoutSeconds = 2.0;

    struct Timing {
        double debounce = 0.25;
        double retryInterval = 5.0;
        // Seconds since 1970 for lastPush; by default the wall clock.
        ClockPtr wall;
        // Measures the retry interval; by default a monotonic clock.
        ClockPtr monotonic;
        // By default a steady timer on the pusher's strand.
        Sleep sleep;
    };

    struct Counters {
        std::optional<std::string> lastError;
        // Seconds since 1970.
        std::optional<double> lastPush;
        // HTTP requests started, failed ones too.
        std::int64_t pushCount = 0;
    };

    // `baseURL` as baseURL() gives it; a page below 1 is page 1.
    static VuvezivirPushPtr create(boost::asio::any_io_executor executor, std::string baseURL, std::int64_t page,
                                   std::vector<VuvezivirButton> buttons, Log log, Timing timing);

    struct Private {};
    VuvezivirPush(Private, boost::asio::any_io_executor executor, std::string baseURL, std::int64_t page,
                  std::vector<VuvezivirButton> buttons, Log log, Timing timing);

    const std::string& baseURL() const { return baseURL_; }
    std::int64_t page() const { return page_; }
    const std::vector<VuvezivirButton>& buttons() const { return buttons_; }

    // The newest status replaces an older pending one; a pass follows after the debounce.
    void update(SessionInfo status);
    // The end of the debounce: one pass with the pending status.
    Task<void> fire();
    // One pass. Without force only changed buttons are sent and nothing is thrown; with force
    // every button is sent and the first failure is thrown.
    Task<void> push(SessionInfo status, bool force);
    // A forced pass; the number of configured buttons.
    Task<std::int64_t> pushAll(SessionInfo status);
    // Ends the wait and drops the pending status; a pass under way finishes.
    Task<void> stop();
    Task<Counters> counters();

    // The request URL: the base's path, /api/location/<page>/<row>/<column>/style and the
    // style as query.
    std::string url(const VuvezivirButton& button, const VuvezivirStyle& style) const;
    // The delay of the next timer from now: the debounce, or longer while the retry interval
    // after a failure runs. On the strand.
    double scheduleDelay() const;

    // "scheme://host:port" of a typed address ("http" and port 8000 when left out); path,
    // query, fragment and user information dropped. None for an empty text or one without host.
    static std::optional<std::string> baseURL(std::string_view typed);
    // The host of such a URL, an IPv6 address without its brackets.
    static std::optional<std::string> host(std::string_view url);
    // The German text of a failure for lastError, the log and the adapter test.
    static std::string message(std::exception_ptr error);

private:
    void schedule();
    Task<void> timerTask(double delay);
    Task<void> send(const VuvezivirStyle& style, const VuvezivirButton& button);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::string baseURL_;
    const std::int64_t page_;
    const std::vector<VuvezivirButton> buttons_;
    const Log log_;
    const Timing timing_;
    const HTTPClient client_;
    boost::asio::steady_timer timer_;

    // On the strand.
    std::optional<SessionInfo> pending_;
    bool timerArmed_ = false;
    bool inFlight_ = false;
    std::vector<std::pair<VuvezivirButton, VuvezivirStyle>> sent_;
    bool failing_ = false;
    std::optional<double> lastFailure_;
    Counters counters_;
};

} // namespace kelvane
