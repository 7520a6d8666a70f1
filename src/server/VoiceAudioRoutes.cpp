#include "server/VoiceAudioRoutes.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/AudienceController.hpp"
#include "core/control/AudioController.hpp"
#include "core/control/CostsController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/TestFilesController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/StaticFiles.hpp"
#include "server/StatusRoutes.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/http/BlockingPool.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::int64_t transcriptLimit = 500;
constexpr double testRecordSeconds = 5;

// Blocking: the whole file, or none when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file)
{
    try {
        return readFile(file);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::string peerIPText(const LiveRequestContext& context)
{
    return context.remoteAddress ? context.remoteAddress->ip.to_string() : std::string("?");
}

// "since": missing, empty or not an integer asks for everything after 0.
std::int64_t transcriptSince(const std::optional<std::string>& query)
{
    if (!query) return 0;
    return decimalInteger(*query).value_or(0);
}

// "timeout": missing, not a number or not finite searches 2 s; 0.5 … 10 s otherwise.
double ndiSearchSeconds(const std::optional<std::string>& query)
{
    auto wanted = query ? finiteDecimal(*query) : std::nullopt;
    if (!wanted || !std::isfinite(*wanted)) wanted = 2.0;
    return std::clamp(*wanted, 0.5, 10.0);
}

} // namespace

void addVoiceAndAudioRoutes(Router& router, const RouteContext& routes)
{
    // Role check, then the JSON of one operation of the session's role R unchanged.
    auto passThrough = [&routes]<class R>(Role role, asio::awaitable<std::string> (R::*read)()) -> Handler {
        return routes.guarded(
            role, [read](const RouteContext& s, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                co_return Response::json(co_await ((*s.controller<R>()).*read)());
            });
    };

    router.get("/api/transcript",
               routes.guarded(Role::technician,
                              [](const RouteContext& s, Request& r, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto since = transcriptSince(r.queryParameter("since"));
                                  const auto sentences = co_await s.controller<SessionStatusController>()->sentences(
                                      since, transcriptLimit);
                                  JSON rows = JSON::array();
                                  for (const auto& sentence : sentences) rows.push_back(json::encode(sentence));
                                  co_return Response::json(jsonText(rows));
                              }));
    router.get("/api/elevenlabs/account", passThrough(Role::technician, &CostsController::elevenLabsAccountJSON));
    router.get("/api/elevenlabs/voices", passThrough(Role::admin, &AudioController::elevenLabsVoicesJSON));
    router.get("/api/apple/voices", passThrough(Role::admin, &AudioController::appleVoicesJSON));
    router.get("/api/audio/devices", passThrough(Role::technician, &AudioController::audioDevicesJSON));
    router.get("/api/audio/ndi-sources",
               routes.guarded(Role::technician,
                              [](const RouteContext& s, Request& r, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const double seconds = ndiSearchSeconds(r.queryParameter("timeout"));
                                  co_return Response::json(
                                      co_await s.controller<AudioController>()->ndiSourcesJSON(seconds));
                              }));
    router.post("/api/audio/test-record",
                routes.guarded(Role::technician,
                               [](const RouteContext& s, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                   // Where the session keeps the clip stays on the server; the page fetches it by URL.
                                   co_await s.controller<AudioController>()->audioTestRecord(testRecordSeconds);
                                   co_return Response::json(jsonText(JSON{{"url", "/api/audio/test-record.wav"}}));
                               }));
    router.post("/api/audio/listen",
                routes.guarded(Role::technician,
                               [](const RouteContext& s, Request& r, LiveRequestContext&) -> asio::awaitable<Response> {
                                   auto body = co_await r.collectBody(smallBodyLimit);
                                   co_return Response::json(
                                       co_await s.controller<AudioController>()->listenJSON(std::move(body)));
                               }));
    router.post(
        "/api/audio/admin-listen/off",
        routes.guarded(Role::technician,
                       [](const RouteContext& s, Request& r, LiveRequestContext& c) -> asio::awaitable<Response> {
                           const auto body = co_await r.collectBody(smallBodyLimit);
                           const auto language = jsonString(body, "language");
                           if (!language || !isSafePathComponent(*language)) throw HTTPError(400, "language nötig");
                           co_await s.controller<AudienceController>()->adminAudioSignOff(*language, peerIPText(c));
                           co_return Response::empty(204);
                       }));
    router.get("/api/audio/test-record.wav",
               routes.guarded(Role::technician,
                              [](const RouteContext& s, Request& r, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto file = co_await s.controller<AudioController>()->audioTestRecordingURL();
                                  if (!file) throw HTTPError(404, "keine Testaufnahme");
                                  auto read = [path = *file]() -> asio::awaitable<std::optional<std::string>> {
                                      co_return readWholeFile(path);
                                  };
                                  const auto bytes =
                                      co_await asio::co_spawn(blockingPool(), std::move(read), asio::use_awaitable);
                                  if (!bytes) throw HTTPError(404, "keine Testaufnahme");
                                  co_return dataResponse(*bytes, r, "audio/wav", "no-store");
                              }));
    router.get("/api/testfiles", passThrough(Role::admin, &TestFilesController::testFilesJSON));
    router.post("/api/testfiles/play",
                routes.guarded(Role::admin,
                               [](const RouteContext& s, Request& r, LiveRequestContext&) -> asio::awaitable<Response> {
                                   const auto body = co_await r.collectBody(smallBodyLimit);
                                   const auto id = jsonString(body, "id");
                                   if (!id || id->empty()) throw HTTPError(400, "id nötig");
                                   // An unusable start second plays from the beginning.
                                   co_await s.controller<TestFilesController>()->playTestFile(
                                       *id, jsonSeconds(body, "from"));
                                   co_return Response::json(co_await adminStatusData(s));
                               }));
    router.post("/api/testfiles/stop",
                routes.guarded(Role::admin,
                               [](const RouteContext& s, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                   co_await s.controller<TestFilesController>()->stopTestFile();
                                   co_return Response::json(co_await adminStatusData(s));
                               }));
    router.get("/api/costs", passThrough(Role::technician, &CostsController::costsJSON));
}

} // namespace kelvane
