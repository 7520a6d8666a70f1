// /api/events, the admin event socket (live events for technik and admin, input-meter
// requests), and /ws-audio, the raw spoken audio of one language.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "server/LiveServer.hpp"
#include "server/RequestHelpers.hpp"
#include "server/SocketMessages.hpp"
#include "server/SocketQueue.hpp"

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

asio::awaitable<void> endEventConnection(std::shared_ptr<LiveServer> server, std::int64_t id, std::string client)
{
    server->broadcaster().unsubscribe(id, std::nullopt);
    co_await server->controller()->setOutputMetering(false);
    co_await server->controller()->setAdminInputMeter(client, false);
}

asio::awaitable<void> endAudioConnection(std::shared_ptr<LiveServer> server, std::string language, std::string id)
{
    co_await server->controller()->pcmUnsubscribe(language, id);
}

} // namespace

asio::awaitable<void> LiveServer::eventSocket(WebSocket& socket, Request&, LiveRequestContext&)
{
    auto self = shared_from_this();
    auto subscription = broadcaster_->subscribe(std::nullopt);
    const std::int64_t id = subscription.first;
    // Names this connection towards the session's input meter.
    const std::string client = std::to_string(id);
    AfterClose cleanUp{executor_, [self, id, client] { return endEventConnection(self, id, client); }};
    co_await config_.controller->setOutputMetering(true);

    SessionInfo status = co_await config_.controller->status();
    const ServerEvent first{ServerEvent::Status{std::move(status)}};
    auto clock = config_.clock;
    auto [queue, feed] = OutgoingQueue::makeStream(outgoingBuffering());
    for (auto& text : eventMessages(first, clock->now()))
        feed.yield(std::make_shared<const std::string>(std::move(text)));

    auto controller = config_.controller;
    TextHandler onText = [controller, client](std::string text) -> asio::awaitable<void> {
        const auto on = meterRequest(text);
        if (on) co_await controller->setAdminInputMeter(client, *on);
    };
    Renderer render = [clock](const ServerEvent& event, std::vector<SharedText>& out) {
        for (auto& text : eventMessages(event, clock->now()))
            out.push_back(std::make_shared<const std::string>(std::move(text)));
    };
    co_await runEventSocket(socket, std::move(subscription.second), std::move(queue), feed, onText, render);
}

asio::awaitable<void> LiveServer::audioSocket(WebSocket& socket, Request& request, LiveRequestContext&)
{
    using namespace asio::experimental::awaitable_operators;
    auto self = shared_from_this();
    const std::string language = request.queryParameter("lang").value_or("de");
    if (!isSafePathComponent(language)) {
        co_await socket.close(1003, "audio");
        co_return;
    }
    auto subscription = co_await config_.controller->pcmSubscribe(language);
    if (!subscription) {
        co_await socket.close(1003, "audio");
        co_return;
    }
    const std::string id = subscription->id;
    const std::string client = "ws-" + id;
    AfterClose cleanUp{executor_, [self, language, id] { return endAudioConnection(self, language, id); }};

    auto controller = config_.controller;
    const auto every = config_.timings.audioHeartbeat;
    auto reader = [&]() -> asio::awaitable<void> {
        while (co_await socket.read(1024)) {}
    };
    auto heartbeat = [&]() -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        while (true) {
            co_await controller->audioHeartbeat(language, client);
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
    auto session = endsQuietly(reader(), name) || heartbeat() || endsQuietly(pump(), name);
    co_await std::move(session);
}

void LiveServer::addAdminWebSocketRoutes(WebSocketRouter& router)
{
    std::weak_ptr<LiveServer> weak = weak_from_this();
    router.add(
        "/ws-audio", [](Request&, LiveRequestContext&) -> asio::awaitable<bool> { co_return true; },
        [weak](WebSocket& socket, Request& request, LiveRequestContext& context) -> asio::awaitable<void> {
            if (auto self = weak.lock()) co_await self->audioSocket(socket, request, context);
        });
    router.add(
        "/api/events",
        [weak](Request& request, LiveRequestContext& context) -> asio::awaitable<bool> {
            auto self = weak.lock();
            if (!self) co_return false;
            const auto role = co_await self->role(request, context);
            co_return role&& role::satisfies(*role, Role::technik);
        },
        [weak](WebSocket& socket, Request& request, LiveRequestContext& context) -> asio::awaitable<void> {
            if (auto self = weak.lock()) co_await self->eventSocket(socket, request, context);
        });
}

} // namespace kelvane
