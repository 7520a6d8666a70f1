#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "fakes/FakePlatformSession.hpp"

namespace kelvane::test {

asio::awaitable<void> FakePlatform::Impl::tlsOperate(asio::ip::tcp::socket socket)
{
    asio::ssl::stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), sslContext);
    stream.next_layer().expires_after(std::chrono::seconds(10));
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server, platformTuple);
    if (ec) co_return;
    co_await operate(std::move(stream));
}

} // namespace kelvane::test
