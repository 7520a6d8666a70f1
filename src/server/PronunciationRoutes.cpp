// The pronunciation tool of the admin page: what the session offers, respelling suggestions
// from the language model, and voice previews with their audio.

#include "server/LiveServer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t pronunciationBodyLimit = 8'192;

} // namespace

void LiveServer::addPronunciationRoutes(Router& router)
{
    router.get("/api/pronunciation/info",
               guarded(Role::admin, [](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                   co_return Response::json(co_await self.controller()->pronunciationInfoJSON());
               }));
    // Both bodies go to the session unchanged; it reads them.
    using Forward = asio::awaitable<std::string> (LiveSessionController::*)(std::string);
    auto forwarding = [this](Forward op) -> Handler {
        return guarded(Role::admin,
                       [op](LiveServer& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                           auto body = co_await request.collectBody(pronunciationBodyLimit);
                           auto& controller = *self.controller();
                           co_return Response::json(co_await (controller.*op)(std::move(body)));
                       });
    };
    router.post("/api/pronunciation/suggest", forwarding(&LiveSessionController::pronunciationSuggest));
    router.post("/api/pronunciation/preview", forwarding(&LiveSessionController::pronunciationPreview));
    router.get(
        "/api/pronunciation/preview/{file}",
        guarded([](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
            co_return co_await self.voiceSample(request, context);
        }));
}

} // namespace kelvane
