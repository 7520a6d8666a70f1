#include "server/NetworkAddressRoutes.hpp"

#include "server/LANAddresses.hpp"
#include "server/LiveServer.hpp"
#include "server/ServerJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

std::string LiveServer::networkAddressesBody(int port, const std::vector<LANAddress>& addresses)
{
    JSON list = JSON::array();
    // The admin page reads the flag as "private", not as the record's own key.
    for (const auto& a : addresses)
        list.push_back(JSON{{"interface", a.interface}, {"address", a.address}, {"private", a.isPrivate}});
    JSON body = JSON::object();
    body["port"] = port;
    body["addresses"] = std::move(list);
    return jsonText(body);
}

void addNetworkAddressRoute(Router& router, const RouteContext& routes, std::shared_ptr<PortState> port)
{
    router.get(
        "/api/network/addresses",
        routes.guarded(Role::technik,
                       [port](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           const auto bound = co_await port->wait();
                           const int port = bound.value_or(self.config().port);
                           co_return Response::json(LiveServer::networkAddressesBody(port, LANAddresses::current()));
                       }));
}

} // namespace kelvane
