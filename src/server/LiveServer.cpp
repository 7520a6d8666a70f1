/*
 * Builds the live server from its configuration, runs it as one cancellable coroutine and takes it
 * down again. The constructor makes the long-lived parts (broadcaster, visitor fan-out, file
 * cache, logger, login store, history, coupling), and run() spawns start() on a strand. start()
 * prepares these parts, builds both routers, binds the port, announces it through the port state
 * and then stays in the HTTP server's run until that ends. afterRun() closes what start() opened,
 * after a failed bind as well as after a finished run. Route handlers reach the server through a
 * RouteContext made from a weak pointer, so the routers do not keep it alive.
 */
#include "server/LiveServer.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <list>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "core/control/SessionStatusController.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "server/AccountRoutes.hpp"
#include "server/AccountSpeakerRoutes.hpp"
#include "server/AdminSockets.hpp"
#include "server/BibleRoutes.hpp"
#include "server/ControlAdapterRoutes.hpp"
#include "server/FileCache.hpp"
#include "server/FileRoutes.hpp"
#include "server/GuestNetworkRoutes.hpp"
#include "server/InterfaceRoutes.hpp"
#include "server/KeptFileAnswers.hpp"
#include "server/LoginRoutes.hpp"
#include "server/OnlineGate.hpp"
#include "server/ProPresenterRoutes.hpp"
#include "server/PronunciationRoutes.hpp"
#include "server/RemoteRoutes.hpp"
#include "server/SceneList.hpp"
#include "server/ServiceKeyRoutes.hpp"
#include "server/SpeakerRoutes.hpp"
#include "server/SpeechModelRoutes.hpp"
#include "server/StartFailure.hpp"
#include "server/StatusRoutes.hpp"
#include "server/TestFileMediaRoutes.hpp"
#include "server/TrainingRoutes.hpp"
#include "server/VideoSpeakerRoutes.hpp"
#include "server/VoiceAudioRoutes.hpp"
#include "server/api/APIOperations.hpp"
#include "server/api/APIRoutes.hpp"
#include "server/api/ControlRoomRoutes.hpp"
#include "server/coupling/CouplingRoutes.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/HistoryAreas.hpp"
#include "server/history/HistoryRoutes.hpp"
#include "server/http/BlockingPool.hpp"
#include "server/http/HTTPServer.hpp"
#include "server/mcp/MCP.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Drops the framework's noise about cancelled child tasks at shutdown; passes everything
// else on unchanged.
class QuietLogHandler final : public spdlog::sinks::sink {
public:
    // The logger checks the level of this wrapper and not that of the wrapped sink, so a level set
    // on `inner` beforehand has no effect.
    explicit QuietLogHandler(std::shared_ptr<spdlog::sinks::sink> inner) : inner_(std::move(inner)) {}

    void log(const spdlog::details::log_msg& msg) override
    {
        std::string_view text(msg.payload.data(), msg.payload.size());
        // Both parts must match: "Waiting on child channel: CancellationError()" is dropped, while
        // the same opening with another error still reaches the log.
        if (text.starts_with("Waiting on child channel") && text.find("CancellationError") != std::string_view::npos)
            return;
        inner_->log(msg);
    }
    void flush() override { inner_->flush(); }
    void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
    // Formatting happens in the inner sink, so pattern and formatter must be handed on; kept here,
    // they would change nothing in the output.
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override
    {
        inner_->set_formatter(std::move(formatter));
    }

private:
    std::shared_ptr<spdlog::sinks::sink> inner_;
};

// spdlog has no level between info and warn, so `notice` shares info: a server set to notice also
// logs info lines.
spdlog::level::level_enum levelOf(ServerLogLevel level)
{
    switch (level) {
    case ServerLogLevel::trace: return spdlog::level::trace;
    case ServerLogLevel::debug: return spdlog::level::debug;
    case ServerLogLevel::info:
    case ServerLogLevel::notice: return spdlog::level::info;
    case ServerLogLevel::warning: return spdlog::level::warn;
    case ServerLogLevel::error: return spdlog::level::err;
    case ServerLogLevel::critical: return spdlog::level::critical;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // with the usual warnings can point out a level added later.
    return spdlog::level::warn;
}

// Waits on the executor of the calling coroutine without blocking a thread. Cancelling the wait
// makes it throw, and zero or negative seconds end it at once.
asio::awaitable<void> sleepFor(double seconds)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // A duration in double does not convert implicitly to the clock's whole ticks, hence the cast,
    // which cuts off toward zero: with nanosecond ticks 1.5 becomes 1,500,000,000.
    timer.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    co_await timer.async_wait(asio::use_awaitable);
}

// apiShared() stores this function itself and not its result, so the sources are looked up anew at
// each call.
JSON keySources()
{
    auto& serviceKeys = ServiceKeys::shared();
    return JSON{{"claude", std::string(ServiceKeys::rawValue(serviceKeys.source(ServiceKeys::Kind::claude)))},
                {"elevenlabs", std::string(ServiceKeys::rawValue(serviceKeys.source(ServiceKeys::Kind::elevenlabs)))}};
}

void addVisitorReloadRoute(Router& router, const RouteContext& routes)
{
    router.post(
        "/api/visitors/reload",
        routes.guarded(Role::technician,
                       [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           const auto visitors = self.broadcaster().reloadAll();
                           co_return Response::json(jsonText(JSON{{"ok", true}, {"visitors", visitors}}));
                       }));
}

// No role is passed to guarded() here, unlike the reload route, and the status leaves only in the
// form publicStatusDocument gives it.
void addPublicSessionRoute(Router& router, const RouteContext& routes)
{
    router.get("/api/session",
               routes.guarded([](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                   const SessionInfo status = co_await self.controller<SessionStatusController>()->status();
                   co_return Response::json(publicStatusDocument(status));
               }));
}

} // namespace

// The port appears only in the message for a forbidden port, for example "Port 8765 ist gesperrt";
// port() returns it for either kind.
LiveServerError::LiveServerError(Kind kind, int port)
    : std::runtime_error(kind == Kind::forbiddenPort ? "Port " + std::to_string(port) + " ist gesperrt"
                                                     : "Server läuft schon"),
      kind_(kind), port_(port)
{
}

// The constructor is private, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr from the start, because run() and start() call shared_from_this().
std::shared_ptr<LiveServer> LiveServer::create(asio::any_io_executor executor, LiveServerConfig config)
{
    return std::shared_ptr<LiveServer>(new LiveServer(std::move(executor), std::move(config)));
}

LiveServer::LiveServer(asio::any_io_executor executor, LiveServerConfig config)
    : executor_(executor), runStrand_(asio::make_strand(executor)), config_(std::move(config)),
      portState_(std::make_shared<PortState>())
{
    // Eight hexadecimal characters tell the pages that the server object is a new one.
    bootID_ = randomHexToken(4);
    const auto& status = config_.roles.get<SessionStatusController>();
    broadcaster_ = std::make_shared<Broadcaster>(executor_, status, config_.timings.statusDelay);
    fanout_ = std::make_shared<VisitorFanout>(executor_, status, config_.clock, config_.timings.visitorPing);
    // The tap holds the fan-out weakly, so the broadcaster does not prolong its life; an event
    // that comes after the fan-out is gone is dropped.
    broadcaster_->setTap([weak = std::weak_ptr<VisitorFanout>(fanout_)](const SharedServerEvent& event) {
        if (auto fanout = weak.lock()) fanout->take(event);
    });
    // Pages and icons with their bytes, copied into the socket with the head; HLS segments and
    // larger files as descriptors that sendfile sends from the page cache: above a few
    // kilobytes, copying the bytes costs more than the page references sendfile hands over.
    // A descriptor for each file of eleven languages' playlists, with room to spare.
    fileCache_ = std::make_shared<FileCache>(8 * 1024, 32 * 1024 * 1024, 256, 1024);
    auto sink = std::make_shared<QuietLogHandler>(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger_ = std::make_shared<spdlog::logger>("KelvaneLiveServer", std::move(sink));
    logger_->set_level(levelOf(config_.logLevel));
    // The callbacks for the login store and the history take the logger weakly: they do not keep
    // it alive and fall silent once it is gone. The logger must therefore exist before both are
    // set up.
    std::weak_ptr<spdlog::logger> log = logger_;
    sessions_ = LoginStore::create(config_.sessionsFile, blockingPool().get_executor(), [log](const std::string& e) {
        if (auto l = log.lock()) l->warn("Anmeldungen nicht gespeichert: {}", e);
    });
    // Fills in what the configuration left out. Later code dereferences both pointers unchecked,
    // as in history() and in setPort() during the start, so they must be set before the
    // constructor ends.
    if (!config_.guestNetwork) config_.guestNetwork = GuestNetwork::makeSystem();
    if (!config_.changeHistory) config_.changeHistory = std::make_shared<History>(executor_, History::standardLimit);
    if (!config_.roles.empty()) config_.changeHistory->connect(HistoryAreas::forController(config_.roles));
    // The adapters are no part of the session, so their area comes from their own routes.
    if (auto accesses = controlAdapterArea(config_)) config_.changeHistory->connect({std::move(*accesses)});
    // Comes after logger, login store and history are in place, and before any router is built,
    // since buildRouter() hands hub_ to the coupling middleware.
    makeCoupling();
    config_.changeHistory->setLog([log](const std::string& line) {
        if (auto l = log.lock()) l->warn("{}", line);
    });
}

LiveServer::~LiveServer() = default;

// runTask_ stays set even after the task has ended, a failed start included; only stop() clears
// it, and until then another run() does nothing.
void LiveServer::run()
{
    std::lock_guard lock(runMutex_);
    if (runTask_) return;
    runTask_ = std::make_shared<asio::cancellation_signal>();
    // The completion handler keeps its own reference, because stop() empties runTask_ while the
    // coroutine may still be using the signal's slot.
    auto signal = runTask_;
    // The task holds the server until start() returns.
    asio::co_spawn(
        runStrand_, start(),
        asio::bind_cancellation_slot(signal->slot(), [self = shared_from_this(), signal](std::exception_ptr) {}));
}

void LiveServer::stop()
{
    std::shared_ptr<asio::cancellation_signal> signal;
    {
        std::lock_guard lock(runMutex_);
        // Taking the signal out under the lock means that of two concurrent stop() calls only one
        // emits.
        signal = std::exchange(runTask_, nullptr);
    }
    // A cancellation signal is not thread-safe, so it is emitted on the strand that runs start(),
    // never on the caller's thread. The lambda keeps the signal alive until then.
    if (signal) asio::post(runStrand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
    endLoginWaits();
}

asio::awaitable<std::optional<int>> LiveServer::listeningPort() { co_return co_await portState_->wait(); }

std::optional<std::string> LiveServer::startFailure() const
{
    std::lock_guard lock(errorMutex_);
    return startError_;
}

std::int64_t LiveServer::reloadVisitors() { return broadcaster_->reloadAll(); }

// A failure leaves this coroutine as an exception that run()'s completion handler ignores; callers
// learn of a failed bind through listeningPort() and startFailure().
asio::awaitable<void> LiveServer::start()
{
    // Keeps the object alive across every suspension below, even if the owner drops its pointer in
    // the meantime.
    auto self = shared_from_this();
    if (config_.port == forbiddenPort) {
        // Waiters learn at once that nothing will listen.
        portState_->ended();
        throw LiveServerError(LiveServerError::Kind::forbiddenPort, forbiddenPort);
    }
    broadcaster_->start();
    fanout_->startPings();
    // Must finish before the port is bound, so that logins ended by a password change are gone
    // before the first request can use them.
    co_await notePasswordStamps();
    if (config_.timings.listenDelay.count() > 0) {
        asio::steady_timer delay(executor_, config_.timings.listenDelay);
        co_await delay.async_wait(asio::use_awaitable);
    }

    HTTPServerOptions options;
    options.host = config_.host;
    // The cast wraps a port that is out of range, 70000 to 4464 for example; the check on the
    // original int below throws before listen() can bind the wrapped number.
    options.port = static_cast<std::uint16_t>(config_.port);
    options.headerTimeout = config_.timings.headerTimeout;
    options.idleTimeout = config_.timings.idleTimeout;
    options.webSocketPingInterval = config_.timings.webSocketPing;
    options.webSocketCloseTimeout = config_.timings.webSocketCloseTimeout;
    options.shutdownGrace = config_.timings.shutdownGrace;
    // Has to precede the kept-file answers: building the router sets fileRoutesFrom_, which
    // reachBefore() is given there.
    auto router = buildRouter();
    auto http = std::make_shared<HTTPServer>(executor_, options, router, buildWebSocketRouter(), logger_);
    if (config_.keptFilesOnConnection) {
        auto kept =
            std::make_shared<KeptFileAnswers>(fileCache_, config_.webRoot, config_.hlsRoot, config_.guestNetwork,
                                              router->reachBefore(fileRoutesFrom_), weak_from_this());
        keptFiles_ = kept;
        http->setQuickResponder(std::move(kept));
    }

    std::exception_ptr failure;
    // The range check sits inside the try so that an invalid port takes the same path as a failed
    // bind: text stored, error logged, run wound up, exception passed on.
    try {
        if (config_.port < 0 || config_.port > 65535)
            throw std::invalid_argument("Port " + std::to_string(config_.port) + " ungültig");
        http->listen();
    } catch (const std::exception& e) {
        const std::string text = startFailureText(e.what());
        {
            // The text is stored before afterRun() ends the port state, so whoever wakes from
            // listeningPort() without a port already finds the reason in startFailure().
            std::lock_guard lock(errorMutex_);
            startError_ = text;
        }
        logger_->error("Server nicht gestartet auf Port {}: {}", config_.port, text);
        failure = std::current_exception();
    }
    if (failure) {
        afterRun();
        std::rethrow_exception(failure);
    }

    // Uses the port actually bound, which differs from the configured one when that is 0 and the
    // system picks. The guest network learns it before the waiters are woken.
    config_.guestNetwork->setPort(http->port());
    portState_->listening(http->port());
    startCoupling(http->port());
    co_await http->run();
    afterRun();
}

// Ending the port state comes first, so anyone still waiting for a port is released before the
// other parts are stopped.
void LiveServer::afterRun()
{
    portState_->ended();
    stopCoupling();
    // Ends every event socket through the end of its subscription stream, every phone by
    // cutting it off.
    broadcaster_->stop();
    fanout_->stop();
}

// Zero while the answers are switched off in the configuration or the server has not started yet.
std::uint64_t LiveServer::keptFileAnswers() const { return keptFiles_ ? keptFiles_->answered() : 0; }

// The middlewares are added first, and the file routes come last: fileRoutesFrom_ is the number of
// routes registered before them. A new route group belongs above that count, or the kept-file
// answers will not take it into account.
std::shared_ptr<Router> LiveServer::buildRouter()
{
    auto router = std::make_shared<Router>();
    router->use(OnlineGate::middleware(config_.guestNetwork));
    router->use(couplingMiddleware(hub_, config_.clock));
    router->use(historySourceMiddleware(access_.internSecret));

    const RouteContext routes = routeContext();
    addVisitorReloadRoute(*router, routes);
    addDiagnosticsRoutes(*router, routes);
    addAPIRoutes(*router, routes);
    addMCPRoutes(*router, routes);
    addControlRoomRoutes(*router, routes);
    addCouplingRoutes(*router, routes);
    addServiceKeyRoutes(*router, routes);
    addHistoryRoutes(*router, routes);
    addPublicSessionRoute(*router, routes);
    // The login routes reach the sessions this server keeps; the guard holds the server while
    // a login waits out its pause.
    addLoginRoutes(*router, routes,
                   LoginParts{*sessions_, loginThrottle_, [this](double seconds) { return loginPause(seconds); }});
    addStatusAndControlRoutes(*router, routes);
    addBibleRoutes(*router, routes);
    addSpeechModelRoutes(*router, routes);
    addPronunciationRoutes(*router, routes);
    addTrainingRoutes(*router, routes);
    addTestFileMediaRoutes(*router, routes);
    addInterfaceRoutes(*router, routes);
    addVideoSpeakerRoutes(*router, routes);
    addVoiceAndAudioRoutes(*router, routes);
    addRemoteRoutes(*router, routes);
    addNetworkRoutes(*router, routes, portState_);
    addSpeakerRoutes(*router, routes);
    addAccountSpeakerRoutes(*router, routes);
    addAccountRoutes(*router, routes);
    addProPresenterRoutes(*router, routes);
    addControlAdapterRoutes(*router, routes);
    fileRoutesFrom_ = router->size();
    addFileRoutes(*router, routes);
    return router;
}

std::shared_ptr<WebSocketRouter> LiveServer::buildWebSocketRouter()
{
    auto router = std::make_shared<WebSocketRouter>();
    router->use(OnlineGate::middleware(config_.guestNetwork));
    const RouteContext routes = routeContext();
    addAPIWebSocketRoute(*router, routes);
    addControlRoomWebSocketRoute(*router, routes);
    std::weak_ptr<LiveServer> weak = weak_from_this();
    // The check before the upgrade admits every visitor. The handler holds the server weakly while
    // stored and strongly while a socket is served; if the server is gone, it returns without
    // serving.
    router->add(
        "/ws", [](Request&, LiveRequestContext&) -> asio::awaitable<bool> { co_return true; },
        [weak](WebSocket& socket, Request& request, LiveRequestContext& context) -> asio::awaitable<void> {
            if (auto self = weak.lock()) co_await self->visitorSocket(socket, request, context);
        });
    addAdminWebSocketRoutes(*router, routes);
    return router;
}

// A waiting login holds no socket operation: closing its connection would not end the wait,
// and the timer would keep the program from ending for up to minutes.
struct LiveServer::LoginWaits {
    std::mutex mutex;
    bool ended = false;
    // Each wakes its login when cancelled, on the login's own executor.
    std::list<std::shared_ptr<asio::steady_timer>> stops;
};

std::shared_ptr<LiveServer::LoginWaits> LiveServer::makeLoginWaits() { return std::make_shared<LoginWaits>(); }

// Setting `ended` and walking the list under one lock leaves no gap: a login either is in the list
// and gets woken, or comes later, sees the flag and does not wait. Timers are not thread-safe, so
// each is cancelled on its own executor.
void LiveServer::endLoginWaits()
{
    std::lock_guard lock(loginWaits_->mutex);
    loginWaits_->ended = true;
    for (const auto& stop : loginWaits_->stops) asio::post(stop->get_executor(), [stop] { stop->cancel(); });
}

asio::awaitable<bool> LiveServer::loginPause(double seconds)
{
    using namespace asio::experimental::awaitable_operators;
    // The copy keeps the shared state alive for the erase after the wait, whatever happens to the
    // server meanwhile.
    auto waits = loginWaits_;
    // With the latest possible expiry this timer does not run out in practice; it ends by being
    // cancelled.
    auto stop =
        std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    std::list<std::shared_ptr<asio::steady_timer>>::iterator entry;
    {
        std::lock_guard lock(waits->mutex);
        if (waits->ended) co_return false;
        entry = waits->stops.insert(waits->stops.end(), stop);
    }
    // The callable is copied into this frame because it must outlive the coroutine it starts.
    const Pause pause = loginPause_ ? loginPause_ : Pause(sleepFor);
    auto untilStopped = [](std::shared_ptr<asio::steady_timer> timer) -> asio::awaitable<void> {
        // as_tuple turns the cancellation into a returned error code. The || below waits for the
        // first branch that succeeds, so a thrown cancellation would count as a failure and the
        // login would sit out its full pause.
        auto [ec] = co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
        (void)ec;
    };
    // No lock is held during the wait. The branch that loses is cancelled: if the server stops 2 s
    // into a 30 s pause, the second branch wins, index() is 1 and the result is false.
    const auto first = co_await (pause(seconds) || untilStopped(stop));
    {
        std::lock_guard lock(waits->mutex);
        waits->stops.erase(entry);
    }
    co_return first.index() == 0;
}

// Built at the first request for it; call_once lets handlers on several threads ask at the same
// time and get the same object.
APIShared& LiveServer::apiShared()
{
    std::call_once(apiOnce_, [this] {
        auto shared = std::make_shared<APIShared>(executor_);
        shared->history = config_.changeHistory;
        shared->keySources = keySources;
        // Captures the clock and not the server, so the shared state holds no pointer back to its
        // owner.
        shared->now = [clock = config_.clock] { return clock->now(); };
        api_ = std::move(shared);
    });
    return *api_;
}

} // namespace kelvane
