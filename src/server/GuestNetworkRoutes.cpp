/*
 * Reports the guest network's state to the admin page, tests a settings change before it is made,
 * and sorts a request into online, guest or local. All of it works on the GuestNetwork passed in,
 * and nothing is kept here between calls. The check speaks through exceptions alone: a normal
 * return means it has no objection.
 */
#include "server/GuestNetworkRoutes.hpp"

#include "core/net/GuestNetError.hpp"
#include "core/util/JSON.hpp"
#include "server/NetworkAddressRoutes.hpp"
#include "server/OnlineGate.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

std::string guestNetworkBody(GuestNetwork& guest)
{
    const auto fresh = guest.state(true);
    JSON interfaces = JSON::array();
    for (const auto& i : fresh.interfaces) {
        const auto network = i.network();
        interfaces.push_back(JSON{{"name", i.name},
                                  {"displayName", i.displayName},
                                  {"address", i.address},
                                  {"prefix", i.prefix},
                                  {"network", network ? network->description() : std::string{}},
                                  {"label", i.label()}});
    }
    // The status from the same read as the list, so both describe one moment.
    const auto status = GuestNetwork::makeStatus(fresh.settings, fresh.interfaces, fresh.primary, fresh.router,
                                                 fresh.port, fresh.phones);
    JSON body = JSON::object();
    body["interfaces"] = std::move(interfaces);
    body["status"] = encodedObject(status);
    return jsonText(body);
}

void checkGuestNetChange(GuestNetwork& guest, std::string_view body, const PeerAddressContext& context)
{
    JSON parsed = JSON::parse(body, nullptr, false);
    // A body that is not a JSON object, or has no "guestNet" object, passes without a word, since
    // this check judges nothing else in it.
    if (parsed.is_discarded() || !parsed.is_object()) return;
    auto block = parsed.find("guestNet");
    if (block == parsed.end() || !block->is_object()) return;
    GuestNetSettings merged;
    try {
        // What is judged is the current settings with the block merged in, not the block alone.
        merged = GuestNetSettings::merged(guest.settings(), *block);
    } catch (const GuestNetError& e) {
        throw HTTPError(400, e.message());
    }
    // With separation switched off there is no guest network this connection could fall into, so
    // no address is compared.
    if (!merged.enabled) return;
    const auto interfaces = guest.state(true).interfaces;
    const auto candidates =
        GuestNetwork::effectiveNetworks(GuestNetwork::withSoleNetwork(merged, interfaces), interfaces);
    for (const auto* address : {&context.remote(), &context.local()}) {
        if (!*address) continue;
        std::array<std::uint8_t, 16> buffer{};
        const auto bytes = OnlineGate::addressBytes((*address)->ip, buffer);
        for (const auto& network : candidates) {
            if (!network.contains(bytes)) continue;
            throw HTTPError(409, "Diese Admin-Seite läuft selbst über das gewählte Gäste-Netz (" +
                                     IPNetwork::format(IPNetwork::Bytes(bytes.begin(), bytes.end())) +
                                     "). Danach wäre sie gesperrt – bitte eine andere Schnittstelle bzw. einen "
                                     "anderen Bereich wählen.");
        }
    }
}

PeerNet peerNet(GuestNetwork& guest, const Request& request, const PeerAddressContext& context)
{
    // The online test must come first: a request that passes it is never asked about guest
    // restriction.
    if (OnlineGate::isOnline(request)) return PeerNet::online;
    return OnlineGate::isRestricted(request, context, guest) ? PeerNet::guest : PeerNet::local;
}

void addNetworkRoutes(Router& router, const RouteContext& routes, std::shared_ptr<PortState> port)
{
    addNetworkAddressRoute(router, routes, std::move(port));
    router.get("/api/network/guest",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return Response::json(guestNetworkBody(self.guestNetwork()));
                              }));
}

} // namespace kelvane
