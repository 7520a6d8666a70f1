#include "server/BibleRoutes.hpp"

#include <memory>

#include "core/control/BibleController.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t bibleUploadLimit = 20'971'520;

} // namespace

void addBibleRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/bibles",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  // The session's Bible role, held across the read; none without Bible support.
                                  const auto bibles = self.controller<BibleController>();
                                  if (!bibles) co_return Response::json("[]");
                                  // The controller's bytes go out unchanged.
                                  co_return Response::json(co_await bibles->biblesJSON());
                              }));
    router.put("/api/bibles/{lang}",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request& request,
                                 LiveRequestContext& context) -> asio::awaitable<Response> {
                                  const std::string language(context.parameter("lang").value_or(""));
                                  if (!isSafePathComponent(language)) throw HTTPError(400);
                                  // Held, and the session with it, across the upload and the import.
                                  const auto bibles = self.controller<BibleController>();
                                  if (!bibles) throw HTTPError(503, "Bibeln nicht verfügbar");
                                  auto body = co_await request.collectBody(bibleUploadLimit);
                                  co_return Response::json(co_await bibles->importBible(language, std::move(body)));
                              }));
}

} // namespace kelvane
