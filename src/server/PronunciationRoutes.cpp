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
    std::weak_ptr<LiveServer> weak = weak_from_this();
    router.get("/api/pronunciation/info", [weak](Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
        auto self = weak.lock();
        if (!self) throw HttpError(503);
        co_await self->requireRole(Role::admin, request, context);
        co_return Response::json(co_await self->controller()->pronunciationInfoJSON());
    });
    // Both bodies go to the session unchanged; it reads them.
    using Forward = asio::awaitable<std::string> (LiveSessionController::*)(std::string);
    auto forwarding = [weak](Forward op) -> Handler {
        return [weak, op](Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
            auto self = weak.lock();
            if (!self) throw HttpError(503);
            co_await self->requireRole(Role::admin, request, context);
            auto body = co_await request.collectBody(pronunciationBodyLimit);
            auto& controller = *self->controller();
            co_return Response::json(co_await (controller.*op)(std::move(body)));
        };
    };
    router.post("/api/pronunciation/suggest", forwarding(&LiveSessionController::pronunciationSuggest));
    router.post("/api/pronunciation/preview", forwarding(&LiveSessionController::pronunciationPreview));
    router.get("/api/pronunciation/preview/{file}",
               [weak](Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                   auto self = weak.lock();
                   if (!self) throw HttpError(503);
                   co_return co_await self->voiceSample(request, context);
               });
}

} // namespace kelvane
