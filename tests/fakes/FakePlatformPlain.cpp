/*
 * Serves a plain HTTP connection by handing its socket to operate().
 */
#include "fakes/FakePlatformSession.hpp"

namespace kelvane::test {

asio::awaitable<void> FakePlatform::Impl::plainOperate(asio::ip::tcp::socket socket)
{
    co_await operate(beast::tcp_stream(std::move(socket)));
}

} // namespace kelvane::test
