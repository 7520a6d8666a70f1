/*
 * Builds three handlers (read, recorded change, JPEG preview) and registers them under two path
 * families, each route behind a role guard. The read and the change wrap member functions of
 * VideoSpeakerController, while the preview is a coroutine of its own because it answers with
 * image bytes and headers. Both families share these handlers and differ in paths, in POST or PUT
 * for the change, and in the role the read needs.
 */
#include "server/VideoSpeakerRoutes.hpp"

#include "core/control/VideoSpeakerController.hpp"
#include "core/util/JSON.hpp"
#include "server/DocumentRoutes.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t videoSpeakerBodyLimit = 4096;

RouteContext::RouteHandler videoSpeakerRead() { return documentRead(&VideoSpeakerController::videoSpeakerJSON); }

// Recorded in the history under "video".
RouteContext::RouteHandler videoSpeakerChange()
{
    return recordedDocumentChange("video", videoSpeakerBodyLimit, &VideoSpeakerController::setVideoSpeaker);
}

// [[x,y,b,h],…] in the API's number form: 30.0 is written 30.
std::string videoFacesHeader(const std::vector<VideoFaceFrame>& faces)
{
    // Starts as an explicit array, so a picture without faces yields [] and the header still
    // parses as a list.
    JSON boxes = JSON::array();
    for (const auto& f : faces) boxes.push_back(JSON::array({f.x, f.y, f.b, f.h}));
    return APIFormat::text(boxes);
}

asio::awaitable<Response> videoPreview(const RouteContext& self, Request&, LiveRequestContext&)
{
    auto controller = self.controller<VideoSpeakerController>();
    auto picture = co_await controller->videoPreview();
    // Checked before the first dereference below; having no picture is answered as 404.
    if (!picture) throw HTTPError(404, "kein Bild");
    Response r(200);
    r.set("Content-Type", "image/jpeg");
    // Keeps caches from storing the picture, so a repeated request reaches this handler again.
    r.set("Cache-Control", "no-store");
    r.set("X-Quelle-Breite", std::to_string(picture->width));
    r.set("X-Quelle-Hoehe", std::to_string(picture->height));
    r.set("X-Gesichter", videoFacesHeader(picture->faces));
    r.body = std::move(picture->jpeg);
    co_return r;
}

} // namespace

void addVideoSpeakerRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/voices/video", routes.guarded(Role::technician, videoSpeakerRead()));
    router.post("/api/voices/video", routes.guarded(Role::technician, videoSpeakerChange()));
    router.get("/api/voices/video/vorschau", routes.guarded(Role::technician, videoPreview));
}

void addVideoSpeakerAPIRoutes(Router::Group& api, const RouteContext& routes)
{
    // The state may be watched with the read role; the picture of the stage is for technician.
    api.get("/video-sprecher", routes.guarded(Role::read, videoSpeakerRead()));
    // The same handler as the POST route, so the body limit and the history entry apply here too.
    api.put("/video-sprecher", routes.guarded(Role::technician, videoSpeakerChange()));
    api.get("/video-sprecher/vorschau", routes.guarded(Role::technician, videoPreview));
}

} // namespace kelvane
