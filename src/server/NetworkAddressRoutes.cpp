// GET /api/network/addresses: where the congregation's phones reach this server.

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
