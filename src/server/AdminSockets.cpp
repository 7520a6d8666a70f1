#include "server/AdminSockets.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "core/control/AudienceController.hpp"
#include "core/control/AudioController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/SocketMessages.hpp"
#include "server/SocketQueue.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Runs `cleanUp` in a task of its own once the connection's handler is over, so it
// completes although the framework is already closing the socket.
struct AfterClose {
    asio::any_io_executor executor;
    std::function<asio::awaitable<void>()> cleanUp;
    ~AfterClose()
    {
        if (cleanUp) asio::co_spawn(executor, std::move(cleanUp), asio::detached);
    }
};

// `held` keeps the server, and so the context's accessors, for the clean-up.
asio::awaitable<void> endEventConnection(RouteContext routes, [[maybe_unused]] std::shared_ptr<const void> held,
                                         std::int64_t id, std::string client)
{
    routes.broadcaster().unsubscribe(id, std::nullopt);
    auto audience = routes.controller<AudienceController>();
    co_await audience->setOutputMetering(false);
    co_await audience->setAdminInputMeter(client, false);
}

asio::awaitable<void> endAudioConnection(RouteContext routes, [[maybe_unused]] std::shared_ptr<const void> held,
                                         std::string language, std::string id)
{
    auto audio = routes.controller<AudioController>();
    co_await audio->pcmUnsubscribe(language, id);
}

asio::awaitable<void> eventSocket(RouteContext routes, WebSocket& socket)
{
    // The server stays for the socket's life.
    auto held = routes.keepAlive();
    if (!held) co_return;
    auto subscription = routes.broadcaster().subscribe(std::nullopt);
    const std::int64_t id = subscription.first;
    // Names this connection towards the session's input meter.
    const std::string client = std::to_string(id);
    AfterClose cleanUp{routes.executor(),
                       [routes, held, id, client] { return endEventConnection(routes, held, id, client); }};
    auto audience = routes.controller<AudienceController>();
    co_await audience->setOutputMetering(true);

    SessionInfo status = co_await routes.controller<SessionStatusController>()->status();
    const ServerEvent first{ServerEvent::Status{std::move(status)}};
    auto clock = routes.config().clock;
    auto [queue, feed] = OutgoingQueue::makeStream(outgoingBuffering());
    for (auto& text : eventMessages(first, clock->now()))
        feed.yield(std::make_shared<const std::string>(std::move(text)));

    RouteContext::TextHandler onText = [audience, client](std::string text) -> asio::awaitable<void> {
        const auto on = meterRequest(text);
        if (on) co_await audience->setAdminInputMeter(client, *on);
    };
    RouteContext::Renderer render = [clock](const ServerEvent& event, std::vector<SharedText>& out) {
        for (auto& text : eventMessages(event, clock->now()))
            out.push_back(std::make_shared<const std::string>(std::move(text)));
    };
    co_await routes.runEventSocket(socket, std::move(subscription.second), std::move(queue), feed, onText, render);
}

asio::awaitable<void> audioSocket(RouteContext routes, WebSocket& socket, Request& request)
{
    using namespace asio::experimental::awaitable_operators;
    auto held = routes.keepAlive();
    if (!held) co_return;
    auto audio = routes.controller<AudioController>();
    auto audience = routes.controller<AudienceController>();
    const std::string language = request.queryParameter("lang").value_or("de");
    if (!isSafePathComponent(language)) {
        co_await socket.close(1003, "audio");
        co_return;
    }
    auto subscription = co_await audio->pcmSubscribe(language);
    if (!subscription) {
        co_await socket.close(1003, "audio");
        co_return;
    }
    const std::string id = subscription->id;
    const std::string client = "ws-" + id;
    AfterClose cleanUp{routes.executor(),
                       [routes, held, language, id] { return endAudioConnection(routes, held, language, id); }};

    const auto every = routes.config().timings.audioHeartbeat;
    auto reader = [&]() -> asio::awaitable<void> {
        while (co_await socket.read(1024)) {}
    };
    auto heartbeat = [&]() -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        while (true) {
            co_await audience->audioHeartbeat(language, client);
            timer.expires_after(every);
            co_await timer.async_wait(asio::use_awaitable);
        }
    };
    auto pump = [&]() -> asio::awaitable<void> {
        while (auto frame = co_await subscription->frames.next())
            co_await socket.writeBinary(std::make_shared<const std::string>(std::move(*frame)));
    };
    // A closed or broken socket ends the connection; a failed heartbeat only stops the
    // heartbeats. Built before the co_await (g++ 12 co_await temporaries, CONTRIBUTING.md).
    const std::string_view name = "Audio-Socket";
    auto session = routes.endsQuietly(reader(), name) || heartbeat() || routes.endsQuietly(pump(), name);
    co_await std::move(session);
}

} // namespace

void addAdminWebSocketRoutes(WebSocketRouter& router, const RouteContext& routes)
{
    router.add(
        "/ws-audio", [](Request&, LiveRequestContext&) -> asio::awaitable<bool> { co_return true; },
        [routes](WebSocket& socket, Request& request, LiveRequestContext&) -> asio::awaitable<void> {
            co_await audioSocket(routes, socket, request);
        });
    router.add(
        "/api/events",
        [routes](Request& request, LiveRequestContext& context) -> asio::awaitable<bool> {
            auto held = routes.keepAlive();
            if (!held) co_return false;
            const auto role = co_await routes.role(request, context);
            co_return role&& role::satisfies(*role, Role::technician);
        },
        [routes](WebSocket& socket, Request&, LiveRequestContext&) -> asio::awaitable<void> {
            co_await eventSocket(routes, socket);
        });
}

} // namespace kelvane
