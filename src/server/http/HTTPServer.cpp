#include "server/http/HTTPServer.hpp"

#include <csignal>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <spdlog/spdlog.h>

#include "server/http/HTTPServerImpl.hpp"
#include "server/http/NetworkLoops.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using http_detail::noThrow;

namespace {

// sendfile, unlike Asio's sends, cannot be told to leave SIGPIPE out: a phone that leaves in
// the middle of a file would end the whole process. A handler that the program set itself
// stays as it is.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current{};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
    });
}

} // namespace

// The next network loop; without loops, a strand straight on the io_context when there is
// one: every hand-over of a connection then skips one layer of type erasure.
asio::any_io_executor HTTPServer::Impl::connectionStrand()
{
    if (!loops.empty()) return loops[nextLoop++ % loops.size()];
    if (const auto* io = executor.target<asio::io_context::executor_type>()) return asio::make_strand(*io);
    return asio::make_strand(executor);
}

void HTTPServer::Impl::closeAll()
{
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(mutex);
        for (auto& [id, c] : connections) open.push_back(c);
    }
    for (auto& c : open) asio::post(c->strand, [c] { c->closeSocket(); });
}

void HTTPServer::Impl::spawn(tcp::socket socket)
{
    auto connection = std::make_shared<Connection>(std::move(socket), options.idleTimeout, executor);
    std::uint64_t id;
    {
        std::lock_guard lock(mutex);
        id = nextID++;
        connections.emplace(id, connection);
    }
    std::weak_ptr<Impl> weak = shared_from_this();
    connection->forget = [weak, id] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex);
        self->connections.erase(id);
    };
    std::weak_ptr<Connection> weakConnection = connection;
    asio::co_spawn(connection->strand, serve(shared_from_this(), connection),
                   [weak, weakConnection](std::exception_ptr error) {
                       auto self = weak.lock();
                       if (!self) return;
                       // A connection handed over stays on the list until its reader ends.
                       if (auto c = weakConnection.lock(); c && !c->handedOver) {
                           if (auto forget = std::move(c->forget)) forget();
                       }
                       if (!error) return;
                       try {
                           std::rethrow_exception(error);
                       } catch (const std::exception& e) {
                           self->logger->debug("Verbindung beendet: {}", e.what());
                       }
                   });
}

HTTPServer::HTTPServer(asio::any_io_executor executor, HTTPServerOptions options, std::shared_ptr<const Router> router,
                       std::shared_ptr<const WebSocketRouter> webSockets, std::shared_ptr<spdlog::logger> logger)
    : impl_(std::make_shared<Impl>())
{
    impl_->executor = std::move(executor);
    impl_->options = std::move(options);
    impl_->router = std::move(router);
    impl_->webSockets = std::move(webSockets);
    impl_->logger = std::move(logger);
}

// Open connections end through run()'s grace period, which holds the state.
HTTPServer::~HTTPServer() = default;

void HTTPServer::listen()
{
    ignoreBrokenPipes();
    auto address = asio::ip::make_address_v4(impl_->options.host);
    tcp::endpoint endpoint(address, impl_->options.port);
    tcp::acceptor acceptor(impl_->executor);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(impl_->options.backlog);
    impl_->port = acceptor.local_endpoint().port();
    impl_->acceptor.emplace(std::move(acceptor));
    // After the acceptor, so the runtime's reactor is registered first and outlives the loops.
    if (impl_->options.networkThreads > 0) {
        auto& context = asio::query(impl_->executor, asio::execution::context);
        impl_->loops = http_detail::networkLoopExecutors(context, impl_->options.networkThreads);
    }
}

std::uint16_t HTTPServer::port() const { return impl_->port; }

void HTTPServer::setQuickResponder(std::shared_ptr<const QuickResponder> responder)
{
    impl_->quick = std::move(responder);
}

std::size_t HTTPServer::connectionCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

asio::awaitable<void> HTTPServer::run()
{
    auto impl = impl_;
    if (!impl->acceptor) co_return;
    // The loop looks at the cancellation state itself; a stop that arrives before the first
    // accept must end it the same way instead of throwing out of the first co_await.
    co_await asio::this_coro::throw_if_cancelled(false);
    auto state = co_await asio::this_coro::cancellation_state;
    // Looked at before each accept as well: a stop that ends the pause below reaches no accept.
    while (state.cancelled() == asio::cancellation_type::none) {
        auto [ec, socket] = co_await impl->acceptor->async_accept(impl->connectionStrand(), noThrow);
        if (state.cancelled() != asio::cancellation_type::none || ec == asio::error::operation_aborted) break;
        if (ec) {
            // Out of descriptors and the like: breathe, then accept again.
            impl->logger->warn("Verbindung nicht angenommen: {}", ec.message());
            asio::steady_timer pause(impl->executor, std::chrono::milliseconds(50));
            co_await pause.async_wait(noThrow);
            continue;
        }
        impl->spawn(std::move(socket));
    }
    boost::system::error_code ignored;
    impl->acceptor->close(ignored);
    auto grace = std::make_shared<asio::steady_timer>(impl->executor, impl->options.shutdownGrace);
    grace->async_wait([impl, grace](boost::system::error_code) { impl->closeAll(); });
}

} // namespace kelvane
