#pragma once

// What a route group sees of the server: the guarded-handler maker with its role check, the
// session for the length of a call, the history and the few shared parts several groups use.
// The server makes one for buildRouter(); each add…Routes function takes it by reference and
// copies it into the handlers it registers.
//
// A context holds the server weakly. Its accessors are meant for registration (the server is
// alive while it builds its router) and for the bodies of guarded handlers (the guard holds the
// server for the length of the call); anything that outlives the call, such as an event stream,
// holds keepAlive(). An accessor called after the server is gone throws HTTPError 503.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/ControllerRoles.hpp"
#include "core/control/Role.hpp"
#include "core/util/AsyncStream.hpp"
#include "server/Broadcaster.hpp"
#include "server/ServerEvent.hpp"
#include "server/http/Router.hpp"

namespace spdlog {
class logger;
}

namespace kelvane {

class LiveServer;
class History;
class CouplingHub;
class PresenterStore;
class PlaybackStore;
class ServiceKeys;
class GuestNetwork;
struct APIShared;
struct LiveServerConfig;

// Who a request is, as the server's role lookup resolved it.
struct ResolvedRole {
    std::optional<Role> role;
    // The only role would have come from the cookie, but the request changes something
    // (or opens a socket) on behalf of a page from another origin.
    bool foreignCookie = false;
};

class RouteContext {
public:
    using RouteHandler =
        std::function<boost::asio::awaitable<Response>(const RouteContext&, Request&, LiveRequestContext&)>;

    explicit RouteContext(std::weak_ptr<LiveServer> server);

    // A route handler with the context at hand: 503 once the server is gone; with a role, the
    // role is checked before the body runs (and so before any byte of the request body is read).
    Handler guarded(RouteHandler body) const;
    Handler guarded(Role role, RouteHandler body) const;

    // Who the request is.
    boost::asio::awaitable<std::optional<Role>> role(const Request& request, const LiveRequestContext& context) const;
    // 401 without a role, 403 with too low a role or for a cookie another site's page sent along.
    boost::asio::awaitable<Role> requireRole(Role required, const Request& request,
                                             const LiveRequestContext& context) const;
    boost::asio::awaitable<ResolvedRole> resolveRole(const Request& request, const LiveRequestContext& context) const;
    // A request the coupling hub vouches for.
    boost::asio::awaitable<bool> isInternalRequest(const Request& request) const;
    // The usual lookup, else a "token" query parameter the session accepts (EventSource
    // cannot send headers).
    boost::asio::awaitable<std::optional<Role>> streamRole(const Request& request,
                                                           const LiveRequestContext& context) const;

    // The session.
    // The object that answers one role (the session's table, ControllerRoles): the session
    // itself, or an area that is its own role. Null when the session does not offer the role
    // (a side interface such as BibleController). Keep the pointer while a call awaits. The
    // table only names the roles, so this header needs none of them: a caller includes the
    // header of the role it calls.
    template <class R> std::shared_ptr<R> controller() const { return roles().get<R>(); }
    // The whole table, for what asks several roles (the API's operations).
    const ControllerRoles& roles() const;

    // What several groups share.
    History& history() const;
    spdlog::logger& logger() const;
    Broadcaster& broadcaster() const;
    // Folders, timings, the clock and the adapters the server was made with.
    const LiveServerConfig& config() const;
    // What the API's requests share: history, assistant monitor, edit lock, stream timings.
    APIShared& apiShared() const;
    // The service-key store: the configuration's, else the process's.
    std::shared_ptr<ServiceKeys> serviceKeys() const;
    GuestNetwork& guestNetwork() const;
    // The coupling hub and the states the sibling apps push.
    CouplingHub& hub() const;
    PresenterStore& presenter() const;
    PlaybackStore& playback() const;
    // The server's own executor, for clean-ups that must outlive a connection's handler.
    boost::asio::any_io_executor executor() const;
    // The server, held as long as the returned pointer is, for work that outlives a call; null
    // once the server is gone.
    std::shared_ptr<const void> keepAlive() const;

    // Files and sockets.
    // 200 with the file streamed from disk; 404 when it does not exist or is a folder, or when
    // it lies (through a symbolic link) outside `root`.
    boost::asio::awaitable<Response> serveFile(std::filesystem::path file, std::filesystem::path root,
                                               std::string cacheControl) const;
    // The voice lanes' files below the HLS folder (a playlist fetch counts as a listener's
    // heartbeat), the favicon, and a file of the web folder by its request path.
    boost::asio::awaitable<Response> serveAudio(Request& request, LiveRequestContext& context) const;
    boost::asio::awaitable<Response> serveFavicon(Request& request, LiveRequestContext& context) const;
    boost::asio::awaitable<Response> serveStatic(std::string path, Request& request, LiveRequestContext& context) const;
    // GET /api/voice/sample/{file}: a pronunciation preview the session still holds.
    boost::asio::awaitable<Response> voiceSample(Request& request, LiveRequestContext& context) const;

    using OutgoingQueue = AsyncStream<SharedText>;
    using Renderer = std::function<void(const ServerEvent&, std::vector<SharedText>&)>;
    using TextHandler = std::function<boost::asio::awaitable<void>(std::string)>;
    // Ends normally whatever `child` does. `||` waits for the first child that succeeds, so a
    // failed read (a message over the limit) or a failed write would otherwise leave the other
    // children of a socket's session running and the connection open until the server stops.
    boost::asio::awaitable<void> endsQuietly(boost::asio::awaitable<void> child, std::string_view socketName) const;
    // The four tasks of one event socket (reader, pump, keep-alive, writer); returns when the
    // first of them ends.
    boost::asio::awaitable<void> runEventSocket(WebSocket& socket, Broadcaster::Stream events, OutgoingQueue queue,
                                                OutgoingQueue::Continuation feed, TextHandler onText,
                                                Renderer render) const;

private:
    std::shared_ptr<LiveServer> server() const;

    std::weak_ptr<LiveServer> server_;
};

} // namespace kelvane
