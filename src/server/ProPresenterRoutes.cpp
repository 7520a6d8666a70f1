/*
 * Registers the HTTP endpoints through which the admin page reads and changes the ProPresenter
 * connection, plus the scene list. Each handler is wrapped by routes.guarded with a role, looks up
 * what it needs from the session on every request and turns the awaited record into JSON. An empty
 * answer or bad input becomes an HTTPError. Playlists and refresh pass through askingProPresenter,
 * which maps failures to 502, while the mapping and thumbnail routes have handlers of their own.
 * In all of these a ControllerError and a cancelled call travel on unchanged. Saving the mapping
 * runs through the history.
 */
#include "server/ProPresenterRoutes.hpp"

#include <algorithm>
#include <cstdint>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "core/control/ControlCommand.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/control/ProPresenterTestPort.hpp"
#include "core/http/NetworkFailure.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/SceneList.hpp"
#include "server/control/ControlSettings.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/History.hpp"
#include "server/history/HistoryRecords.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// 1 MiB, the cap handed to collectBody by the two routes here that read a body, the connection
// test and the mapping.
constexpr std::size_t proPresenterBodyLimit = 1'048'576;
constexpr std::int64_t proPresenterDefaultTestPort = 1025;

// True only for a Boost system_error carrying operation_aborted. Any other exception type fails
// the cast and counts as a real failure. Handlers ask this before they build an error reply, so an
// aborted call is passed on rather than reported as ProPresenter being down.
bool isProPresenterCallCancelled(const std::exception& e)
{
    const auto* system = dynamic_cast<const boost::system::system_error*>(&e);
    return system && system->code() == asio::error::operation_aborted;
}

// Records go out in the server's own JSON; the context's creation time as seconds, as every
// date the server writes (its file keeps ISO text).
std::string slideContextReply(const SlideContext& context)
{
    // The double braces matter: they make an object with one member, whereas single braces around
    // the same two values would make a two-element array.
    return jsonObjectString(context, JSON{{"createdAt", context.createdAt}});
}

// Encodes the records one by one into a JSON array and returns its text; the playlists and
// suggestions routes share it.
template <class T> std::string recordListText(const std::vector<T>& items)
{
    JSON list = JSON::array();
    for (const auto& item : items) list.push_back(encodedObject(item));
    const std::string text = jsonText(list);
    // A client expects a list even when there is nothing in it, so a text of "{}" is replaced by
    // "[]".
    return text == "{}" ? "[]" : text;
}

// The failure of a session call that asked ProPresenter itself, as a reply.
[[noreturn]] void throwProPresenterFailure(const std::exception& e)
{
    // Network failures get a fixed text. Everything else keeps the exception's own description, so
    // that the admin page can show what went wrong.
    if (isNetworkFailure(e)) throw HTTPError(502, "ProPresenter nicht erreichbar");
    std::string description = e.what();
    // Line feeds become spaces, so a description of several lines still fits into the single line
    // of the error text.
    std::replace(description.begin(), description.end(), '\n', ' ');
    throw HTTPError(502, "ProPresenter antwortet nicht: " + description);
}

// The answer of a session call that asks ProPresenter itself, its failure mapped onto a reply.
template <class T> asio::awaitable<T> askingProPresenter(asio::awaitable<T> call)
{
    // Holds the result beyond the try block without requiring T to be default constructible.
    std::optional<T> answer;
    try {
        // An asio coroutine starts running when it is awaited, not when it is created. What its
        // body throws therefore surfaces inside this try, although the caller made the call
        // earlier.
        answer = co_await std::move(call);
    } catch (const ControllerError&) {
        // Must stay ahead of the general handler, so that the session's own refusal keeps its
        // meaning and is not turned into a 502.
        throw;
    } catch (const std::exception& e) {
        if (isProPresenterCallCancelled(e)) throw;
        throwProPresenterFailure(e);
    }
    // The optional is filled at this point, because each of the handlers above leaves by throwing.
    co_return std::move(*answer);
}

// The test's port: an integer member of the body within 64 bits (as the shared decoder reads
// integers), else the default.
std::int64_t proPresenterTestPort(const std::string& body)
{
    // Only the type and the 64-bit width are judged here. A body with "port": 70000 yields 70000,
    // which is left to refusedTestPort; "port": "1025" is a string, fails to decode and yields the
    // default.
    const auto port = jsonValue(body, "port");
    if (!port) return proPresenterDefaultTestPort;
    try {
        return json::decode<std::int64_t>(*port);
    } catch (const DecodeError&) {
        return proPresenterDefaultTestPort;
    }
}

} // namespace

void addProPresenterRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/propresenter/status",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto status =
                                      co_await self.controller<ProPresenterController>()->propresenterStatus();
                                  // An empty status means there is no ProPresenter set up, which
                                  // is told apart from one that is set up by the 404.
                                  if (!status) throw HTTPError(404, "ProPresenter nicht eingerichtet");
                                  co_return Response::json(jsonText(encodedObject(*status)));
                              }));

    router.post("/api/propresenter/test",
                routes.guarded(
                    Role::technician,
                    [](const RouteContext& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                        const std::string body = co_await request.collectBody(proPresenterBodyLimit);
                        auto host = jsonString(body, "host");
                        // A missing host and an empty one are refused alike, before the port is
                        // looked at.
                        if (!host || host->empty()) throw HTTPError(400, "host fehlt");
                        const std::int64_t port = proPresenterTestPort(body);
                        // Refused here already, so no caller's port reaches a connection attempt.
                        if (auto refused = refusedTestPort(port))
                            co_return Response::json(jsonText(encodedObject(*refused)));
                        // The narrowing to int has to come after the check on the 64-bit value.
                        // Cast first, a port of 4294967376 would typically wrap to 80 and be
                        // judged as that. A refusal is sent as a JSON record, just like a result,
                        // not as an HTTPError.
                        const auto result = co_await self.controller<ProPresenterController>()->propresenterTest(
                            std::move(*host), static_cast<int>(port));
                        co_return Response::json(jsonText(encodedObject(result)));
                    }));

    router.get("/api/propresenter/playlists",
               routes.guarded(
                   Role::technician,
                   [](const RouteContext& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                       const auto value = request.queryParameter("reload");
                       // Only the exact values "1" and "true" ask for a reload; a missing
                       // parameter, an empty one or "True" does not.
                       const bool reload = value && (*value == "1" || *value == "true");
                       auto call = self.controller<ProPresenterController>()->propresenterPlaylists(reload);
                       const auto playlists = co_await askingProPresenter(std::move(call));
                       co_return Response::json(recordListText(playlists));
                   }));

    router.get("/api/propresenter/mapping",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto mapping =
                                      co_await self.controller<ProPresenterController>()->propresenterMapping();
                                  co_return Response::json(jsonText(encodedObject(mapping)));
                              }));

    // Takes the admin role, where the other routes registered here take technician, since this one
    // replaces stored settings.
    router.put("/api/propresenter/mapping",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request& request,
                                 LiveRequestContext& context) -> asio::awaitable<Response> {
                                  std::string body = co_await request.collectBody(proPresenterBodyLimit);
                                  auto controller = self.controller<ProPresenterController>();
                                  // The change is handed over as a function, so the history
                                  // decides when it runs. It owns copies of the controller pointer
                                  // and the body, and the body is not moved out, so calling it
                                  // again would pass the same text. The lambda is a coroutine that
                                  // reads its captures from the function object, so this local has
                                  // to stay alive until recorded has finished.
                                  std::function<asio::awaitable<PlaylistMapping>()> change =
                                      [controller, body]() -> asio::awaitable<PlaylistMapping> {
                                      co_return co_await controller->setPropresenterMapping(body);
                                  };
                                  std::optional<PlaylistMapping> mapping;
                                  bool refused = false;
                                  try {
                                      std::string area = "zuordnung";
                                      // Left empty: no earlier value is given to the history from
                                      // here.
                                      std::optional<std::string> was;
                                      const auto source = HistoryContext::source(context);
                                      mapping = co_await self.history().recorded<PlaylistMapping>(
                                          std::move(area), std::move(was), source, change);
                                  } catch (const ControllerError&) {
                                      // Passed on as it is, so that the 400 below covers only the
                                      // other failures.
                                      throw;
                                  } catch (const std::exception& e) {
                                      // Bad JSON, a busy history or a failed write: the mapping stays as it was.
                                      if (isProPresenterCallCancelled(e)) throw;
                                      // Only noted here; the HTTPError is thrown once the handler
                                      // has ended and the caught exception is gone.
                                      refused = true;
                                  }
                                  if (refused) throw HTTPError(400, "Zuordnung ungültig");
                                  co_return Response::json(jsonText(encodedObject(*mapping)));
                              }));

    router.post(
        "/api/propresenter/refresh",
        routes.guarded(Role::technician,
                       [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           // Creates the call first and awaits it inside askingProPresenter, as
                           // the playlists route does, so an unreachable ProPresenter gives a 502
                           // instead of escaping as a raw exception.
                           auto call = self.controller<ProPresenterController>()->propresenterRefresh();
                           const auto refreshed = co_await askingProPresenter(std::move(call));
                           co_return Response::json(slideContextReply(refreshed));
                       }));

    router.get("/api/propresenter/context",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto slides =
                                      co_await self.controller<ProPresenterController>()->propresenterContext();
                                  // Nothing read yet is an ordinary state and gives a 404. Once
                                  // there is a context, the reply has the same shape as that of
                                  // the refresh route.
                                  if (!slides) throw HTTPError(404, "noch kein Kontext gelesen");
                                  co_return Response::json(slideContextReply(*slides));
                              }));

    router.get("/api/propresenter/thumbnail/{index}",
               routes.guarded(
                   Role::technician,
                   [](const RouteContext& self, Request&, LiveRequestContext& context) -> asio::awaitable<Response> {
                       const auto text = context.parameter("index");
                       const auto index = text ? ControlCommand::integer(*text) : std::nullopt;
                       // A missing index, text that is no integer and a negative number all end in
                       // the same 400; 0 is valid.
                       if (!index || *index < 0) throw HTTPError(400, "index");
                       std::optional<std::string> image;
                       try {
                           image = co_await self.controller<ProPresenterController>()->propresenterThumbnail(*index);
                       } catch (const ControllerError&) {
                           throw;
                       } catch (const std::exception& e) {
                           // Other failures are dropped on purpose: image stays empty, and the
                           // check below answers with the same 502 as for a thumbnail that came
                           // back empty.
                           if (isProPresenterCallCancelled(e)) throw;
                       }
                       if (!image) throw HTTPError(502, "Vorschaubild nicht geladen");
                       // Compares the first four bytes with the start of the PNG signature. The
                       // escape ends after 89 because P is no hex digit. Anything else is labelled
                       // JPEG without a further look. This has to happen before the image is moved
                       // into the body.
                       const bool png = image->starts_with("\x89PNG");
                       Response reply(200);
                       reply.set("Content-Type", png ? "image/png" : "image/jpeg");
                       // Keeps browsers from storing the picture, as the address names only an
                       // index and would stay the same when the picture behind it changes.
                       reply.set("Cache-Control", "no-store");
                       reply.body = std::move(*image);
                       co_return reply;
                   }));

    router.get("/api/propresenter/suggestions",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto suggestions =
                                      co_await self.controller<ProPresenterController>()->propresenterSuggestions();
                                  co_return Response::json(recordListText(suggestions));
                              }));

    router.get("/api/scenes",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  std::vector<JSON> buttons;
                                  // Without control adapters the button list stays empty and
                                  // scenesJSON still builds a reply, so the page gets an answer
                                  // instead of an error. With them, the settings are fetched anew
                                  // for each request.
                                  if (auto adapters = self.config().controlAdapters) {
                                      const ControlSettings settings = co_await adapters->currentSettings();
                                      buttons = vuvezivirButtonsJSON(settings);
                                  }
                                  co_return Response::json(scenesJSON(buttons));
                              }));
}

} // namespace kelvane
