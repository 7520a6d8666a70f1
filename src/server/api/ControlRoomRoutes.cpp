/*
 * Serves the director's state once over HTTP and continuously over a WebSocket, both to admins.
 * ControlRoom::status() gathers it anew on each call from the monitor, the running order and the
 * settings; snapshot() adds the newest reasoning entries. A live session sends the same data
 * first, then further statuses, single reasoning entries and pings. Its five tasks share one
 * bounded queue: pusher, pinger and forwarder fill it, the writer empties it into the socket, and
 * the reader finishes it once the socket delivers nothing more.
 */
#include "server/api/ControlRoomRoutes.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "core/control/CueController.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/cues/ReasoningFeed.hpp"
#include "core/util/JSON.hpp"
#include "server/SocketQueue.hpp"
#include "server/api/APIOperations.hpp"
#include "server/api/APIRender.hpp"
#include "server/api/APIRoutes.hpp"
#include "server/api/ControlRoom.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Tells only whether a token is set, so the token itself does not reach the page. A non-empty
// string or a plain true counts as set; a missing key, null or a value of another type does not.
bool cueDirectorTokenSet(const JSON& tokens, const char* key)
{
    const JSON* m = json::member(tokens, key);
    if (!m) return false;
    if (m->is_string()) return !m->get_ref<const std::string&>().empty();
    return m->is_boolean() && m->get<bool>();
}

// An entry that cannot be converted becomes an empty object, so that one bad entry neither fails
// the whole list nor ends a live feed.
JSON cueDirectorEntryObject(const ReasoningEntry& entry)
{
    try {
        return JSON(entry);
    } catch (const std::exception&) {
        return JSON::object();
    }
}

// The text is immutable and shared, so queueing it hands on a pointer, and one text can serve many
// sends, as the ping does.
SharedText cueDirectorText(const JSON& message) { return std::make_shared<const std::string>(jsonText(message)); }

} // namespace

asio::awaitable<JSON> ControlRoom::status(const RouteContext& server)
{
    auto runningOrders = server.controller<RunningOrderController>();
    const RunningOrder runningOrder = co_await runningOrders->runningOrder();
    auto& api = server.apiShared();
    JSON out{{"verbindungen", api.monitor.statusObject()}, {"jetzt", api.now()}, {"puffer", puffer}};
    std::int64_t verse = 0, names = 0, announcements = 0;
    // Entries of other kinds are counted only in "eintraege", so the three counts may add up to
    // less than that total.
    for (const auto& e : runningOrder.entries) {
        if (e.art == RunningOrderKind::verse) ++verse;
        if (e.art == RunningOrderKind::name) ++names;
        if (e.art == RunningOrderKind::announcement) ++announcements;
    }
    // Warnings and shown list are fetched by awaits of their own after the entries, so the three
    // need not describe the same instant.
    const auto warnings = co_await runningOrders->runningOrderWarnings();
    const auto shown = co_await runningOrders->runningOrderShownList();
    out["ablauf"] =
        JSON{{"eintraege", runningOrder.entries.size()},
             {"verse", verse},
             {"namen", names},
             {"ansagen", announcements},
             {"titel", runningOrder.title ? JSON(*runningOrder.title) : JSON(nullptr)},
             {"geaendert", runningOrder.changed ? JSON(APIFormat::rounded(*runningOrder.changed, 3)) : JSON(nullptr)},
             {"warnungen", warnings},
             {"gezeigt", shown}};
    // Without a "tokens" object in the settings an empty one is used, and all three flags come out
    // false instead of the status failing.
    const JSON settings = APIFormat::parseObject(co_await server.controller<SettingsController>()->settingsJSON());
    const JSON* tokens = json::member(settings, "tokens");
    const JSON given = tokens && tokens->is_object() ? *tokens : JSON::object();
    out["tokens"] = JSON{{"steuern", cueDirectorTokenSet(given, "control")},
                         {"alles", cueDirectorTokenSet(given, "admin")},
                         {"lesen", cueDirectorTokenSet(given, "read")}};
    co_return out;
}

JSON ControlRoom::think(const ReasoningFeed* feed)
{
    JSON list = JSON::array();
    if (!feed) return list;
    for (const auto& e : feed->recent(puffer)) list.push_back(cueDirectorEntryObject(e));
    return list;
}

asio::awaitable<JSON> ControlRoom::snapshot(const RouteContext& server)
{
    JSON out = co_await status(server);
    const auto feed = co_await server.controller<CueController>()->reasoningFeed();
    out["denken"] = think(feed.get());
    co_return out;
}

void addControlRoomRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/regie",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return jsonResponse(co_await ControlRoom::snapshot(self));
                              }));
}

void addControlRoomWebSocketRoute(WebSocketRouter& router, const RouteContext& routes)
{
    router.add(
        "/api/regie/live",
        [routes](Request& request, LiveRequestContext& context) -> asio::awaitable<bool> {
            // Held until the coroutine ends, because the tasks below use routes and api by
            // reference throughout the session.
            auto held = routes.keepAlive();
            if (!held) co_return false;
            // A login cookie counts only from this server's own pages (the role lookup
            // refuses it for an upgrade from another origin); a token always does.
            co_return co_await routes.role(request, context) == Role::admin;
        },
        [routes](WebSocket& socket, Request&, LiveRequestContext&) -> asio::awaitable<void> {
            using namespace asio::experimental::awaitable_operators;
            auto held = routes.keepAlive();
            if (!held) co_return;
            auto& api = routes.apiShared();
            const auto statusEvery = api.statusEvery;
            const auto pingEvery = api.pingEvery;
            // Subscribing comes before the first message is built. An entry that arrives while
            // status() is awaited may then show up twice, in "denken" and as a "denk" message;
            // subscribing afterwards could lose it.
            const auto feed = co_await routes.controller<CueController>()->reasoningFeed();
            std::optional<ReasoningFeed::Subscription> subscription;
            if (feed) subscription = feed->subscribe();

            auto streams = AsyncStream<SharedText>::makeStream(
                AsyncStream<SharedText>::Buffering::newest(ControlRoom::queueLimit).resumingOnTheProducersExecutor());
            // Named references, not a structured binding: clang 14 cannot capture those.
            auto& queue = streams.first;
            auto& out = streams.second;
            // Queued before any task starts, so no later status, entry or ping can get ahead of
            // it.
            JSON first = co_await ControlRoom::status(routes);
            first["type"] = "regie";
            first["denken"] = ControlRoom::think(feed.get());
            out.yield(cueDirectorText(first));

            // What the client sends is read and thrown away; the loop exists to notice the end of
            // the connection. Finishing the queue then lets the writer run out as well.
            auto reader = [&]() -> asio::awaitable<void> {
                while (co_await socket.read(incomingLimit)) {}
                out.finish();
            };
            auto pusher = [&]() -> asio::awaitable<void> {
                asio::steady_timer timer(co_await asio::this_coro::executor);
                // Starts from the version in force now, so an unchanged monitor stays silent on
                // ticks 1 to 14 and is sent on tick 15. That regular send also brings changes the
                // monitor's version does not cover, such as an edited running order that left it
                // alone.
                ControlRoom::Pusher push{api.monitor.currentVersion(), 0};
                while (true) {
                    timer.expires_after(statusEvery);
                    // The endless loop is left by exception: when the group is cancelled, the wait
                    // is aborted and the co_await throws.
                    co_await timer.async_wait(asio::use_awaitable);
                    if (!push.tick(api.monitor)) continue;
                    JSON message = co_await ControlRoom::status(routes);
                    message["type"] = "regie";
                    out.yield(cueDirectorText(message));
                }
            };
            auto pinger = [&]() -> asio::awaitable<void> {
                // Built once for the process and shared by all connections, since the text does
                // not vary.
                static const auto ping = cueDirectorText(JSON{{"type", "ping"}});
                asio::steady_timer timer(co_await asio::this_coro::executor);
                while (true) {
                    timer.expires_after(pingEvery);
                    co_await timer.async_wait(asio::use_awaitable);
                    out.yield(ping);
                }
            };
            // The only task that writes to the socket. Everything else goes through the queue,
            // pings included, so two writes cannot overlap and messages keep their queue order.
            auto writer = [&]() -> asio::awaitable<void> {
                while (auto text = co_await queue.next()) co_await socket.writeText(std::move(*text));
            };
            auto forwarder = [&]() -> asio::awaitable<void> {
                // Returning here at once would make this the first task to end, and the session
                // would close right after it opened.
                if (!subscription) {
                    // Without a feed this task only waits for the others.
                    asio::steady_timer idle(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
                    co_await idle.async_wait(asio::use_awaitable);
                    co_return;
                }
                while (auto entry = co_await subscription->events.next())
                    out.yield(cueDirectorText(JSON{{"type", "denk"}, {"e", cueDirectorEntryObject(*entry)}}));
            };
            // The first task to end, normally or with an error, ends the feed and cancels the
            // others. Built before the co_await (g++ 12 co_await temporaries, CONTRIBUTING.md).
            const std::string_view name = "Regie-Socket";
            // The combined operation completes only after the cancelled tasks have ended too, so
            // the lambdas and the locals they capture by reference outlive every use.
            auto session = routes.endsQuietly(reader(), name) || routes.endsQuietly(pusher(), name) ||
                           routes.endsQuietly(pinger(), name) || routes.endsQuietly(writer(), name) ||
                           routes.endsQuietly(forwarder(), name);
            co_await std::move(session);
            out.finish();
            // Comes last because the forwarder reads from the subscription's events until the
            // group is over.
            if (subscription) feed->unsubscribe(subscription->id);
        });
}

} // namespace kelvane
