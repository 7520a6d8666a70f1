#include "server/VideoSpeakerRoutes.hpp"

#include "core/control/VideoSprecherController.hpp"
#include "core/util/JSON.hpp"
#include "server/DocumentRoutes.hpp"
#include "server/api/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t videoSprecherBodyLimit = 4096;

RouteContext::RouteHandler videoSprecherRead() { return documentRead(&VideoSprecherController::videoSprecherJSON); }

// Recorded in the history under "video".
RouteContext::RouteHandler videoSprecherChange()
{
    return recordedDocumentChange("video", videoSprecherBodyLimit, &VideoSprecherController::setVideoSprecher);
}

// [[x,y,b,h],…] in the API's number form: 30.0 is written 30.
std::string videoFacesHeader(const std::vector<VideoGesichtRahmen>& faces)
{
    JSON boxes = JSON::array();
    for (const auto& f : faces) boxes.push_back(JSON::array({f.x, f.y, f.b, f.h}));
    return APIFormat::text(boxes);
}

asio::awaitable<Response> videoPreview(const RouteContext& self, Request&, LiveRequestContext&)
{
    auto controller = self.controller<VideoSprecherController>();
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

void addVideoSpeakerRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/voices/video", routes.guarded(Role::technik, videoSprecherRead()));
    router.post("/api/voices/video", routes.guarded(Role::technik, videoSprecherChange()));
    router.get("/api/voices/video/vorschau", routes.guarded(Role::technik, videoPreview));
}

void addVideoSpeakerAPIRoutes(Router::Group& api, const RouteContext& routes)
{
    // The state may be watched with the read role; the picture of the stage is for technik.
    api.get("/video-sprecher", routes.guarded(Role::read, videoSprecherRead()));
    api.put("/video-sprecher", routes.guarded(Role::technik, videoSprecherChange()));
    api.get("/video-sprecher/vorschau", routes.guarded(Role::technik, videoPreview));
}

} // namespace kelvane
