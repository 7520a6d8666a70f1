#pragma once

// The built-in HTTP and WebSocket server through which phones, the admin page and tools reach
// the live session. The engine fills a LiveServerConfig, makes one LiveServer, calls run() and
// waits at most 3 s for listeningPort(); to stop it calls stop() and drops the object.
//
// Thread safety: after creation every field is fixed except `runTask_` and `startError_`,
// each behind its own lock, and the port state, which has its own; handlers on any thread
// may read the rest. Route groups are free functions over a RouteContext (RouteContext.hpp),
// which buildRouter() calls in their fixed order.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "server/AccessControl.hpp"
#include "server/Broadcaster.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/LoginStore.hpp"
#include "server/LoginThrottle.hpp"
#include "server/PortState.hpp"
#include "server/SocketQueue.hpp"
#include "server/VisitorFanout.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace spdlog {
class logger;
}

namespace kelvane {

struct APIShared;
class FileCache;
class KeptFileAnswers;
class CouplingHub;
class PresenterStore;
class PlaybackStore;

// `start()` refuses the port of the sibling application Torvalin.
class LiveServerError : public std::runtime_error {
public:
    enum class Kind { forbiddenPort, alreadyRunning };
    LiveServerError(Kind kind, int port);
    Kind kind() const noexcept { return kind_; }
    int port() const noexcept { return port_; }

private:
    Kind kind_;
    int port_;
};

class LiveServer : public std::enable_shared_from_this<LiveServer> {
public:
    static constexpr std::string_view cookieName = loginCookieName;
    static constexpr int forbiddenPort = 8765;

    // Nothing listens yet.
    static std::shared_ptr<LiveServer> create(boost::asio::any_io_executor executor, LiveServerConfig config);
    ~LiveServer();

    // Starts the run task unless one exists; returns at once.
    void run();
    // Cancels the run task, if any; returns at once.
    void stop();
    // The bound port, or none when the start failed (or was stopped before it listened).
    boost::asio::awaitable<std::optional<int>> listeningPort();
    std::optional<std::string> startFailure() const;
    // Asks every visitor page to reload; the number of open visitor subscriptions.
    std::int64_t reloadVisitors();

    const LiveServerConfig& config() const { return config_; }
    History& history() const { return *config_.changeHistory; }
    Broadcaster& broadcaster() { return *broadcaster_; }
    const std::string& bootID() const { return bootID_; }
    // The coupling hub; made with the server.
    const std::shared_ptr<CouplingHub>& hub() const { return hub_; }

    // Role resolution; the coupling hub fills these hooks.
    struct AccessHooks {
        // The coupling hub's internal secret; none while there is no hub.
        std::function<std::optional<std::string>()> internSecret;
        // Whether the request carries coupling signature headers.
        std::function<bool(const Request&)> hasCouplingSignature;
        // Whether a signed GET request's signature is valid.
        std::function<boost::asio::awaitable<bool>(const Request&)> couplingSignatureValid;
    };
    // Set before run(); read-only while the server runs.
    AccessHooks& accessHooks() { return access_; }

    // A request the coupling hub vouches for: the right internal header, or a GET with a valid
    // coupling signature. Such a request acts for a sibling application, never as the admin.
    boost::asio::awaitable<bool> isInternalRequest(const Request& request);
    boost::asio::awaitable<std::optional<Role>> role(const Request& request, const LiveRequestContext& context);
    // 401 "Anmeldung nötig" without a role, 403 "Rolle … nötig" with too low a role, 403 for a
    // login cookie that another site's page sent along.
    boost::asio::awaitable<Role> requireRole(Role required, const Request& request, const LiveRequestContext& context);
    using ResolvedRole = kelvane::ResolvedRole;
    boost::asio::awaitable<ResolvedRole> resolveRole(const Request& request, const LiveRequestContext& context);

    LoginStore& sessions() { return *sessions_; }
    // How a throttled login waits; tests replace it before run().
    using Pause = std::function<boost::asio::awaitable<void>(double seconds)>;
    void setLoginPause(Pause pause) { loginPause_ = std::move(pause); }

    // What the API's requests share: history, assistant monitor, edit lock, stream timings.
    APIShared& apiShared();

    // Requests for kept files answered on their connections, without the router.
    std::uint64_t keptFileAnswers() const;

    // What the route groups see of this server.
    RouteContext routeContext() { return RouteContext(weak_from_this()); }
    std::shared_ptr<Router> buildRouter();
    std::shared_ptr<WebSocketRouter> buildWebSocketRouter();

private:
    // The context forwards to the members below that only route groups use.
    friend class RouteContext;

    LiveServer(boost::asio::any_io_executor executor, LiveServerConfig config);
    boost::asio::awaitable<void> start();
    void afterRun();
    // The coupling hub's part of the start and the end of a run (LiveServerCoupling.cpp).
    void makeCoupling();
    void startCoupling(int port);
    void stopCoupling();
    static boost::asio::awaitable<void> presenterWatch(std::weak_ptr<LiveServer> weak);
    // Remembers the passwords' stamps of this start, so a change ends the older sessions.
    boost::asio::awaitable<void> notePasswordStamps();
    spdlog::logger& logger() const { return *logger_; }
    // The role of an event stream or event socket request: the usual lookup, else a
    // non-empty "token" query parameter the session accepts (EventSource cannot send headers).
    boost::asio::awaitable<std::optional<Role>> streamRole(const Request& request, const LiveRequestContext& context);

    // 200 with the file streamed from disk; 404 when it does not exist or is a folder, or when
    // it lies (through a symbolic link) outside `root`.
    boost::asio::awaitable<Response> serveFile(std::filesystem::path file, std::filesystem::path root,
                                               std::string cacheControl);
    // serveFile for a path already joined as text; `root` must outlive the call.
    boost::asio::awaitable<Response> serveKnownFile(std::string file, const std::filesystem::path& root,
                                                    std::string cacheControl);
    boost::asio::awaitable<Response> serveAudio(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> serveStatic(std::string path, Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> serveFavicon(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> voiceSample(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<void> visitorSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
    // See RouteContext::endsQuietly and runEventSocket.
    boost::asio::awaitable<void> endsQuietly(boost::asio::awaitable<void> child, std::string_view socketName);
    boost::asio::awaitable<void> runEventSocket(WebSocket& socket, Broadcaster::Stream events, OutgoingQueue queue,
                                                OutgoingQueue::Continuation feed, TextHandler onText, Renderer render);
    // Waits out a throttled login's slow-down; false when the server stopped meanwhile, which
    // ends every such wait at once.
    boost::asio::awaitable<bool> loginPause(double seconds);
    struct LoginWaits;
    static std::shared_ptr<LoginWaits> makeLoginWaits();
    void endLoginWaits();

    boost::asio::any_io_executor executor_;
    // The run task and its cancellation live here, so stop() may come from any thread.
    boost::asio::any_io_executor runStrand_;
    LiveServerConfig config_;
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<PortState> portState_;
    BroadcasterPtr broadcaster_;
    VisitorFanoutPtr fanout_;
    std::string bootID_;
    std::shared_ptr<FileCache> fileCache_;
    // The routes before the file routes, counted when the router is built; the answers of
    // kept files, set once when the server starts, before the port is announced (whoever
    // learnt the port through the port state's lock sees it).
    std::size_t fileRoutesFrom_ = 0;
    std::shared_ptr<const KeptFileAnswers> keptFiles_;
    AccessHooks access_;
    // The coupling hub and the pushed states: made with the server, fixed afterwards.
    std::shared_ptr<CouplingHub> hub_;
    std::shared_ptr<PresenterStore> presenter_;
    std::shared_ptr<PlaybackStore> playback_;
    // The presenter watch loop while the server runs; guarded by watchMutex_.
    std::mutex watchMutex_;
    std::shared_ptr<boost::asio::cancellation_signal> presenterWatch_;
    LoginStorePtr sessions_;
    LoginThrottle loginThrottle_;
    Pause loginPause_;
    const std::shared_ptr<LoginWaits> loginWaits_ = makeLoginWaits();

    std::once_flag apiOnce_;
    std::shared_ptr<APIShared> api_;

    mutable std::mutex runMutex_;
    std::shared_ptr<boost::asio::cancellation_signal> runTask_;
    mutable std::mutex errorMutex_;
    std::optional<std::string> startError_;
};

using LiveServerPtr = std::shared_ptr<LiveServer>;

} // namespace kelvane
