/*
 * Sends the newest session status to the Vuvezivir buttons as HTTP style requests, leaving out
 * styles that have not changed. update stores the status in pending_ and arms one timer; when it
 * ends, fire takes the status and push goes through the buttons in order, calling send where
 * needed. pushAll enters push directly with force, past both the timer and the comparison. sent_
 * holds the last style each button accepted, while failing_ and lastFailure_ can lengthen the next
 * delay. The object must be owned by a shared_ptr, which create provides.
 */
#include "server/control/VuvezivirPush.hpp"

#include <algorithm>
#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPError.hpp"
#include "core/text/Text.hpp"
#include "core/util/ErrorText.hpp"
#include "core/util/JSON.hpp"
#include "server/control/VuvezivirError.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Monotonic seconds for the retry wait, so setting the system time neither shortens nor stretches
// it. The starting point is arbitrary: only differences between two readings mean anything.
class VuvezivirSteadyClock final : public Clock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

HTTPClient vuvezivirClient()
{
    // Vuvezivir runs on the local network and speaks plain http.
    HTTPClientOptions options;
    options.plainHTTPToAnyHost = true;
    return HTTPClient(options);
}

double vuvezivirWallNow(const ClockPtr& clock)
{
    if (clock) return clock->now();
    return WallClock().now();
}

} // namespace

VuvezivirPushPtr VuvezivirPush::create(asio::any_io_executor executor, std::string baseURL, std::int64_t page,
                                       std::vector<VuvezivirButton> buttons, Log log, Timing timing)
{
    return std::make_shared<VuvezivirPush>(Private{}, std::move(executor), std::move(baseURL), page, std::move(buttons),
                                           std::move(log), std::move(timing));
}

// A page below 1 becomes 1, so 0 and -3 both give page 1; rows and columns are taken as they are.
VuvezivirPush::VuvezivirPush(Private, asio::any_io_executor executor, std::string baseURL, std::int64_t page,
                             std::vector<VuvezivirButton> buttons, Log log, Timing timing)
    : strand_(asio::make_strand(std::move(executor))), baseURL_(std::move(baseURL)), page_(page < 1 ? 1 : page),
      buttons_(std::move(buttons)), log_(std::move(log)), timing_(std::move(timing)), client_(vuvezivirClient()),
      timer_(strand_)
{
    if (!timing_.monotonic) const_cast<Timing&>(timing_).monotonic = std::make_shared<VuvezivirSteadyClock>();
}

// Returns without waiting for any request. The handler holds the pusher weakly, so a status still
// queued when the last owner lets go is dropped. A newer status overwrites one not yet sent, and
// intermediate ones are never pushed.
void VuvezivirPush::update(SessionInfo status)
{
    std::weak_ptr<VuvezivirPush> weak = weak_from_this();
    asio::dispatch(strand_, [weak, status = std::move(status)]() mutable {
        if (auto self = weak.lock()) {
            self->pending_ = std::move(status);
            self->schedule();
        }
    });
}

double VuvezivirPush::scheduleDelay() const
{
    double delay = timing_.debounce;
    // failing_ is tested as well because lastFailure_ keeps its value after a recovery. With a
    // debounce of 0.5, a retry interval of 10 and a failure at 100, a call at 103 gives 7; at
    // 109.8 only 0.2 would be left, so the debounce of 0.5 applies.
    if (failing_ && lastFailure_) {
        const double untilRetry = *lastFailure_ + timing_.retryInterval - timing_.monotonic->now();
        if (untilRetry > delay) delay = untilRetry;
    }
    return delay;
}

void VuvezivirPush::schedule()
{
    // At most one timer or timed pass exists at a time. Further updates during the wait replace
    // pending_ but do not restart the delay, so a steady stream of statuses cannot hold the push
    // back for good.
    if (timerArmed_ || inFlight_ || !pending_) return;
    timerArmed_ = true;
    asio::co_spawn(strand_, timerTask(scheduleDelay()), asio::detached);
}

VuvezivirPush::Task<void> VuvezivirPush::timerTask(double delay)
{
    // Keeps the pusher alive through the wait, since the detached coroutine has no other owner for
    // it.
    auto self = shared_from_this();
    if (timing_.sleep) {
        co_await timing_.sleep(delay);
    } else {
        timer_.expires_after(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay)));
        // A cancelled wait lands in ec instead of throwing, and the coroutine goes on to fire just
        // as after a full wait.
        boost::system::error_code ec;
        co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    co_await asio::dispatch(strand_, asio::use_awaitable);
    // A stopped pusher has dropped its pending status, so the pass finds nothing to do.
    co_await fire();
}

VuvezivirPush::Task<void> VuvezivirPush::fire()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    timerArmed_ = false;
    if (inFlight_ || !pending_) co_return;
    SessionInfo status = std::move(*pending_);
    // Emptied before the push starts, so whatever is in pending_ afterwards arrived during it.
    pending_.reset();
    inFlight_ = true;
    try {
        co_await push(std::move(status), false);
    } catch (const std::exception&) {
        // A timed pass never throws; the failure is kept in lastError.
    }
    inFlight_ = false;
    // Picks up a status that came in during the push; schedule returned early for it while
    // inFlight_ was set.
    schedule();
}

// One pass over the buttons, ended by the first failure so that an unreachable host costs one
// timeout and not one for each button. With force every style is sent and the failure is thrown to
// the caller; without it the failure shows only in the counters and the log.
VuvezivirPush::Task<void> VuvezivirPush::push(SessionInfo status, bool force)
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    for (const auto& button : buttons_) {
        const auto style = VuvezivirStyle::style(button.role, status);
        if (!style) continue;
        auto known = std::find_if(sent_.begin(), sent_.end(), [&](const auto& entry) { return entry.first == button; });
        if (!force && known != sent_.end() && known->second == *style) continue;
        std::exception_ptr failure;
        try {
            co_await send(*style, button);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // Re-found: another pass may have changed the list while this one waited.
        known = std::find_if(sent_.begin(), sent_.end(), [&](const auto& entry) { return entry.first == button; });
        if (!failure) {
            if (known != sent_.end())
                known->second = *style;
            else
                sent_.emplace_back(button, *style);
            continue;
        }
        // After a failed request it is unknown what the button shows, so its entry goes and the
        // next pass sends the style again even if it is the same.
        if (known != sent_.end()) sent_.erase(known);
        const std::string text = message(failure);
        counters_.lastError = text;
        lastFailure_ = timing_.monotonic->now();
        // Logged only on the change from working to failing, not for each failed pass.
        if (!failing_) {
            failing_ = true;
            if (log_) log_(LogLevel::warning, "Vuvezivir nicht erreichbar: " + text);
        }
        if (force) std::rethrow_exception(failure);
        co_return;
    }
    // Reached only when no button failed; a pass in which all styles were unchanged counts too.
    counters_.lastPush = vuvezivirWallNow(timing_.wall);
    if (failing_) {
        failing_ = false;
        if (log_) log_(LogLevel::info, "Vuvezivir wieder erreichbar");
    }
    counters_.lastError.reset();
}

// Throws on the first failure. The result is the number of configured buttons, including those
// whose role gave no style.
VuvezivirPush::Task<std::int64_t> VuvezivirPush::pushAll(SessionInfo status)
{
    co_await push(std::move(status), true);
    co_return static_cast<std::int64_t>(buttons_.size());
}

VuvezivirPush::Task<void> VuvezivirPush::stop()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    // Wakes a timer wait early; a request already under way is not interrupted.
    timer_.cancel();
    pending_.reset();
}

VuvezivirPush::Task<VuvezivirPush::Counters> VuvezivirPush::counters()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    co_return counters_;
}

std::string VuvezivirPush::url(const VuvezivirButton& button, const VuvezivirStyle& style) const
{
    auto parsed = boost::urls::parse_uri_reference(baseURL_);
    boost::urls::url components;
    if (parsed) components = *parsed;
    std::string path(components.path());
    // Avoids a double slash. A base path of "/" with page 2, row 0 and column 3 becomes
    // "/api/location/2/0/3/style".
    if (path.ends_with('/')) path.pop_back();
    path += "/api/location/" + std::to_string(page_) + "/" + std::to_string(button.row) + "/" +
            std::to_string(button.column) + "/style";
    components.set_path(path);
    components.remove_query();
    auto params = components.params();
    params.append({"text", style.text});
    params.append({"bgcolor", style.bgcolor});
    params.append({"color", style.color});
    return std::string(components.buffer());
}

// The style travels twice, in the query and in the JSON body, with the same three values.
VuvezivirPush::Task<void> VuvezivirPush::send(const VuvezivirStyle& style, const VuvezivirButton& button)
{
    JSON body = JSON::object();
    body["text"] = style.text;
    body["bgcolor"] = style.bgcolor;
    body["color"] = style.color;
    HTTPRequest request;
    request.method = "POST";
    request.url = url(button, style);
    request.headers.add("Content-Type", "application/json");
    request.body = body.dump();
    request.connectTimeout = std::chrono::milliseconds(static_cast<int>(requestTimeoutSeconds * 1000));
    request.idleTimeout = request.connectTimeout;
    // Counted before the request, so failed attempts are included.
    ++counters_.pushCount;
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    HTTPClient client = client_;
    auto response = co_await client.fetch(std::move(request), 4096);
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (response.status < 200 || response.status > 299) throw VuvezivirError::httpStatus(response.status);
}

std::optional<std::string> VuvezivirPush::baseURL(std::string_view typed)
{
    const std::string_view trimmed = text::trim(typed);
    if (trimmed.empty()) return std::nullopt;
    const std::string lowered = text::lower(trimmed);
    std::string candidate(trimmed);
    if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) candidate = "http://" + candidate;
    const auto parsed = boost::urls::parse_uri(candidate);
    if (!parsed || parsed->encoded_host().empty()) return std::nullopt;
    std::string scheme = parsed->has_scheme() ? text::lower(parsed->scheme()) : std::string("http");
    const std::string port = parsed->has_port() && !parsed->port().empty() ? std::string(parsed->port()) : "8000";
    return scheme + "://" + std::string(parsed->encoded_host()) + ":" + port;
}

std::optional<std::string> VuvezivirPush::host(std::string_view url)
{
    const auto parsed = boost::urls::parse_uri(url);
    if (!parsed || parsed->encoded_host().empty()) return std::nullopt;
    std::string h(parsed->encoded_host());
    // Strips the brackets a URL puts around an IPv6 address. The size check keeps size() - 2 from
    // wrapping around.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h;
}

// Rethrows the error to choose a text by its type, so the pointer must not be null.
std::string VuvezivirPush::message(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VuvezivirError& e) {
        return e.message();
    } catch (const client::HTTPError& e) {
        switch (e.kind()) {
        case client::HTTPError::Kind::timeout: return "Zeitüberschreitung";
        case client::HTTPError::Kind::resolve: return "Adresse nicht gefunden";
        case client::HTTPError::Kind::connect:
            // The kind does not tell a refusal from other connect failures, so the error's wording
            // decides, case-sensitively.
            if (std::string_view(e.what()).find("refused") != std::string_view::npos) return "Verbindung abgelehnt";
            return "keine Netzverbindung";
        case client::HTTPError::Kind::closed: return "keine Netzverbindung";
        default: return e.what();
        }
    } catch (...) {
        return errorText(std::current_exception());
    }
}

} // namespace kelvane
