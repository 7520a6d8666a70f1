// The API's event stream: GET /api/v1/stream as server-sent events and /api/v1/ws as
// WebSocket text, the same messages on both. A connection gets a hello with the status, a
// backlog of sentences when it names where it left off, then a message for every event that
// concerns it, a status message when the status changed (checked every 2 s and on status
// events) and a ping every 15 s.
//
// Memory per connection is bounded: its subscription keeps the newest 500 events, its
// output the newest 1000 texts; a client that does not read loses the oldest, and a client
// that takes no piece within the idle time-out is cut off. Each connection writes on its
// own, so a blocked one never holds up the others.

#include <atomic>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/AudienceController.hpp"
#include "core/control/CueController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/SocketQueue.hpp"
#include "server/api/APIOperations.hpp"
#include "server/api/APIRender.hpp"
#include "server/api/APIRoutes.hpp"
#include "server/api/APIStreamState.hpp"
#include "server/coupling/PresenterNotice.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

namespace asio = boost::asio;

// The message is parsed only to read its type and seq; the text itself goes out unchanged in a
// single data line, so it must hold no raw line break. For example {"type":"sentence","seq":7}
// becomes "event: sentence", "id: 7", the data line and the blank line that ends the event.
// Without a string "type" the event is named "message".
std::string sseFrame(std::string_view message)
{
    const JSON object = APIFormat::parseObject(message);
    std::string name = "message";
    if (const JSON* type = json::member(object, "type"); type && type->is_string()) name = type->get<std::string>();
    std::string out;
    out.reserve(message.size() + name.size() + 32);
    out.append("event: ").append(name).push_back('\n');
    // An event-stream client repeats the last id it saw as Last-Event-ID when it reconnects, and
    // sinceOf() reads that back. Translations carry a seq too but get no id, since a late one for
    // an older sentence would move the client's position backwards.
    if (name == "sentence")
        if (const JSON* seq = json::member(object, "seq"); seq && seq->is_number_integer())
            out.append("id: ").append(seq->dump()).push_back('\n');
    out.append("data: ").append(message).append("\n\n");
    return out;
}

JSON langsValue(const LangFilter& filter)
{
    switch (filter.kind) {
    case LangFilter::Kind::all: return "*";
    case LangFilter::Kind::none: return JSON::array();
    case LangFilter::Kind::some: return JSON(std::vector<std::string>(filter.codes.begin(), filter.codes.end()));
    }
    // Reached only if kind holds none of the listed values; the stream then reports no languages.
    return JSON::array();
}

namespace {

// One open stream or socket: its subscription, its state and its output, and the clean-up
// that gives back its subscription and reader counts exactly once, however it ends.
class APIConnection : public std::enable_shared_from_this<APIConnection> {
public:
    using Queue = OutgoingQueue;

    // held_ is taken from the member routes_, because the parameter has been moved from by then.
    // This relies on routes_ being declared before held_, as members are initialised in the order
    // of declaration.
    APIConnection(RouteContext routes, asio::any_io_executor executor, LangFilter langs, bool partials)
        : routes_(std::move(routes)), held_(routes_.keepAlive()), executor_(std::move(executor))
    {
        state_.langs = std::move(langs);
        state_.partials = partials;
    }
    // Covers a connection whose run() never started, for instance when open() threw or the
    // response body was never asked for.
    ~APIConnection() { cleanUp(); }

    // Subscribes, counts the readers, queues the hello and the backlog.
    asio::awaitable<void> open(std::optional<std::int64_t> since)
    {
        auto& session = *routes_.controller<SessionStatusController>();
        auto& audience = *routes_.controller<AudienceController>();
        // Subscribing comes before the status is read, so an event that arrives while open() is
        // still waiting is kept and follows the hello. In the other order it would fall between
        // the two. The price is that a sentence may appear both in the backlog and as an event.
        auto subscription = routes_.broadcaster().subscribe(std::nullopt);
        subscriberID_ = subscription.first;
        events_.emplace(std::move(subscription.second));
        auto [queue, feed] = Queue::makeStream(outgoingBuffering());
        queue_.emplace(std::move(queue));
        feed_.emplace(std::move(feed));

        const SessionInfo first = co_await session.status();
        // Only an explicit list of languages counts as readers, and the source language is left
        // out: with source "de", a filter of "de" and "en" counts just "en".
        if (state_.langs.kind == LangFilter::Kind::some)
            for (const auto& code : state_.langs.codes)
                if (code != first.source.rawValue) counted_.push_back(code);
        for (const auto& code : counted_) co_await audience.clientConnected(code, false);

        APIOperations ops(routes_.roles(), routes_.apiShared());
        // The first status served to find the source language. It is read again here because the
        // counting above may have taken time, and the hello should show the state after it.
        const SessionInfo info = co_await session.status();
        state_.latestSeq = co_await ops.newestSeq();
        const double now = routes_.config().clock->now();
        // The start is worked back from the uptime: at now 1000.0 with an uptime of 12.5 the
        // session started at 987.5.
        if (info.live && info.uptime) state_.sessionStart = APIFormat::rounded(now - *info.uptime, 3);
        JSON status = APIFormat::status(info, state_.latestSeq, now);
        // Must happen before status is moved into the hello. It makes the first poll in run()
        // compare against what the hello says instead of sending it a second time.
        state_.markSent(status);

        const auto& pp = info.propresenter;
        const LookaheadPause pause = co_await routes_.controller<CueController>()->lookaheadPause();
        // The presenter app's countdown while it runs, else ProPresenter's.
        auto& presenter = routes_.presenter();
        JSON countdown = presenter.object("countdown", now);
        if (!(countdown.value("laeuft", false)))
            countdown = pp && pp->countdown ? APIFormat::countdown(pp->countdown, now) : JSON(nullptr);
        JSON hello{{"api", 1},
                   {"status", std::move(status)},
                   {"langs", langsValue(state_.langs)},
                   {"partials", state_.partials},
                   {"vorausschau", APIFormat::lookahead(pause)},
                   {"leinwand", pp ? APIFormat::screen(pp->screen) : APIFormat::screen(ScreenState{})},
                   {"video", presenter.object("video", now)},
                   {"liedtext", presenter.object("liedtext", now)},
                   {"countdown", std::move(countdown)},
                   {"presenter", presenter.all(now)}};
        // No writer runs yet; the text waits in the queue. As run() starts the event pump only
        // after open(), the hello is the first message on the connection.
        feed_->yield(std::make_shared<const std::string>(APIFormat::message("hello", std::move(hello))));

        if (since) {
            // A number above the newest one cannot come from the current count, which starts again
            // with a new session. With the newest at 8, since 120 reads from 0, while since 5
            // reads from 5.
            const std::int64_t from = state_.latestSeq < *since ? 0 : *since;
            const auto backlog = co_await session.sentences(from, 500);
            JSON sentences = JSON::array();
            // Rendered with the connection's own filter, unlike live sentences, which are rendered
            // with none and have their translations follow as separate messages.
            for (const auto& s : backlog)
                sentences.push_back(APIFormat::sentence(s, state_.langs, state_.sessionStart));
            // Sent even when there are no sentences, so a client that gave a position always gets
            // an answer to it.
            feed_->yield(std::make_shared<const std::string>(
                APIFormat::message("backlog", JSON{{"sentences", std::move(sentences)}})));
        }
    }

    // Feeds the output until the subscription ends or `send` fails (the client is gone);
    // `reader` (the socket's inbound side) ends it too.
    using Send = std::function<asio::awaitable<bool>(const std::string&)>;
    asio::awaitable<void> run(Send& send)
    {
        // Passed on by reference; it stays valid because this coroutine is suspended, with its
        // locals alive, until the inner run() has ended.
        std::function<asio::awaitable<void>()> none;
        co_await run(send, none);
    }
    // Needs a completed open(), which fills events_, queue_ and feed_. Five child tasks then work
    // side by side: pump and poll turn events into texts, ping adds its own, writer sends them and
    // inbound watches the client. The first to complete ends them all.
    asio::awaitable<void> run(Send& send, std::function<asio::awaitable<void>()>& reader)
    {
        using namespace asio::experimental::awaitable_operators;
        // The children use this object through plain pointers and references, so the coroutine
        // itself keeps it alive.
        auto self = shared_from_this();
        auto& shared = routes_.apiShared();
        const auto clock = routes_.config().clock;
        auto pass = [this, clock](const ServerEvent& event) {
            std::vector<std::string> texts;
            {
                // pump and poll both change state_. The lock covers just the synchronous call and
                // is never held across a co_await, since a coroutine may resume on another thread
                // and a std::mutex must be unlocked by the thread that locked it.
                std::lock_guard lock(stateMutex_);
                texts = state_.messages(event, clock->now());
            }
            for (auto& t : texts) feed_->yield(std::make_shared<const std::string>(std::move(t)));
        };
        auto pump = [&]() -> asio::awaitable<void> {
            while (auto event = co_await events_->next()) pass(**event);
            feed_->finish();
        };
        // Waits before the first check, as the hello has already delivered a status. The result
        // goes through pass() like a pushed status event, so an unchanged one produces no message.
        auto poll = [&]() -> asio::awaitable<void> {
            asio::steady_timer timer(co_await asio::this_coro::executor);
            while (true) {
                timer.expires_after(shared.statusEvery);
                co_await timer.async_wait(asio::use_awaitable);
                SessionInfo info = co_await routes_.controller<SessionStatusController>()->status();
                const ServerEvent status{ServerEvent::Status{std::move(info)}};
                pass(status);
            }
        };
        auto ping = [&]() -> asio::awaitable<void> {
            // Built once and shared by all connections, which is possible because the text is
            // constant and carries no time.
            static const auto text = std::make_shared<const std::string>(APIFormat::message("ping", JSON::object()));
            asio::steady_timer timer(co_await asio::this_coro::executor);
            while (true) {
                timer.expires_after(shared.pingEvery);
                co_await timer.async_wait(asio::use_awaitable);
                feed_->yield(text);
            }
        };
        // The one place that sends queued texts. Pings and events go through the same queue, so
        // two writes to a client never overlap.
        auto writer = [&]() -> asio::awaitable<void> {
            while (auto text = co_await queue_->next())
                if (!co_await send(**text)) co_return;
        };
        // Any child that completes ends the whole run. Without a reader this one therefore has to
        // wait until it is cancelled; returning at once would close an event stream right after it
        // began.
        auto inbound = [&]() -> asio::awaitable<void> {
            if (reader)
                co_await reader();
            else {
                // Without an inbound side this child never ends on its own.
                asio::steady_timer forever(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
                co_await forever.async_wait(asio::use_awaitable);
            }
        };
        const std::string_view name = "API-Stream";
        // The || operator waits for one child to complete and cancels the others. All of them have
        // ended before the co_await returns, so their references to the locals above stay valid.
        auto session = routes_.endsQuietly(pump(), name) || routes_.endsQuietly(poll(), name) ||
                       routes_.endsQuietly(ping(), name) || routes_.endsQuietly(writer(), name) ||
                       routes_.endsQuietly(inbound(), name);
        co_await std::move(session);
        // Gives the subscription and counts back now, as the response's stream function may hold
        // the connection for longer.
        cleanUp();
    }

    void cleanUp()
    {
        // run(), the stream function and the destructor may all call this; the exchange lets only
        // the first one through, so a reader is never subtracted twice.
        if (cleaned_.exchange(true)) return;
        if (subscriberID_) routes_.broadcaster().unsubscribe(*subscriberID_, std::nullopt);
        if (feed_) feed_->finish();
        if (counted_.empty()) return;
        auto audience = routes_.controller<AudienceController>();
        // A plain function that also runs in the destructor cannot await, so the counts are given
        // back in a task of its own. It owns copies of the controller handle and the codes and
        // touches no member, because the connection may be gone before it runs.
        asio::co_spawn(
            executor_,
            [audience, codes = counted_]() -> asio::awaitable<void> {
                for (const auto& code : codes) co_await audience->clientDisconnected(code, false);
            },
            asio::detached);
    }

    std::size_t countedLanguages() const { return counted_.size(); }

private:
    RouteContext routes_;
    // The server, for as long as the connection lasts.
    std::shared_ptr<const void> held_;
    asio::any_io_executor executor_;
    // This and the three fields below are empty until open() sets them; cleanUp() checks those it
    // uses, so it also works after an open() that stopped half-way.
    std::optional<std::int64_t> subscriberID_;
    std::optional<Broadcaster::Stream> events_;
    std::optional<Queue> queue_;
    std::optional<Queue::Continuation> feed_;
    // The codes open() counted as readers, without the source language; cleanUp() gives back this
    // same list.
    std::vector<std::string> counted_;
    // Guards state_ while run() is active. open() uses state_ without it because no child task
    // exists yet.
    std::mutex stateMutex_;
    APIStreamState state_;
    std::atomic<bool> cleaned_{false};
};

// The query parameter wins over the header, and a value that is no integer is passed over:
// since=abc with Last-Event-ID 42 gives 42. With neither, the result is empty and open() sends no
// backlog.
std::optional<std::int64_t> sinceOf(const Request& request, bool useLastEventID)
{
    if (const auto q = request.queryParameter("since"); q && !q->empty())
        if (auto n = decimalInteger(*q)) return n;
    if (useLastEventID)
        if (const auto h = request.header("Last-Event-ID"))
            if (auto n = decimalInteger(*h)) return n;
    return std::nullopt;
}

double wallNow(const RouteContext& server) { return server.config().clock->now(); }

} // namespace

void addAPIStreamRoute(Router::Group& api, const RouteContext& routes)
{
    api.get("/stream", routes.guarded([](const RouteContext& self, Request& request,
                                         LiveRequestContext& context) -> asio::awaitable<Response> {
        const auto role = co_await self.streamRole(request, context);
        // Thrown before the connection object exists, so a refused request never subscribes or
        // counts as a reader.
        if (!role) throw HTTPError(401, "Anmeldung nötig");
        auto connection = std::make_shared<APIConnection>(
            self, co_await asio::this_coro::executor, LangFilter::parse(request.queryParameter("lang")),
            request.queryParameter("partial") != std::optional<std::string>("0"));
        co_await connection->open(sinceOf(request, true));
        // Everything needed from the request is read here, because the stream function runs after
        // this handler has returned.
        const AssistantMonitor::Connection record{"sse", *role, carriesToken(request), wallNow(self)};

        Response reply(200);
        reply.set("Content-Type", "text/event-stream; charset=utf-8");
        reply.set("Cache-Control", "no-store");
        // Asks a buffering reverse proxy to pass on each event at once instead of collecting
        // output.
        reply.set("X-Accel-Buffering", "no");
        reply.closeConnection = true;
        auto held = self.keepAlive();
        // All captures are copies, so the connection and the server live as long as the stream
        // function does. The monitor lists the connection only once the body is actually being
        // written.
        reply.stream = [connection, routes = self, held, record](BodyStream& out) -> asio::awaitable<void> {
            auto& monitor = routes.apiShared().monitor;
            const std::int64_t number = monitor.connect(record);
            APIConnection::Send send = [&out](const std::string& text) -> asio::awaitable<bool> {
                const std::string frame = sseFrame(text);
                co_return co_await out.write(frame);
            };
            // Tells the client to wait 2000 ms before it reconnects. If even this write fails,
            // run() is skipped and the cleanUp() below gives everything back.
            if (co_await out.write("retry: 2000\n\n")) co_await connection->run(send);
            connection->cleanUp();
            monitor.disconnect(number);
        };
        co_return reply;
    }));
}

void addAPIWebSocketRoute(WebSocketRouter& router, const RouteContext& routes)
{
    router.add(
        "/api/v1/ws",
        [routes](Request& request, LiveRequestContext& context) -> asio::awaitable<bool> {
            auto held = routes.keepAlive();
            if (!held) co_return false;
            co_return (co_await routes.streamRole(request, context)).has_value();
        },
        [routes](WebSocket& socket, Request& request, LiveRequestContext& context) -> asio::awaitable<void> {
            auto held = routes.keepAlive();
            if (!held) co_return;
            auto connection = std::make_shared<APIConnection>(
                routes, co_await asio::this_coro::executor, LangFilter::parse(request.queryParameter("lang")),
                request.queryParameter("partial") != std::optional<std::string>("0"));
            co_await connection->open(sinceOf(request, false));
            // The first callback passes on only whether there is a role, so it is looked up again
            // for the monitor's record.
            const auto role = co_await routes.streamRole(request, context);
            auto& monitor = routes.apiShared().monitor;
            const std::int64_t number = monitor.connect(
                AssistantMonitor::Connection{"ws", role.value_or(Role::read), carriesToken(request), wallNow(routes)});
            APIConnection::Send send = [&socket](const std::string& text) -> asio::awaitable<bool> {
                auto shared = std::make_shared<const std::string>(text);
                co_await socket.writeText(std::move(shared));
                co_return true;
            };
            std::function<asio::awaitable<void>()> reader = [&socket]() -> asio::awaitable<void> {
                // Incoming messages are read and dropped. The loop is there to notice the end of
                // the socket: when it finishes, the reader completes and run() stops the other
                // tasks.
                while (co_await socket.read(incomingLimit)) {}
            };
            co_await connection->run(send, reader);
            monitor.disconnect(number);
        });
}

} // namespace kelvane
