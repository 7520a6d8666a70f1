#include "server/AccountSpeakerRoutes.hpp"

#include "core/platform_client/AccountSpeakerBridge.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t accountSpeakerBodyLimit = 2048;
constexpr std::size_t accountSpeakerIDLength = 79;

} // namespace

void addAccountSpeakerRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/konto/sprecher",
               routes.guarded(Role::technician,
                              [](const RouteContext&, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  auto read = AccountSpeakerBridge::shared().read();
                                  if (!read) co_return Response::json(std::string(AccountSpeakerBridge::local));
                                  std::string list = co_await read();
                                  co_return Response::json(std::move(list));
                              }));
    // The choice is a PUT for the admin page and a POST for the online-sending part's peers;
    // both mean the same.
    auto choose = [](const RouteContext&, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
        const std::string body = co_await request.collectBody(accountSpeakerBodyLimit);
        const JSON object = APIFormat::parseObject(body);
        const JSON* id = json::member(object, "id");
        // Parsed JSON text is valid UTF-8, so the count is of what a reader sees.
        if (!id || !id->is_string() || id->get_ref<const std::string&>().empty() ||
            text::graphemeCount(id->get_ref<const std::string&>()) > accountSpeakerIDLength)
            throw HTTPError(400, "id fehlt");
        if (auto installed = AccountSpeakerBridge::shared().choose()) co_await installed(id->get<std::string>());
        co_return Response::json(APIFormat::text(JSON{{"ok", true}}));
    };
    router.put("/api/konto/sprecher/aktiv", routes.guarded(Role::technician, choose));
    router.post("/api/konto/sprecher/aktiv", routes.guarded(Role::technician, choose));
}

} // namespace kelvane
