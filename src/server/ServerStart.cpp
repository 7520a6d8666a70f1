#include "server/ServerStart.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

namespace asio = boost::asio;

ServerStartError::ServerStartError(int port, std::string reason)
    : std::runtime_error("Port " + std::to_string(port) + ": " + reason), port_(port), reason_(std::move(reason))
{
}

asio::awaitable<StartedServer> startLiveServer(asio::any_io_executor executor, LiveServerConfig config,
                                               std::chrono::milliseconds wait)
{
    using namespace asio::experimental::awaitable_operators;
    const int wanted = config.port;
    std::string webFolder = config.webRoot.filename().string();
    if (webFolder.empty()) webFolder = config.webRoot.parent_path().filename().string();
    auto server = LiveServer::create(executor, std::move(config));
    server->run();

    asio::steady_timer timer(co_await asio::this_coro::executor, wait);
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto port = server->listeningPort();
    auto timeout = timer.async_wait(asio::as_tuple(asio::use_awaitable));
    auto race = std::move(port) || std::move(timeout);
    const auto result = co_await std::move(race);
    if (result.index() == 0 && std::get<0>(result)) {
        const int bound = *std::get<0>(result);
        StartedServer started;
        started.server = server;
        started.port = bound;
        started.logLine = "Server gestartet auf Port " + std::to_string(bound) + ", Web-Ordner " + webFolder;
        co_return started;
    }
    server->stop();
    throw ServerStartError(wanted, server->startFailure().value_or("lauscht nach 3 s nicht"));
}

} // namespace kelvane
