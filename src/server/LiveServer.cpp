#include "server/LiveServer.hpp"

#include <algorithm>
#include <cctype>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "core/util/RandomToken.hpp"
#include "server/FileCache.hpp"
#include "server/SceneList.hpp"
#include "server/ServerJSON.hpp"
#include "server/StartFailure.hpp"
#include "server/http/BlockingPool.hpp"
#include "server/http/HTTPServer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Drops the framework's noise about cancelled child tasks at shutdown; passes everything
// else on unchanged.
class QuietLogHandler final : public spdlog::sinks::sink {
public:
    explicit QuietLogHandler(std::shared_ptr<spdlog::sinks::sink> inner) : inner_(std::move(inner)) {}

    void log(const spdlog::details::log_msg& msg) override
    {
        std::string_view text(msg.payload.data(), msg.payload.size());
        if (text.starts_with("Waiting on child channel") && text.find("CancellationError") != std::string_view::npos)
            return;
        inner_->log(msg);
    }
    void flush() override { inner_->flush(); }
    void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override
    {
        inner_->set_formatter(std::move(formatter));
    }

private:
    std::shared_ptr<spdlog::sinks::sink> inner_;
};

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
    return spdlog::level::warn;
}

} // namespace

LiveServerError::LiveServerError(Kind kind, int port)
    : std::runtime_error(kind == Kind::forbiddenPort ? "Port " + std::to_string(port) + " ist gesperrt"
                                                     : "Server läuft schon"),
      kind_(kind), port_(port)
{
}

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
    broadcaster_ = std::make_shared<Broadcaster>(executor_, config_.controller, config_.timings.statusDelay);
    fanout_ =
        std::make_shared<VisitorFanout>(executor_, config_.controller, config_.clock, config_.timings.visitorPing);
    broadcaster_->setTap([weak = std::weak_ptr<VisitorFanout>(fanout_)](const SharedServerEvent& event) {
        if (auto fanout = weak.lock()) fanout->take(event);
    });
    // Pages, icons and HLS segments with their bytes; larger files as descriptors.
    fileCache_ = std::make_shared<FileCache>(128 * 1024, 32 * 1024 * 1024, 64, 1024);
    auto sink = std::make_shared<QuietLogHandler>(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger_ = std::make_shared<spdlog::logger>("KelvaneLiveServer", std::move(sink));
    logger_->set_level(levelOf(config_.logLevel));
    std::weak_ptr<spdlog::logger> log = logger_;
    sessions_ = SessionStore::create(config_.sessionsFile, blockingPool().get_executor(), [log](const std::string& e) {
        if (auto l = log.lock()) l->warn("Anmeldungen nicht gespeichert: {}", e);
    });
    if (!config_.guestNetwork) config_.guestNetwork = GuestNetwork::makeSystem();
    if (!config_.verlauf) config_.verlauf = std::make_shared<Verlauf>(executor_, Verlauf::standardGrenze);
    if (config_.controller) config_.verlauf->anschliessen(verlaufBereiche());
    config_.verlauf->setLog([log](const std::string& line) {
        if (auto l = log.lock()) l->warn("{}", line);
    });
}

LiveServer::~LiveServer() = default;

void LiveServer::run()
{
    std::lock_guard lock(runMutex_);
    if (runTask_) return;
    runTask_ = std::make_shared<asio::cancellation_signal>();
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
        signal = std::exchange(runTask_, nullptr);
    }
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

asio::awaitable<void> LiveServer::start()
{
    auto self = shared_from_this();
    if (config_.port == forbiddenPort) {
        // Waiters learn at once that nothing will listen.
        portState_->ended();
        throw LiveServerError(LiveServerError::Kind::forbiddenPort, forbiddenPort);
    }
    broadcaster_->start();
    fanout_->startPings();
    co_await notePasswordStamps();
    if (config_.timings.listenDelay.count() > 0) {
        asio::steady_timer delay(executor_, config_.timings.listenDelay);
        co_await delay.async_wait(asio::use_awaitable);
    }

    HTTPServerOptions options;
    options.host = config_.host;
    options.port = static_cast<std::uint16_t>(config_.port);
    options.headerTimeout = config_.timings.headerTimeout;
    options.idleTimeout = config_.timings.idleTimeout;
    options.webSocketPingInterval = config_.timings.webSocketPing;
    options.webSocketCloseTimeout = config_.timings.webSocketCloseTimeout;
    options.shutdownGrace = config_.timings.shutdownGrace;
    auto http = std::make_shared<HTTPServer>(executor_, options, buildRouter(), buildWebSocketRouter(), logger_);

    std::exception_ptr failure;
    try {
        if (config_.port < 0 || config_.port > 65535)
            throw std::invalid_argument("Port " + std::to_string(config_.port) + " ungültig");
        http->listen();
    } catch (const std::exception& e) {
        const std::string text = startFailureText(e.what());
        {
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

    config_.guestNetwork->setPort(http->port());
    portState_->listening(http->port());
    co_await http->run();
    afterRun();
}

void LiveServer::afterRun()
{
    portState_->ended();
    // Ends every event socket through the end of its subscription stream, every phone by
    // cutting it off.
    broadcaster_->stop();
    fanout_->stop();
}

std::shared_ptr<Router> LiveServer::buildRouter()
{
    auto router = std::make_shared<Router>();
    router->use(onlineGateMiddleware());
    router->use(kopplungMiddleware());
    router->use(verlaufQuelleMiddleware());

    addVisitorReloadRoute(*router);
    addDiagnosticsRoutes(*router);
    addAPIRoutes(*router);
    addMCPRoutes(*router);
    addRegieRoutes(*router);
    addKopplungRoutes(*router);
    addDiensteRoutes(*router);
    addVerlaufRoutes(*router);
    addPublicSessionRoute(*router);
    addLoginRoutes(*router);
    addStatusAndControlRoutes(*router);
    addBibleRoutes(*router);
    addPronunciationRoutes(*router);
    addTrainingRoutes(*router);
    addTestFileMediaRoutes(*router);
    addInterfaceRoutes(*router);
    addVideoSpeakerRoutes(*router);
    addVoiceAndAudioRoutes(*router);
    addRemoteRoutes(*router);
    addNetworkRoutes(*router);
    addSpeakerRoutes(*router);
    addKontoSprecherRoutes(*router);
    addProPresenterRoutes(*router);
    addControlAdapterRoutes(*router);
    addFileRoutes(*router);
    return router;
}

std::shared_ptr<WebSocketRouter> LiveServer::buildWebSocketRouter()
{
    auto router = std::make_shared<WebSocketRouter>();
    router->use(onlineGateMiddleware());
    addAPIWebSocketRoute(*router);
    addRegieWebSocketRoute(*router);
    std::weak_ptr<LiveServer> weak = weak_from_this();
    router->add(
        "/ws", [](Request&, LiveRequestContext&) -> asio::awaitable<bool> { co_return true; },
        [weak](WebSocket& socket, Request& request, LiveRequestContext& context) -> asio::awaitable<void> {
            if (auto self = weak.lock()) co_await self->visitorSocket(socket, request, context);
        });
    addAdminWebSocketRoutes(*router);
    return router;
}

void LiveServer::addVisitorReloadRoute(Router& router)
{
    router.post(
        "/api/visitors/reload",
        guarded(Role::technik, [](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            const auto visitors = self.broadcaster_->reloadAll();
            co_return Response::json(jsonText(JSON{{"ok", true}, {"visitors", visitors}}));
        }));
}

void LiveServer::addPublicSessionRoute(Router& router)
{
    router.get("/api/session",
               guarded([](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                   const SessionInfo status = co_await self.config_.controller->status();
                   co_return Response::json(publicStatusDocument(status));
               }));
}

Handler LiveServer::guarded(ServerHandler body)
{
    std::weak_ptr<LiveServer> weak = weak_from_this();
    return [weak, body = std::move(body)](Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
        auto self = weak.lock();
        if (!self) throw HTTPError(503);
        co_return co_await body(*self, request, context);
    };
}

Handler LiveServer::guarded(Role role, ServerHandler body)
{
    std::weak_ptr<LiveServer> weak = weak_from_this();
    return [weak, role, body = std::move(body)](Request& request,
                                                LiveRequestContext& context) -> asio::awaitable<Response> {
        auto self = weak.lock();
        if (!self) throw HTTPError(503);
        co_await self->requireRole(role, request, context);
        co_return co_await body(*self, request, context);
    };
}

void LiveServer::addFileRoutes(Router& router)
{
    Handler audio = guarded([](LiveServer& s, Request& r, LiveRequestContext& c) { return s.serveAudio(r, c); });
    Handler favicon = guarded([](LiveServer& s, Request& r, LiveRequestContext& c) { return s.serveFavicon(r, c); });
    Handler index = guarded([](LiveServer& s, Request& r, LiveRequestContext& c) { return s.serveStatic("/", r, c); });
    Handler files = guarded(
        [](LiveServer& s, Request& r, LiveRequestContext& c) { return s.serveStatic(std::string(r.path()), r, c); });
    // HEAD answers the same headers without a body.
    for (auto method : {HTTPMethod::get, HTTPMethod::head}) {
        router.add(method, "/audio/{lang}/{file}", audio);
        router.add(method, "/favicon.ico", favicon);
        router.add(method, "/", index);
    }
    router.add(HTTPMethod::get, "/**", files);
    router.add(HTTPMethod::head, "/**", files);
}

} // namespace kelvane
