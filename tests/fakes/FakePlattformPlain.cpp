#include "fakes/FakePlattformSitzung.hpp"

namespace kelvane::test {

asio::awaitable<void> FakePlattform::Impl::plainBedienen(asio::ip::tcp::socket socket)
{
    co_await bedienen(beast::tcp_stream(std::move(socket)));
}

} // namespace kelvane::test
