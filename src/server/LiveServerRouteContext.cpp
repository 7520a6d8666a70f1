/*
 * Gives route handlers access to the live server without owning it: a RouteContext keeps a weak
 * pointer and locks it on each use. The guarded wrappers hold the server for a whole request,
 * which lets the plain accessors hand out references into it. The awaitable methods lock it
 * themselves and forward to the server's method of the same name. Once the server is gone,
 * server() and the wrapped handlers throw a 503.
 */
#include "core/secrets/ServiceKeys.hpp"
#include "server/LiveServer.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

namespace asio = boost::asio;

RouteContext::RouteContext(std::weak_ptr<LiveServer> server) : server_(std::move(server)) {}

std::shared_ptr<LiveServer> RouteContext::server() const
{
    auto server = server_.lock();
    if (!server) throw HTTPError(503);
    return server;
}

// The pointer from server() is dropped on return, so the reference is good only while something
// else holds the server, as guarded does. The same goes for the other accessors returning
// references.
const ControllerRoles& RouteContext::roles() const { return server()->config().roles; }

Handler RouteContext::guarded(RouteHandler body) const
{
    // The captures live in the closure and not in the coroutine's frame, so the Handler must
    // outlive the calls it has started; body gets a reference to the captured context.
    return [routes = *this, body = std::move(body)](Request& request,
                                                    LiveRequestContext& context) -> asio::awaitable<Response> {
        // Held for the whole call, so the body's accessors find the server.
        auto held = routes.server_.lock();
        if (!held) throw HTTPError(503);
        co_return co_await body(routes, request, context);
    };
}

Handler RouteContext::guarded(Role role, RouteHandler body) const
{
    return [routes = *this, role, body = std::move(body)](Request& request,
                                                          LiveRequestContext& context) -> asio::awaitable<Response> {
        auto held = routes.server_.lock();
        if (!held) throw HTTPError(503);
        // Comes before the body: a missing role leaves as an HTTPError and body is not called.
        co_await held->requireRole(role, request, context);
        co_return co_await body(routes, request, context);
    };
}

// The coroutine starts only when awaited, so a missing server shows as a 503 at the co_await, not
// at the call. held stays in the frame until the answer is there.
asio::awaitable<std::optional<Role>> RouteContext::role(const Request& request, const LiveRequestContext& context) const
{
    auto held = server();
    co_return co_await held->role(request, context);
}

asio::awaitable<Role> RouteContext::requireRole(Role required, const Request& request,
                                                const LiveRequestContext& context) const
{
    auto held = server();
    co_return co_await held->requireRole(required, request, context);
}

asio::awaitable<ResolvedRole> RouteContext::resolveRole(const Request& request, const LiveRequestContext& context) const
{
    auto held = server();
    co_return co_await held->resolveRole(request, context);
}

asio::awaitable<bool> RouteContext::isInternalRequest(const Request& request) const
{
    auto held = server();
    co_return co_await held->isInternalRequest(request);
}

asio::awaitable<std::optional<Role>> RouteContext::streamRole(const Request& request,
                                                              const LiveRequestContext& context) const
{
    auto held = server();
    co_return co_await held->streamRole(request, context);
}

History& RouteContext::history() const { return server()->history(); }

spdlog::logger& RouteContext::logger() const { return server()->logger(); }

Broadcaster& RouteContext::broadcaster() const { return server()->broadcaster(); }

const LiveServerConfig& RouteContext::config() const { return server()->config(); }

APIShared& RouteContext::apiShared() const { return server()->apiShared(); }

// Hands out shared ownership, not a reference; a configured store takes precedence over the
// process's own.
std::shared_ptr<ServiceKeys> RouteContext::serviceKeys() const
{
    auto held = server();
    if (held->config().serviceKeyStore) return held->config().serviceKeyStore;
    // Held for the request, so a store installed meanwhile cannot end it under the request.
    return ServiceKeys::shared().shared_from_this();
}

GuestNetwork& RouteContext::guestNetwork() const { return *server()->config().guestNetwork; }

// These three are filled by LiveServer::makeCoupling and are dereferenced unchecked, so it must
// have run first.
CouplingHub& RouteContext::hub() const { return *server()->hub_; }
PresenterStore& RouteContext::presenter() const { return *server()->presenter_; }
PlaybackStore& RouteContext::playback() const { return *server()->playback_; }

asio::any_io_executor RouteContext::executor() const { return server()->executor_; }

// Uses lock() and not server(), so a server that is gone gives null instead of a 503. The const
// void type lets the holder prolong the server's life but not reach into it.
std::shared_ptr<const void> RouteContext::keepAlive() const { return server_.lock(); }

asio::awaitable<Response> RouteContext::serveFile(std::filesystem::path file, std::filesystem::path root,
                                                  std::string cacheControl) const
{
    auto held = server();
    co_return co_await held->serveFile(std::move(file), std::move(root), std::move(cacheControl));
}

asio::awaitable<Response> RouteContext::serveAudio(Request& request, LiveRequestContext& context) const
{
    // LiveServer::serveAudio passes config_.hlsRoot by reference across its waits, so the server
    // must stay held until the response is ready.
    auto held = server();
    co_return co_await held->serveAudio(request, context);
}

asio::awaitable<Response> RouteContext::serveFavicon(Request& request, LiveRequestContext& context) const
{
    auto held = server();
    co_return co_await held->serveFavicon(request, context);
}

asio::awaitable<Response> RouteContext::serveStatic(std::string path, Request& request,
                                                    LiveRequestContext& context) const
{
    auto held = server();
    co_return co_await held->serveStatic(std::move(path), request, context);
}

asio::awaitable<Response> RouteContext::voiceSample(Request& request, LiveRequestContext& context) const
{
    // The server's method demands the technician role itself, so that check runs even under the
    // guarded that takes no role.
    auto held = server();
    co_return co_await held->voiceSample(request, context);
}

// Not a coroutine: a missing server throws at the call, before anything is awaited. The inner
// lambda takes everything as parameters, which its coroutine frame keeps; captures would dangle,
// as the lambda is gone on return. The text behind socketName must outlive the task.
asio::awaitable<void> RouteContext::endsQuietly(asio::awaitable<void> child, std::string_view socketName) const
{
    // The socket tasks run as the server's members; the task holds the server while it runs.
    auto held = [](std::shared_ptr<LiveServer> server, asio::awaitable<void> task,
                   std::string_view name) -> asio::awaitable<void> {
        co_await server->endsQuietly(std::move(task), name);
    };
    return held(server(), std::move(child), socketName);
}

asio::awaitable<void> RouteContext::runEventSocket(WebSocket& socket, Broadcaster::Stream events, OutgoingQueue queue,
                                                   OutgoingQueue::Continuation feed, TextHandler onText,
                                                   Renderer render) const
{
    // Built like endsQuietly. The socket stays a reference and must outlive the task, while the
    // other arguments are moved into the frame and on to the server.
    auto held = [](std::shared_ptr<LiveServer> server, WebSocket& target, Broadcaster::Stream stream, OutgoingQueue out,
                   OutgoingQueue::Continuation in, TextHandler texts, Renderer renderer) -> asio::awaitable<void> {
        co_await server->runEventSocket(target, std::move(stream), std::move(out), std::move(in), std::move(texts),
                                        std::move(renderer));
    };
    return held(server(), socket, std::move(events), std::move(queue), std::move(feed), std::move(onText),
                std::move(render));
}

} // namespace kelvane
