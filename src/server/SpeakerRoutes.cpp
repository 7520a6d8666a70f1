/*
 * Maps the speaker endpoints onto SpeakerController. A handler with path parameters checks them
 * through safeSpeakerParameter, then reads the query and the body where it needs them. Changes to
 * the cards are wrapped in a DocumentStep and handed to recordedChange or recordedDocumentChange,
 * whereas reads, the mode, enrolments and the clone check await the controller directly.
 * addSpeakerRoutes ties the handlers to paths and roles; nothing here keeps state between
 * requests.
 */
#include "server/SpeakerRoutes.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/control/SpeakerController.hpp"
#include "core/util/JSON.hpp"
#include "server/DocumentRoutes.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The limits are in bytes: 1 MiB for small JSON bodies, 40 MiB for imports, 80 MiB for audio and
// 15 MiB for photos.
constexpr std::size_t speakerJSONLimit = 1'048'576;
constexpr std::size_t speakerImportLimit = 41'943'040;
constexpr std::size_t speakerAudioLimit = 83'886'080;
constexpr std::size_t speakerPhotoLimit = 15'728'640;
// A body of this size or smaller is no file at all.
constexpr std::size_t speakerAudioMinimum = 1'000;
constexpr std::size_t speakerPhotoMinimum = 100;

constexpr double liveEnrolDefaultSeconds = 30;
// Longer holds the live input (and the session's one enrolment) for no use.
constexpr double liveEnrolMaxSeconds = 600;

constexpr const char* speakerArea = "sprecher";
// private keeps the photo out of shared caches; 86400 seconds let a browser reuse it for a day
// without asking again.
constexpr const char* photoCacheControl = "private, max-age=86400";

using SpeakerHandler = RouteContext::RouteHandler;

// A missing parameter and one that isSafePathComponent rejects both end in 400, so code after this
// call can rely on the name. It returns a copy, which stays valid across the handler's awaits.
std::string safeSpeakerParameter(const LiveRequestContext& context, std::string_view name)
{
    auto value = context.parameter(name);
    if (!value || !isSafePathComponent(*value)) throw HTTPError(400);
    return std::string(*value);
}

// The options of an audio upload travel in the query because the body is the audio itself. start
// and end stay empty when they are not given.
struct SpeakerAudioQuery {
    std::string ext;
    bool consent = false;
    bool enroll = false;
    std::optional<double> start;
    std::optional<double> end;
};

SpeakerAudioQuery speakerAudioQuery(const Request& request)
{
    SpeakerAudioQuery q;
    q.ext = request.queryParameter("ext").value_or("wav");
    // Only the exact value 1 counts: consent=true reads as false, and so does a missing parameter,
    // since an empty optional never equals one holding a string.
    q.consent = request.queryParameter("consent") == std::optional<std::string>("1");
    q.enroll = request.queryParameter("enroll") == std::optional<std::string>("1");
    if (auto start = request.queryParameter("start")) q.start = finiteDecimal(*start);
    if (auto end = request.queryParameter("end")) q.end = finiteDecimal(*end);
    return q;
}

asio::awaitable<std::string> speakerAudioBody(Request& request)
{
    std::string audio = co_await request.collectBody(speakerAudioLimit);
    // A body of 1000 bytes is refused, one of 1001 passes. Size is the only thing checked here.
    if (audio.size() <= speakerAudioMinimum) throw HTTPError(400, "Audiodatei fehlt");
    co_return std::move(audio);
}

// The seconds of a live enrolment: a number, else 30; nothing below or at 0, at most 600.
double liveEnrolSeconds(std::string_view body)
{
    // The isfinite test is needed for NaN: NaN <= 0 is false and std::min would return the NaN,
    // which would then reach the controller. For the rest, 0 gives 30, 45 stays 45 and 900 becomes
    // 600.
    const auto seconds = jsonNumber(body, "seconds");
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return liveEnrolDefaultSeconds;
    return std::min(*seconds, liveEnrolMaxSeconds);
}

// An operation on one text: a card id, or a JSON document passed on unchanged.
using SpeakerCardOp = SpeakerController::Task<SpeakerController::Bytes> (SpeakerController::*)(std::string);

// DELETE of a card or of its photo: a safe "id", the removal recorded.
SpeakerHandler recordedSpeakerRemoval(SpeakerCardOp removal)
{
    // The member pointer lets one factory serve both the removal of a card and that of its photo.
    // It is copied into the step, which therefore does not reach back into this handler object.
    return [removal](const RouteContext& s, Request&, LiveRequestContext& context) -> asio::awaitable<Response> {
        std::string id = safeSpeakerParameter(context, "id");
        auto controller = s.controller<SpeakerController>();
        DocumentStep change = [controller, removal, id = std::move(id)] { return ((*controller).*removal)(id); };
        co_return co_await recordedChange(s, context, speakerArea, nullptr, std::move(change));
    };
}

asio::awaitable<Response> speakerList(const RouteContext& s, Request&, LiveRequestContext&)
{
    // The controller handle is a temporary that lives until the end of the full expression, and so
    // across the await.
    co_return Response::json(co_await s.controller<SpeakerController>()->speakersJSON());
}

// The cards with their fingerprints and photos, as the import on another installation reads them.
asio::awaitable<Response> speakerCardsExport(const RouteContext& s, Request&, LiveRequestContext&)
{
    // The header below makes a browser save the answer as a file instead of showing it.
    Response reply = Response::json(co_await s.controller<SpeakerController>()->speakerCardsJSON());
    reply.set("Content-Disposition", "attachment; filename=\"Sprecherkarten.json\"");
    co_return reply;
}

asio::awaitable<Response> speakerModeChoice(const RouteContext& s, Request& request, LiveRequestContext&)
{
    const std::string body = co_await request.collectBody(speakerJSONLimit);
    auto mode = jsonString(body, "mode");
    // Only the presence of a string is checked here; the value goes to the controller as it came.
    if (!mode) throw HTTPError(400, "mode nötig");
    co_return Response::json(co_await s.controller<SpeakerController>()->setSpeakerMode(std::move(*mode)));
}

asio::awaitable<Response> speakerEnrollUpload(const RouteContext& s, Request& request, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    SpeakerAudioQuery q = speakerAudioQuery(request);
    std::string audio = co_await speakerAudioBody(request);
    co_return Response::json(
        co_await s.controller<SpeakerController>()->enrollSpeaker(std::move(id), std::move(audio), std::move(q.ext)));
}

asio::awaitable<Response> speakerCloneVoice(const RouteContext& s, Request& request, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    SpeakerAudioQuery q = speakerAudioQuery(request);
    std::string audio = co_await speakerAudioBody(request);
    auto controller = s.controller<SpeakerController>();
    // Moved along, never copied: the sample may be 80 MiB.
    DocumentStep change = [controller, id = std::move(id), audio = std::move(audio), q = std::move(q)]() mutable {
        // These moves empty the captures, which is why the lambda is mutable and why the step is
        // good for one run only: a second would pass on moved-from strings.
        return controller->cloneSpeakerVoice(std::move(id), std::move(audio), std::move(q.ext), q.consent, q.enroll,
                                             q.start, q.end);
    };
    co_return co_await recordedChange(s, context, speakerArea, "Stimme geklont und zugewiesen", std::move(change));
}

// Takes the same upload as the clone but passes on neither consent nor enroll, and awaits the
// controller directly, with no DocumentStep.
asio::awaitable<Response> speakerCloneCheck(const RouteContext& s, Request& request, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    SpeakerAudioQuery q = speakerAudioQuery(request);
    std::string audio = co_await speakerAudioBody(request);
    co_return Response::json(co_await s.controller<SpeakerController>()->checkCloneSample(
        std::move(id), std::move(audio), std::move(q.ext), q.start, q.end));
}

asio::awaitable<Response> speakerCloneRemoval(const RouteContext& s, Request&, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    std::string voice = safeSpeakerParameter(context, "voice");
    auto controller = s.controller<SpeakerController>();
    // id and voice are passed on without being moved, so unlike the upload steps this one keeps
    // its captures after a run.
    DocumentStep change = [controller, id = std::move(id), voice = std::move(voice)] {
        return controller->deleteSpeakerClone(id, voice);
    };
    co_return co_await recordedChange(s, context, speakerArea, "Klon gelöscht", std::move(change));
}

asio::awaitable<Response> speakerPhotoFetch(const RouteContext& s, Request&, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    auto file = co_await s.controller<SpeakerController>()->speakerPhotoFile(std::move(id));
    if (!file) throw HTTPError(404, "kein Foto");
    // The session names the file; a link out of its folder is not served.
    const auto folder = file->parent_path();
    std::string cacheControl = photoCacheControl;
    co_return co_await s.serveFile(*file, folder, std::move(cacheControl));
}

asio::awaitable<Response> speakerPhotoUpload(const RouteContext& s, Request& request, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    std::string image = co_await request.collectBody(speakerPhotoLimit);
    if (image.size() <= speakerPhotoMinimum) throw HTTPError(400, "Bild fehlt");
    auto controller = s.controller<SpeakerController>();
    // The image can be 15 MiB, so it is moved through like the clone's audio, with the same limit
    // to a single run.
    DocumentStep change = [controller, id = std::move(id), image = std::move(image)]() mutable {
        return controller->setSpeakerPhoto(std::move(id), std::move(image));
    };
    co_return co_await recordedChange(s, context, speakerArea, nullptr, std::move(change));
}

asio::awaitable<Response> speakerEnrollLive(const RouteContext& s, Request& request, LiveRequestContext& context)
{
    std::string id = safeSpeakerParameter(context, "id");
    // A body without usable seconds is no error: liveEnrolSeconds turns it into the default of 30.
    const std::string body = co_await request.collectBody(speakerJSONLimit);
    co_return Response::json(
        co_await s.controller<SpeakerController>()->enrollSpeakerLive(std::move(id), liveEnrolSeconds(body)));
}

} // namespace

// GET and POST have fixed names at the level of {id} (export, mode, import), while {id} itself
// takes only DELETE, so these entries do not overlap. A new GET or POST on /api/speakers/{id}
// would compete with them. The list, the mode and the photo are open to the technician role; the
// other entries ask for the admin.
void addSpeakerRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/speakers", routes.guarded(Role::technician, speakerList));
    router.post("/api/speakers", routes.guarded(Role::admin, recordedDocumentChange(speakerArea, speakerJSONLimit,
                                                                                    &SpeakerController::saveSpeaker)));
    router.post("/api/speakers/mode", routes.guarded(Role::technician, speakerModeChoice));
    router.del("/api/speakers/{id}",
               routes.guarded(Role::admin, recordedSpeakerRemoval(&SpeakerController::deleteSpeaker)));
    router.post("/api/speakers/{id}/enroll", routes.guarded(Role::admin, speakerEnrollUpload));
    router.post("/api/speakers/{id}/clone", routes.guarded(Role::admin, speakerCloneVoice));
    router.post("/api/speakers/{id}/clone-check", routes.guarded(Role::admin, speakerCloneCheck));
    router.del("/api/speakers/{id}/clone/{voice}", routes.guarded(Role::admin, speakerCloneRemoval));
    // Admin only, as the import: the cards carry the voices' fingerprints.
    router.get("/api/speakers/export", routes.guarded(Role::admin, speakerCardsExport));
    router.post("/api/speakers/import",
                routes.guarded(Role::admin, recordedDocumentChange(speakerArea, speakerImportLimit,
                                                                   &SpeakerController::importSpeakers)));
    router.get("/api/speakers/{id}/photo", routes.guarded(Role::technician, speakerPhotoFetch));
    router.post("/api/speakers/{id}/photo", routes.guarded(Role::admin, speakerPhotoUpload));
    router.del("/api/speakers/{id}/photo",
               routes.guarded(Role::admin, recordedSpeakerRemoval(&SpeakerController::deleteSpeakerPhoto)));
    router.post("/api/speakers/{id}/enroll-live", routes.guarded(Role::admin, speakerEnrollLive));
}

} // namespace kelvane
