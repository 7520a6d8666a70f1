/*
 * Registers a guarded GET route that answers with this machine's current network addresses and the
 * port it listens on.
 */
#include "server/NetworkAddressRoutes.hpp"

#include "server/LANAddresses.hpp"
#include "server/LiveServerConfig.hpp"

namespace kelvane {

namespace asio = boost::asio;

void addNetworkAddressRoute(Router& router, const RouteContext& routes, std::shared_ptr<PortState> port)
{
    router.get(
        "/api/network/addresses",
        routes.guarded(Role::technician,
                       [port](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           const auto bound = co_await port->wait();
                           // Without a bound port, after a failed start or a cancelled wait, the
                           // configured port is reported.
                           const int port = bound.value_or(self.config().port);
                           co_return Response::json(networkAddressesBody(port, LANAddresses::current()));
                       }));
}

} // namespace kelvane
