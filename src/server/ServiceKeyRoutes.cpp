#include "server/ServiceKeyRoutes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/SessionLogController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"
#include "server/http/BlockingPool.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t serviceKeysBodyLimit = 4096;
constexpr std::string_view serviceKeysUnknown = "Dienst unbekannt (claude, elevenlabs)";

// Blocking: presence and source come from the keychain.
JSON serviceKeysEntry(ServiceKeys& serviceKeys, ServiceKeys::Kind art)
{
    const auto source = serviceKeys.source(art);
    return JSON{{"id", std::string(ServiceKeys::rawValue(art))},
                {"name", std::string(ServiceKeys::name(art))},
                {"zweck", std::string(ServiceKeys::purpose(art))},
                {"gesetzt", serviceKeys.isSet(art)},
                {"link", std::string(ServiceKeys::link(art))},
                {"platzhalter", std::string(ServiceKeys::placeholder(art))},
                {"quelle", std::string(ServiceKeys::rawValue(source))},
                {"quelleText", std::string(ServiceKeys::text(source))}};
}

asio::awaitable<JSON> serviceKeysEntryOn(std::shared_ptr<ServiceKeys> serviceKeys, ServiceKeys::Kind art)
{
    auto read = [serviceKeys, art]() -> asio::awaitable<JSON> { co_return serviceKeysEntry(*serviceKeys, art); };
    co_return co_await asio::co_spawn(blockingPool(), std::move(read), asio::use_awaitable);
}

// "claude" or "elevenlabs" exactly; 404 for anything else.
ServiceKeys::Kind serviceKeysKind(const LiveRequestContext& context)
{
    const auto art = ServiceKeys::artFromString(context.parameter("id").value_or(""));
    if (!art) throw HTTPError(404, std::string(serviceKeysUnknown));
    return *art;
}

bool serviceKeysAdminTokenSet(std::string_view settings)
{
    const JSON document = APIFormat::parseObject(settings);
    const JSON* admin = json::member(json::member(document, "tokens"), "admin");
    return admin && admin->is_string() && !admin->get_ref<const std::string&>().empty();
}

Response serviceKeysAnswer(const JSON& object) { return Response::json(APIFormat::text(object)); }

const HTTPClient& serviceKeysTestClient()
{
    static const HTTPClient client;
    return client;
}

} // namespace

void addServiceKeyRoutes(Router& router, const RouteContext& routes)
{
    auto api = router.group("/api/v1");
    api.get("/dienste",
            routes.guarded(
                Role::admin, [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                    const std::string settings = co_await self.controller<SettingsController>()->settingsJSON();
                    auto serviceKeys = self.serviceKeys();
                    JSON list = JSON::array();
                    // The product edition works through the vendor's account: no own keys to show.
                    if (!serviceKeys->kanzelfunk())
                        for (auto art : ServiceKeys::allCases)
                            list.push_back(co_await serviceKeysEntryOn(serviceKeys, art));
                    JSON mcp{{"tokenGesetzt", serviceKeysAdminTokenSet(settings)},
                             {"pfad", "/mcp"},
                             {"doku", "/api/v1/docs/mcp"}};
                    co_return serviceKeysAnswer(JSON{{"dienste", std::move(list)}, {"mcp", std::move(mcp)}});
                }));
    api.put("/dienste/{id}", routes.guarded([](const RouteContext& self, Request& request,
                                               LiveRequestContext& context) -> asio::awaitable<Response> {
        // A sibling application's relayed request acts as technician for it, never as the
        // admin; a key is changed only with the admin's own credential.
        const bool internal = co_await self.isInternalRequest(request);
        if (internal) throw HTTPError(403, "Schlüssel nur über die Admin-Seite");
        co_await self.requireRole(Role::admin, request, context);
        auto serviceKeys = self.serviceKeys();
        if (serviceKeys->kanzelfunk())
            throw HTTPError(404, "Keine eigenen Schlüssel nötig – Übersetzung und Stimmen laufen über das Konto");
        const auto art = serviceKeysKind(context);
        const std::string body = co_await request.collectBody(serviceKeysBodyLimit);
        const JSON object = APIFormat::parseObject(body);
        const JSON* key = json::member(object, "schluessel");
        if (!key || !key->is_string()) throw HTTPError(400, "schluessel fehlt");
        auto store = [serviceKeys, art,
                      text = key->get<std::string>()]() -> asio::awaitable<std::optional<std::string>> {
            co_return serviceKeys->save(art, text);
        };
        const auto refused = co_await asio::co_spawn(blockingPool(), std::move(store), asio::use_awaitable);
        if (refused) throw HTTPError(400, *refused);
        co_await self.controller<SessionLogController>()->noteLine(
            LogLevel::info, std::string(ServiceKeys::name(art)) +
                                "-Schlüssel geändert (Admin) – gilt ab dem nächsten Start der Sitzung");
        co_return serviceKeysAnswer(co_await serviceKeysEntryOn(serviceKeys, art));
    }));
    api.post("/dienste/{id}/test",
             routes.guarded(
                 Role::admin,
                 [](const RouteContext& self, Request&, LiveRequestContext& context) -> asio::awaitable<Response> {
                     const auto art = serviceKeysKind(context);
                     auto serviceKeys = self.serviceKeys();
                     std::optional<asio::any_io_executor> pool = blockingPool().get_executor();
                     const auto result = co_await serviceKeys->probe(art, serviceKeysTestClient(), pool);
                     co_await self.controller<SessionLogController>()->noteLine(
                         result.ok ? LogLevel::info : LogLevel::warning,
                         std::string(ServiceKeys::name(art)) + " getestet: " + result.text);
                     JSON entry = co_await serviceKeysEntryOn(serviceKeys, art);
                     entry["test"] = JSON{{"ok", result.ok}, {"text", result.text}};
                     co_return serviceKeysAnswer(entry);
                 }));
}

} // namespace kelvane
