// The live text channel of the visitor page: hello, backlog, then every event rendered for the
// visitor's language, with a ping every 15 s, all through the visitor fan-out. The four tasks
// of an event socket serve the admin socket.

#include <charconv>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "core/control/AudienceController.hpp"
#include "server/GuestNetworkRoutes.hpp"
#include "server/LiveServer.hpp"
#include "server/SocketMessages.hpp"
#include "server/SocketQueue.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

std::int64_t integerOr0(const std::optional<std::string>& text)
{
    if (!text || text->empty()) return 0;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc{} || end != text->data() + text->size()) return 0;
    return value;
}

// Gives the counts back once the connection is over, in a task of its own so it completes
// although the handler has returned.
asio::awaitable<void> signOff(std::shared_ptr<LiveServer> server, PeerNet net, std::string language, bool audio)
{
    server->config().guestNetwork->visitorDisconnected(net);
    co_await server->config().roles.get<AudienceController>()->clientDisconnected(language, audio);
}

} // namespace

asio::awaitable<void> LiveServer::visitorSocket(WebSocket& socket, Request& request, LiveRequestContext& context)
{
    auto self = shared_from_this();
    const std::string language = request.queryParameter("lang").value_or("de");
    if (!isSafePathComponent(language)) {
        co_await socket.close(1003, "lang");
        co_return;
    }
    const std::int64_t since = integerOr0(request.queryParameter("since"));
    const auto audioText = request.queryParameter("audio");
    const bool audio = audioText == std::optional<std::string>("1") || audioText == std::optional<std::string>("true");
    auto sink = socket.frames();
    if (!sink) throw std::logic_error("WebSocket ohne Frame-Ausgang");

    const PeerNet net = peerNet(*config_.guestNetwork, request, context);
    config_.guestNetwork->visitorConnected(net);
    // Its frames are written on the loop this connection runs on.
    auto phone = fanout_->join(language, sink, co_await asio::this_coro::executor);
    broadcaster_->joinReader(language);
    // Gives the phone back when the last holder lets go: this task, or the connection's
    // background reader once the task has handed the socket to it.
    struct SignOff {
        SignOff(std::shared_ptr<LiveServer> server_, VisitorFanout::PhonePtr phone_, PeerNet net_,
                std::string language_, bool audio_)
            : server(std::move(server_)), phone(std::move(phone_)), net(std::move(net_)),
              language(std::move(language_)), audio(audio_)
        {
        }
        SignOff(const SignOff&) = delete;
        SignOff& operator=(const SignOff&) = delete;
        std::shared_ptr<LiveServer> server;
        VisitorFanout::PhonePtr phone;
        PeerNet net;
        std::string language;
        bool audio;
        ~SignOff()
        {
            server->fanout_->leave(phone);
            server->broadcaster_->leaveReader(language);
            asio::co_spawn(server->executor_, signOff(server, net, language, audio), asio::detached);
        }
    };
    auto signOffGuard = std::make_shared<SignOff>(self, phone, net, language, audio);
    co_await config_.roles.get<AudienceController>()->clientConnected(language, audio);

    const auto intro = co_await fanout_->intro(phone);
    VisitorState state;
    state.language = language;
    state.source = intro->status.source;
    for (const auto& l : intro->status.languages)
        if (l.code == language) {
            state.audio = l.audio;
            state.untranslated = l.translated == false;
            break;
        }
    const auto frames = intro->forLanguage(language, since, bootID_);
    state.sent = frames.sent;
    fanout_->introduce(phone, std::move(state), frames);

    // Everything else reaches the phone through the fan-out; the page's own messages are
    // read only to notice that it is there, where the socket can by a reader without a task,
    // so an idle phone holds no task and no buffer.
    if (socket.readInBackground(incomingLimit, std::move(signOffGuard))) co_return;
    while (auto message = co_await socket.read(incomingLimit)) {}
}

asio::awaitable<void> LiveServer::endsQuietly(asio::awaitable<void> child, std::string_view socketName)
{
    try {
        co_await std::move(child);
    } catch (const std::exception& e) {
        // A closed or broken socket ends the session like a normal close.
        logger_->debug("{} beendet: {}", socketName, e.what());
    }
}

asio::awaitable<void> LiveServer::runEventSocket(WebSocket& socket, Broadcaster::Stream events, OutgoingQueue queue,
                                                 OutgoingQueue::Continuation feed, TextHandler onText, Renderer render)
{
    using namespace asio::experimental::awaitable_operators;
    static const auto ping = std::make_shared<const std::string>(pingMessage());
    const auto pingEvery = config_.timings.visitorPing;

    auto reader = [&]() -> asio::awaitable<void> {
        while (true) {
            auto message = co_await socket.read(incomingLimit);
            if (!message) break;
            if (message->text && onText) co_await onText(std::move(message->data));
        }
        feed.finish();
    };
    auto pump = [&]() -> asio::awaitable<void> {
        std::vector<SharedText> texts;
        while (auto event = co_await events.next()) {
            texts.clear();
            render(**event, texts);
            for (auto& text : texts) feed.yield(std::move(text));
        }
        feed.finish();
    };
    auto keepAlive = [&]() -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        while (true) {
            timer.expires_after(pingEvery);
            co_await timer.async_wait(asio::use_awaitable);
            feed.yield(ping);
        }
    };
    auto writer = [&]() -> asio::awaitable<void> {
        while (auto text = co_await queue.next()) co_await socket.writeText(std::move(*text));
    };
    // The first child to end, normally or with an error, ends the session and cancels the
    // others. Built before the co_await (g++ 12 co_await temporaries, CONTRIBUTING.md).
    const std::string_view name = "Ereignis-Socket";
    auto session = endsQuietly(reader(), name) || endsQuietly(pump(), name) || endsQuietly(keepAlive(), name) ||
                   endsQuietly(writer(), name);
    co_await std::move(session);
}

} // namespace kelvane
