// Speaker by picture: the session's settings and state passed through unparsed, read and
// changed by the admin page (/api/voices/video) and by outside tools (/api/v1/video-sprecher),
// and the stage video's preview picture as a JPEG whose headers carry the source size and
// the face boxes, so the page can draw them over the picture.

#include "server/DocumentRoutes.hpp"
#include "server/LiveServer.hpp"
#include "server/api/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t videoSprecherBodyLimit = 4096;

LiveServer::ServerHandler videoSprecherRead() { return documentRead(&LiveSessionController::videoSprecherJSON); }

// Recorded in the history under "video".
LiveServer::ServerHandler videoSprecherChange()
{
    return recordedDocumentChange("video", videoSprecherBodyLimit, &LiveSessionController::setVideoSprecher);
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
    router.get("/api/voices/video", guarded(Role::technik, videoSprecherRead()));
    router.post("/api/voices/video", guarded(Role::technik, videoSprecherChange()));
    router.get("/api/voices/video/vorschau", guarded(Role::technik, videoPreview));
}

void LiveServer::addVideoSpeakerAPIRoutes(Router::Group& api)
{
    // The state may be watched with the read role; the picture of the stage is for technik.
    api.get("/video-sprecher", guarded(Role::read, videoSprecherRead()));
    api.put("/video-sprecher", guarded(Role::technik, videoSprecherChange()));
    api.get("/video-sprecher/vorschau", guarded(Role::technik, videoPreview));
}

} // namespace kelvane
