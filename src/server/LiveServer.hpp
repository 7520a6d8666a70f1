#pragma once

// The built-in HTTP and WebSocket server through which phones, the admin page and tools reach
// the live session. The engine fills a LiveServerConfig, makes one LiveServer, calls run() and
// waits at most 3 s for listeningPort(); to stop it calls stop() and drops the object.
//
// Thread safety: after creation every field is fixed except `runTask_` and `startError_`,
// each behind its own lock, and the port state, which has its own; handlers on any thread
// may read the rest. Route groups of other parts register through the add…Routes members,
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

#include "core/control/LiveSessionController.hpp"
#include "server/Broadcaster.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/LoginThrottle.hpp"
#include "server/PortState.hpp"
#include "server/SessionStore.hpp"
#include "server/SocketQueue.hpp"
#include "server/VisitorFanout.hpp"
#include "server/http/Router.hpp"

namespace spdlog {
class logger;
}

namespace kelvane {

struct APIShared;
class FileCache;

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
    static constexpr std::string_view cookieName = "dirazodevoz_avivavi";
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
    const LiveSessionControllerPtr& controller() const { return config_.controller; }
    Verlauf& verlauf() const { return *config_.verlauf; }
    // ---- change history (history/) ----
    // The areas connected to the history when the server is made.
    std::vector<VerlaufBereich> verlaufBereiche() const;
    // GET /api/v1/verlauf: the summary, the `limit` newest entries of both lists with their
    // states, and the area names.
    boost::asio::awaitable<JSON> verlaufAntwort(int limit);
    // POST /api/v1/undo (rueck) and /redo: one step and the summary after it; a step is logged
    // with the title of `quelle`. A VerlaufFehler becomes 400 with its text.
    boost::asio::awaitable<JSON> schrittAntwort(bool rueck, VerlaufQuelle quelle);
    Broadcaster& broadcaster() { return *broadcaster_; }
    const std::string& bootID() const { return bootID_; }
    spdlog::logger& logger() const { return *logger_; }

    // ---- access: role resolution; the coupling hub fills these hooks ----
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
    // A route handler with the server at hand: 503 once the server is gone; with a role, the
    // role is checked before the body runs (and so before any byte of the request body is read).
    using ServerHandler = std::function<boost::asio::awaitable<Response>(LiveServer&, Request&, LiveRequestContext&)>;
    Handler guarded(ServerHandler body);
    Handler guarded(Role role, ServerHandler body);
    struct ResolvedRole {
        std::optional<Role> role;
        // The only role would have come from the cookie, but the request changes something
        // (or opens a socket) on behalf of a page from another origin.
        bool foreignCookie = false;
    };
    boost::asio::awaitable<ResolvedRole> resolveRole(const Request& request, const LiveRequestContext& context);

    // The service-key store of the key routes: the configuration's, else the process's.
    std::shared_ptr<Dienste> dienste() const;

    // ---- login sessions ----
    SessionStore& sessions() { return *sessions_; }
    LoginThrottle& loginThrottle() { return loginThrottle_; }
    // How a throttled login waits; tests replace it before run().
    using Pause = std::function<boost::asio::awaitable<void>(double seconds)>;
    void setLoginPause(Pause pause) { loginPause_ = std::move(pause); }

    // ---- guest network ----
    GuestNetwork& guestNetwork() const { return *config_.guestNetwork; }
    // The body of GET /api/network/guest: the interfaces as just read and the status.
    std::string guestNetworkBody();
    // Refuses a settings change whose "guestNet" block is invalid (400) or would put this
    // very connection into a guest network (409). Changes nothing.
    void checkGuestNetChange(std::string_view body, const PeerAddressContext& context);
    // online, else guest, else local.
    PeerNet peerNet(const Request& request, const PeerAddressContext& context);
    // GET /api/network/addresses, registered by addNetworkRoutes before the guest route.
    void addNetworkAddressRoute(Router& router);

    // ---- admin and audio sockets ----
    boost::asio::awaitable<void> eventSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
    boost::asio::awaitable<void> audioSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
    // Ends normally whatever `child` does. `||` waits for the first child that succeeds, so a
    // failed read (a message over the limit) or a failed write would otherwise leave the other
    // children of a socket's session running and the connection open until the server stops.
    boost::asio::awaitable<void> endsQuietly(boost::asio::awaitable<void> child, std::string_view socketName);

    // ---- JSON API (api/) ----
    // What the API's requests share: history, assistant monitor, edit lock, stream timings.
    APIShared& apiShared();
    // The role of an event stream or event socket request: the usual lookup, else a
    // non-empty "token" query parameter the session accepts (EventSource cannot send headers).
    boost::asio::awaitable<std::optional<Role>> streamRole(const Request& request, const LiveRequestContext& context);

    // ---- routers ----
    std::shared_ptr<Router> buildRouter();
    std::shared_ptr<WebSocketRouter> buildWebSocketRouter();

    // Groups of other parts, called by buildRouter() at their place. Each part's issue fills
    // its own; until then they register nothing.
    void addDiagnosticsRoutes(Router& router);
    void addAPIRoutes(Router& router);
    void addMCPRoutes(Router& router);
    void addRegieRoutes(Router& router);
    void addKopplungRoutes(Router& router);
    void addDiensteRoutes(Router& router);
    void addVerlaufRoutes(Router& router);
    void addLoginRoutes(Router& router);
    void addStatusAndControlRoutes(Router& router);
    // One control action: the collected body (at most 1 MiB) goes to `action`, which refuses
    // with an HTTPError before it touches the session; the reply is the admin status read after it.
    using ControlAction =
        std::function<boost::asio::awaitable<void>(std::string body, LiveServer& server, LiveRequestContext& context)>;
    void addControlRoute(std::string name, Router& router, ControlAction action);
    void addBibleRoutes(Router& router);
    void addPronunciationRoutes(Router& router);
    void addTrainingRoutes(Router& router);
    void addTestFileMediaRoutes(Router& router);
    void addInterfaceRoutes(Router& router);
    void addVideoSpeakerRoutes(Router& router);
    // The same two groups under the JSON API's prefix, registered by addAPIRoutes.
    void addInterfaceAPIRoutes(Router::Group& api);
    void addVideoSpeakerAPIRoutes(Router::Group& api);
    // The account's speaker profiles, through the bridge the online-sending part installs.
    void addKontoSprecherRoutes(Router& router);
    void addVoiceAndAudioRoutes(Router& router);
    void addRemoteRoutes(Router& router);
    void addNetworkRoutes(Router& router);
    void addSpeakerRoutes(Router& router);
    void addProPresenterRoutes(Router& router);
    void addControlAdapterRoutes(Router& router);
    // Upgrade routes of other parts, in the WebSocket router's order.
    void addAPIWebSocketRoute(WebSocketRouter& router);
    void addRegieWebSocketRoute(WebSocketRouter& router);
    void addAdminWebSocketRoutes(WebSocketRouter& router);
    // The three middlewares of the main router, outermost first; until their parts fill
    // them they pass every request on.
    Middleware onlineGateMiddleware();
    Middleware kopplungMiddleware();
    Middleware verlaufQuelleMiddleware();

    // ---- remote page: a token of its own, outside the roles ----
    // Fails with 401 "Token fehlt oder falsch" unless the request offers the session's current
    // remote token, in the "token" query parameter or else in the Authorization header.
    boost::asio::awaitable<void> requireRemoteToken(const Request& request);
    // The token check, then the action ("cards" from the speaker cards, any other through the
    // session's remote control) as a JSON reply.
    boost::asio::awaitable<Response> remoteCall(const Request& request, std::string action,
                                                std::optional<std::string> argument);

    // ---- files ----
    // 200 with the file streamed from disk; 404 when it does not exist or is a folder, or when
    // it lies (through a symbolic link) outside `root`.
    boost::asio::awaitable<Response> serveFile(std::filesystem::path file, std::filesystem::path root,
                                               std::string cacheControl);
    boost::asio::awaitable<Response> serveAudio(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> serveStatic(std::string path, Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> serveFavicon(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> voiceSample(Request& request, LiveRequestContext& context);

    // ---- admin status and settings ----
    // The session status with its last 50 log lines under "log", oldest first.
    boost::asio::awaitable<std::string> adminStatusData();

    // ---- visitor socket ----
    boost::asio::awaitable<void> visitorSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
    // The four tasks of one event socket (reader, pump, keep-alive, writer); returns when the
    // first of them ends.
    boost::asio::awaitable<void> runEventSocket(WebSocket& socket, Broadcaster::Stream events, OutgoingQueue queue,
                                                OutgoingQueue::Continuation feed, TextHandler onText, Renderer render);

private:
    LiveServer(boost::asio::any_io_executor executor, LiveServerConfig config);
    boost::asio::awaitable<void> start();
    void afterRun();
    // Remembers the passwords' stamps of this start, so a change ends the older sessions.
    boost::asio::awaitable<void> notePasswordStamps();
    void addVisitorReloadRoute(Router& router);
    void addPublicSessionRoute(Router& router);
    void addFileRoutes(Router& router);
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
    AccessHooks access_;
    SessionStorePtr sessions_;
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
