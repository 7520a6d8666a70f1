/*
 * Registers the admin page's pronunciation endpoints and leaves the work to the session. Info,
 * suggest and preview await a PronunciationController method and send the text it returns as the
 * JSON reply. The audio of a preview is fetched by file name through voiceSample, which builds the
 * whole response itself.
 */
#include "server/PronunciationRoutes.hpp"

#include "core/control/PronunciationController.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// 8 KiB, the cap for the body of either POST route.
constexpr std::size_t pronunciationBodyLimit = 8'192;

} // namespace

void addPronunciationRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/pronunciation/info",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return Response::json(
                                      co_await self.controller<PronunciationController>()->pronunciationInfoJSON());
                              }));
    // Both bodies go to the session unchanged; it reads them.
    using Forward = asio::awaitable<std::string> (PronunciationController::*)(std::string);
    // Builds one handler for both POST routes, which differ only in the member function called.
    // The reference to routes is used only while the routes are being registered; the handler that
    // lives on captures just op, by value.
    auto forwarding = [&routes](Forward op) -> Handler {
        return routes.guarded(
            Role::admin,
            [op](const RouteContext& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                auto body = co_await request.collectBody(pronunciationBodyLimit);
                auto& controller = *self.controller<PronunciationController>();
                co_return Response::json(co_await (controller.*op)(std::move(body)));
            });
    };
    router.post("/api/pronunciation/suggest", forwarding(&PronunciationController::pronunciationSuggest));
    router.post("/api/pronunciation/preview", forwarding(&PronunciationController::pronunciationPreview));
    router.get("/api/pronunciation/preview/{file}",
               routes.guarded([](const RouteContext& self, Request& request,
                                 LiveRequestContext& context) -> asio::awaitable<Response> {
                   co_return co_await self.voiceSample(request, context);
               }));
}

} // namespace kelvane
