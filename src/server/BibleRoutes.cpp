// GET /api/bibles and PUT /api/bibles/{lang}: the installed Bibles for verse display and the
// upload of one per language. The session offers them through BibleController; one without
// Bible support lists none and refuses uploads.

#include <memory>

#include "core/control/BibleController.hpp"
#include "server/LiveServer.hpp"
#include "server/RequestHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t bibleUploadLimit = 20'971'520;

BibleController* bibleController(LiveServer& server)
{
    return dynamic_cast<BibleController*>(server.controller().get());
}

} // namespace

void LiveServer::addBibleRoutes(Router& router)
{
    router.get("/api/bibles",
               guarded(Role::technik, [](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                   auto* bibles = bibleController(self);
                   if (!bibles) co_return Response::json("[]");
                   // The controller's bytes go out unchanged.
                   co_return Response::json(co_await bibles->biblesJSON());
               }));
    router.put(
        "/api/bibles/{lang}",
        guarded(Role::admin,
                [](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                    const std::string language(context.parameter("lang").value_or(""));
                    if (!isSafePathComponent(language)) throw HTTPError(400);
                    auto* bibles = bibleController(self);
                    if (!bibles) throw HTTPError(503, "Bibeln nicht verfügbar");
                    auto body = co_await request.collectBody(bibleUploadLimit);
                    // Keeps the session (and its controller) alive across the import.
                    auto keep = self.controller();
                    co_return Response::json(co_await bibles->importBible(language, std::move(body)));
                }));
}

} // namespace kelvane
