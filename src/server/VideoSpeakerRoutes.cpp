// Speaker by picture: the session's settings and state passed through unparsed, read and
// changed by the admin page (/api/voices/video) and by outside tools (/api/v1/video-sprecher),
// and the stage video's preview picture as a JPEG whose headers carry the source size and
// the face boxes, so the page can draw them over the picture.

#include "server/LiveServer.hpp"
#include "server/api/APIFormat.hpp"
#include "server/history/Verlauf.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t videoSprecherBodyLimit = 4096;

asio::awaitable<Response> videoSprecherRead(LiveServer& self, Request&, LiveRequestContext&)
{
    auto controller = self.controller();
    std::string document = co_await controller->videoSprecherJSON();
    co_return Response::json(std::move(document));
}

// Recorded in the history under "video"; a refused change is not recorded.
asio::awaitable<Response> videoSprecherChange(LiveServer& self, Request& request, LiveRequestContext& context)
{
    std::string body = co_await request.collectBody(videoSprecherBodyLimit);
    auto controller = self.controller();
    std::function<asio::awaitable<std::string>()> change = [controller, body = std::move(body)] {
        return controller->setVideoSprecher(body);
    };
    std::string area = "video";
    std::optional<std::string> description;
    std::optional<VerlaufQuelle> source = VerlaufKontext::quelle(context);
    std::string document =
        co_await self.verlauf().mit<std::string>(std::move(area), std::move(description), source, std::move(change));
    co_return Response::json(std::move(document));
}

// [[x,y,b,h],…] in the API's number form: 30.0 is written 30.
std::string videoFacesHeader(const std::vector<VideoGesichtRahmen>& faces)
{
    JSON boxes = JSON::array();
    for (const auto& f : faces) boxes.push_back(JSON::array({f.x, f.y, f.b, f.h}));
    return APIFormat::text(boxes);
}

asio::awaitable<Response> videoPreview(LiveServer& self, Request&, LiveRequestContext&)
{
    auto controller = self.controller();
    auto picture = co_await controller->videoVorschau();
    if (!picture) throw HTTPError(404, "kein Bild");
    Response r(200);
    r.set("Content-Type", "image/jpeg");
    r.set("Cache-Control", "no-store");
    r.set("X-Quelle-Breite", std::to_string(picture->breite));
    r.set("X-Quelle-Hoehe", std::to_string(picture->hoehe));
    r.set("X-Gesichter", videoFacesHeader(picture->gesichter));
    r.body = std::move(picture->jpeg);
    co_return r;
}

} // namespace

void LiveServer::addVideoSpeakerRoutes(Router& router)
{
    router.get("/api/voices/video", guarded(Role::technik, videoSprecherRead));
    router.post("/api/voices/video", guarded(Role::technik, videoSprecherChange));
    router.get("/api/voices/video/vorschau", guarded(Role::technik, videoPreview));
}

void LiveServer::addVideoSpeakerAPIRoutes(Router::Group& api)
{
    // The state may be watched with the read role; the picture of the stage is for technik.
    api.get("/video-sprecher", guarded(Role::read, videoSprecherRead));
    api.put("/video-sprecher", guarded(Role::technik, videoSprecherChange));
    api.get("/video-sprecher/vorschau", guarded(Role::technik, videoPreview));
}

} // namespace kelvane
