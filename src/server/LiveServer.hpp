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

#include "core/control/LiveSessionController.hpp"
#include "core/pipeline/Scene.hpp"
#include "server/Broadcaster.hpp"
#include "server/FileCache.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/LoginThrottle.hpp"
#include "server/PortState.hpp"
#include "server/RouteContext.hpp"
#include "server/SessionStore.hpp"
#include "server/VisitorFanout.hpp"
#include "server/VisitorState.hpp"
#include "server/http/Router.hpp"

namespace spdlog {
class logger;
}

namespace kelvane {

struct LANAddress;
struct APIShared;

// How a Range header applies to n bytes.
struct ByteRangeResult {
    enum class Kind { whole, unsatisfiable, partial };
    Kind kind = Kind::whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    static ByteRangeResult whole() { return {}; }
    static ByteRangeResult unsatisfiable() { return {Kind::unsatisfiable, 0, 0}; }
    static ByteRangeResult partial(std::uint64_t first, std::uint64_t last) { return {Kind::partial, first, last}; }
    bool operator==(const ByteRangeResult&) const = default;
};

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
    Broadcaster& broadcaster() { return *broadcaster_; }
    const std::string& bootID() const { return bootID_; }

    // The German reason of a failed start, on one line.
    static std::string startFailureText(std::string_view failure);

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
    using ResolvedRole = kelvane::ResolvedRole;
    boost::asio::awaitable<ResolvedRole> resolveRole(const Request& request, const LiveRequestContext& context);
    // Whether a request that changes something or opens a socket may use the login cookie:
    // no Origin header, or one whose host and port are those of the Host header.
    static bool cookieMayAct(const Request& request);

    // ---- login sessions ----
    SessionStore& sessions() { return *sessions_; }
    // How a throttled login waits; tests replace it before run().
    using Pause = std::function<boost::asio::awaitable<void>(double seconds)>;
    void setLoginPause(Pause pause) { loginPause_ = std::move(pause); }

    // ---- guest network ----
    // {"addresses":[{"address","interface","private"}…],"port":…}.
    static std::string networkAddressesBody(int port, const std::vector<LANAddress>& addresses);

    // ---- admin and audio sockets ----
    // The "on" of {"type":"meter","on":…}; none for any other text.
    static std::optional<bool> meterRequest(std::string_view text);

    // ---- JSON API (api/) ----
    // What the API's requests share: history, assistant monitor, edit lock, stream timings.
    APIShared& apiShared();

    // ---- routers ----
    // What the route groups see of this server.
    RouteContext routeContext() { return RouteContext(weak_from_this()); }
    std::shared_ptr<Router> buildRouter();
    std::shared_ptr<WebSocketRouter> buildWebSocketRouter();

    // ---- files ----
    // `file` when it is a regular file inside `root`, also after following symbolic links;
    // none otherwise. Blocking.
    static std::shared_ptr<OpenFile> openInside(const std::filesystem::path& file, const std::filesystem::path& root);
    // openInside, then the file's cache entry, kept in `cache` for the next request. Blocking.
    static FileCache::EntryPtr openForServing(FileCache& cache, const std::filesystem::path& file,
                                              const std::filesystem::path& root);

    // ---- admin page: version queries and the glass theme, recomputed on every request ----
    // The page `file` rewritten, with "no-store"; none when it cannot be read as UTF-8 text
    // inside `webRoot`. Blocking.
    static std::optional<Response> adminPage(const std::filesystem::path& file, const std::filesystem::path& webRoot,
                                             bool glass);
    // At most 10 hex digits that change whenever an admin asset's size or time changes.
    static std::string assetVersion(const std::filesystem::path& webRoot);
    static std::string versionAdminAssets(std::string html, std::string_view version);
    static std::string applyGlassTheme(std::string html, std::string_view version);

    static std::string contentType(std::string_view lowerCaseExtension);
    static ByteRangeResult byteRange(std::optional<std::string_view> header, std::uint64_t size);
    static Response dataResponse(const std::string& bytes, const Request& request, std::string contentType,
                                 std::string cacheControl);
    // The visitor's identity for heartbeats: "online:<Cf-Connecting-IP>" through the tunnel,
    // else the peer's IP address, else "?".
    static std::string clientID(const Request& request, const LiveRequestContext& context);

    // ---- socket messages ----
    static std::vector<std::string> eventMessages(const ServerEvent& event, double now);
    static std::vector<std::string> visitorMessages(const ServerEvent& event, VisitorState& state, double now);
    // The same texts appended to `out`, shared through the event's cache with every other
    // visitor who gets them.
    static void visitorTexts(const ServerEvent& event, VisitorState& state, double now, std::vector<SharedText>& out);
    struct VisitorEntry {
        std::int64_t seq;
        JSON entry;
    };
    static std::optional<VisitorEntry> visitorEntry(const Sentence& sentence, std::string_view language, double now);
    static std::string backlogMessage(const std::vector<Sentence>& sentences, std::string_view language, double now);
    static const std::string& pingMessage();
    static std::string partialMessage(std::string_view text, std::string_view source);
    static std::string sentenceMessage(const Sentence& sentence, double now);
    static std::string provisionalMessage(std::int64_t seq, std::string_view text);
    static std::string sceneMessage(Scene scene);
    static std::string pausedMessage(bool paused);
    static std::string spokenMessage(std::int64_t seq, double now, std::optional<double> at);
    static std::string levelMessage(double peak);
    static std::string laneLevelsMessage(const std::vector<LaneLevel>& lanes);
    static std::string interfaceLevelMessage(std::string_view state, double peak, double rms);
    static std::string logMessage(LogLevel level, std::string_view message, double t);
    static std::string helloMessage(const SessionInfo& status, std::string_view language, std::int64_t latest,
                                    std::string_view bootID);
    // End of speech, else recognition, else now.
    static double sentenceTime(const Sentence& sentence, double now);

    // ---- admin status and settings ----
    // The settings document with the tokens shown only as set or not, and the remote token
    // as "(gesetzt)"; a text that is no JSON object unchanged.
    static std::string settingsForTechnik(std::string_view settings);

    // ---- scene list and public status ----
    static std::string scenesJSON(const std::vector<JSON>& vuvezivirButtons);
    // The settings' "vuvezivirButtons" as written; empty unless that is an array of objects.
    static std::vector<JSON> vuvezivirButtonsJSON(const ControlSettings& settings);
    static JSON sceneEntry(Scene scene, const std::vector<JSON>& vuvezivirButtons);
    static const std::vector<std::string>& publicStatusKeys();
    static JSON publicStatus(const JSON& status);
    static std::string publicStatusDocument(const SessionInfo& status);

    // ---- visitor socket ----
    // Appends the texts of one event.
    using Renderer = std::function<void(const ServerEvent&, std::vector<SharedText>&)>;
    using TextHandler = std::function<boost::asio::awaitable<void>(std::string)>;
    using OutgoingQueue = AsyncStream<SharedText>;
    static constexpr std::size_t outgoingLimit = 1000;
    // The newest 1000 texts. The pump, the keep-alive and the reader run on the connection's
    // strand like the writer, so a text they queue starts its write at once.
    static OutgoingQueue::Buffering outgoingBuffering()
    {
        return OutgoingQueue::Buffering::newest(outgoingLimit).resumingOnTheProducersExecutor();
    }
    static constexpr std::size_t incomingLimit = 4096;

private:
    // The context forwards to the members below that only route groups use.
    friend class RouteContext;

    LiveServer(boost::asio::any_io_executor executor, LiveServerConfig config);
    boost::asio::awaitable<void> start();
    void afterRun();
    // Remembers the passwords' stamps of this start, so a change ends the older sessions.
    boost::asio::awaitable<void> notePasswordStamps();
    spdlog::logger& logger() const { return *logger_; }
    // The role of an event stream or event socket request: the usual lookup, else a
    // non-empty "token" query parameter the session accepts (EventSource cannot send headers).
    boost::asio::awaitable<std::optional<Role>> streamRole(const Request& request, const LiveRequestContext& context);

    // The server's own routes, whose handlers need its private parts: files and sockets.
    using ServerHandler = std::function<boost::asio::awaitable<Response>(LiveServer&, Request&, LiveRequestContext&)>;
    // 503 once the server is gone.
    Handler guarded(ServerHandler body);
    void addFileRoutes(Router& router);
    void addAdminWebSocketRoutes(WebSocketRouter& router);
    // 200 with the file streamed from disk; 404 when it does not exist or is a folder, or when
    // it lies (through a symbolic link) outside `root`.
    boost::asio::awaitable<Response> serveFile(std::filesystem::path file, std::filesystem::path root,
                                               std::string cacheControl);
    boost::asio::awaitable<Response> serveAudio(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> serveStatic(std::string path, Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> serveFavicon(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<Response> voiceSample(Request& request, LiveRequestContext& context);
    boost::asio::awaitable<void> visitorSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
    boost::asio::awaitable<void> eventSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
    boost::asio::awaitable<void> audioSocket(WebSocket& socket, Request& request, LiveRequestContext& context);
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
