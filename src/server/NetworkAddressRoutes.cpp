// GET /api/network/addresses: where the congregation's phones reach this server.

#include "server/LANAddresses.hpp"
#include "server/LiveServer.hpp"

namespace kelvane {

namespace asio = boost::asio;

void LiveServer::addNetworkAddressRoute(Router& router)
{
    router.get("/api/network/addresses",
               guarded(Role::technik, [](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                   const auto bound = co_await self.listeningPort();
                   const int port = bound.value_or(self.config_.port);
                   co_return Response::json(networkAddressesBody(port, LANAddresses::current()));
               }));
}

} // namespace kelvane
