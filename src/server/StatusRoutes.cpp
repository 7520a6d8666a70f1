/*
 * Wires the web routes for status, control, settings, glossary and diagnostics to the session's
 * controllers. Plain reads go through statusJSONRoute. A control request passes addControlRoute,
 * which collects the body, awaits the action and then answers with a fresh adminStatusData.
 * Actions that take input check it first and throw a 400 before they reach a controller. Changes
 * of hints, settings and glossary are packed into a function that owns its controller pointer and
 * its data, and the history runs them through recorded().
 */
#include "server/StatusRoutes.hpp"

#include <algorithm>
#include <exception>
#include <functional>

#include <boost/system/system_error.hpp>

#include "core/control/ControllerError.hpp"
#include "core/control/DiagnosticsController.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "server/GuestNetworkRoutes.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/SettingsForTechnician.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/History.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Counts lines from the end of the log.
constexpr std::size_t adminStatusLogLines = 50;

// An action that only calls the session's show control.
template <class Op> ControlAction sessionCall(Op op)
{
    // The body and the request context are ignored. `op` lives in this closure and not in the
    // coroutine's frame, so the closure must outlive the call; addControlRoute sees to that by
    // keeping the action inside the route's handler.
    return [op](std::string, const RouteContext& server, LiveRequestContext&) -> asio::awaitable<void> {
        co_await op(*server.controller<SessionControlController>());
    };
}

asio::awaitable<void> sceneAction(std::string body, const RouteContext& server, LiveRequestContext&)
{
    const auto text = jsonString(body, "scene");
    // A missing text and an unknown scene both end as an empty optional, so one check and one
    // message cover them.
    const auto chosen = text ? scene::fromRawValue(*text) : std::nullopt;
    if (!chosen) throw HTTPError(400, "scene fehlt oder unbekannt");
    co_await server.controller<SessionControlController>()->setScene(*chosen);
}

asio::awaitable<void> languageAction(std::string body, const RouteContext& server, LiveRequestContext&)
{
    auto code = jsonString(body, "code");
    const auto active = jsonBool(body, "active");
    // Tests that both members are there, not their values: "active": false is a valid request and
    // switches the language off. Whether the code names a known language is not decided here.
    if (!code || !active) throw HTTPError(400, "code und active nötig");
    co_await server.controller<SessionControlController>()->setLanguage(std::move(*code), *active);
}

// "auto" switches the detection on and nothing else; of the language codes only the two
// selectable sermon languages pass, as the refusal says.
asio::awaitable<void> sourceAction(std::string body, const RouteContext& server, LiveRequestContext&)
{
    const auto text = jsonString(body, "source");
    if (!text) throw HTTPError(400, "source fehlt");
    // Handled before the language lookup, and the co_return matters: without it "auto" would go on
    // to the check below, which is meant for language codes.
    if (*text == "auto") {
        co_await server.controller<SessionControlController>()->setSourceAuto(true);
        co_return;
    }
    const auto source = SourceLanguage::fromRawValue(*text);
    const auto& selectable = SourceLanguage::allCases();
    // Being readable as a source language is not enough; the value must also be in the selectable
    // list. The empty case is tested first, so *source is read only when there is one.
    if (!source || std::find(selectable.begin(), selectable.end(), *source) == selectable.end())
        throw HTTPError(400, "source muss de, en oder auto sein");
    co_await server.controller<SessionControlController>()->setSourceLanguage(*source);
}

asio::awaitable<void> recordingAction(std::string body, const RouteContext& server, LiveRequestContext&)
{
    const auto on = jsonBool(body, "on");
    // Only a missing or unreadable value is refused; "on": false passes and turns the recording
    // off.
    if (!on) throw HTTPError(400, "on nötig");
    co_await server.controller<SessionControlController>()->setRecording(*on);
}

asio::awaitable<void> hintsAction(std::string body, const RouteContext& server, LiveRequestContext& context)
{
    auto text = jsonString(body, "text");
    if (!text) throw HTTPError(400, "text nötig");
    auto control = server.controller<SessionControlController>();
    // Holds the controller and the text by value, so it needs no local of this coroutine. The
    // lambda is not mutable, so a run cannot move the text away and a further run would send the
    // same hints.
    std::function<asio::awaitable<void>()> change = [control, hints = std::move(*text)] {
        return control->setHints(hints);
    };
    // Awaited to the end, so the status that addControlRoute reads afterwards comes after the
    // change.
    co_await server.history().recorded<void>("hinweise", std::nullopt, HistoryContext::source(context),
                                             std::move(change));
}

// What a failed settings change tells the admin page. Refusals of the session keep their
// text; settings that could not be written (and so were not taken) say so instead of calling
// the input invalid.
[[noreturn]] void rethrowSettingsFailure(std::exception_ptr failure)
{
    // The handlers are tried from top to bottom, so std::exception has to stay last: placed before
    // FileError, it would turn a failed write into a 400 that blames the input. The pointer must
    // not be null, since rethrow_exception requires an exception; the caller checks that.
    try {
        std::rethrow_exception(failure);
    } catch (const HTTPError&) {
        throw;
    } catch (const ControllerError&) {
        throw;
    } catch (const boost::system::system_error&) {
        // Asio reports cancelled and broken operations this way; that says nothing about the
        // settings, so it passes unchanged.
        throw;
    } catch (const FileError& e) {
        throw HTTPError(500, std::string("Einstellungen nicht gespeichert: ") + e.what());
    } catch (const std::exception&) {
        throw HTTPError(400, "Einstellungen ungültig");
    }
}

// A route that checks the role, then replies the JSON text that `read` gives; the body is
// not read.
template <class Read> Handler statusJSONRoute(const RouteContext& server, Role role, Read read)
{
    // `read` is copied into the handler and must return an awaitable of finished JSON text, which
    // goes into the reply as it is.
    return server.guarded(role,
                          [read](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                              std::string body = co_await read(self);
                              co_return Response::json(std::move(body));
                          });
}

} // namespace

asio::awaitable<std::string> adminStatusData(const RouteContext& routes)
{
    // Held across the read.
    auto status = routes.controller<SessionStatusController>();
    const StatusWithLog current = co_await status->statusWithLog();
    const std::size_t first = current.log.size() > adminStatusLogLines ? current.log.size() - adminStatusLogLines : 0;
    JSON log = JSON::array();
    for (std::size_t i = first; i < current.log.size(); ++i) {
        // Built by hand: a line with a time that is not finite makes the whole reply "{}"
        // (as the JSON writer does) instead of failing the request.
        const auto& line = current.log[i];
        JSON entry = JSON::object();
        entry["t"] = line.t;
        entry["level"] = json::encode(line.level);
        entry["message"] = line.message;
        log.push_back(std::move(entry));
    }
    JSON adding = JSON::object();
    adding["log"] = std::move(log);
    co_return jsonObjectString(current.status, adding);
}

// `name` is the last part of the path: "start" becomes POST /api/control/start. Every action added
// here is open to technicians, so one that needs an admin must not be registered this way.
void addControlRoute(std::string name, Router& router, const RouteContext& routes, ControlAction action)
{
    router.post("/api/control/" + name,
                routes.guarded(Role::technician,
                               [action = std::move(action)](const RouteContext& self, Request& request,
                                                            LiveRequestContext& context) -> asio::awaitable<Response> {
                                   // Collected for every action, also for those that ignore it, so
                                   // the size limit holds for all of them.
                                   std::string body = co_await request.collectBody(smallBodyLimit);
                                   // An action that throws ends the request here, and no status is
                                   // read.
                                   co_await action(std::move(body), self, context);
                                   // Read anew: the reply shows the state after the action, changes by
                                   // others in between included.
                                   std::string status = co_await adminStatusData(self);
                                   co_return Response::json(std::move(status));
                               }));
}

void addDiagnosticsRoutes(Router& router, const RouteContext& routes)
{
    // POST and GET share the path: the first starts an upload, the second only reports on it. Both
    // need an admin, unlike the status route, which a technician may read.
    router.post("/api/diagnostics/upload", statusJSONRoute(routes, Role::admin, [](const RouteContext& server) {
                    return server.controller<DiagnosticsController>()->startDiagnosticsUpload();
                }));
    router.get("/api/diagnostics/upload", statusJSONRoute(routes, Role::admin, [](const RouteContext& server) {
                   return server.controller<DiagnosticsController>()->diagnosticsUploadJSON();
               }));
}

// Technicians may read the status, settings and glossary and use the control actions; storing
// settings or a glossary takes an admin.
void addStatusAndControlRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/status", statusJSONRoute(routes, Role::technician,
                                              [](const RouteContext& server) { return adminStatusData(server); }));

    // These four need nothing from the body, so the bare controller call is the whole action. The
    // scene, language, source, recording and hints actions below read their values from it.
    addControlRoute("start", router, routes, sessionCall([](SessionControlController& c) { return c.start(); }));
    addControlRoute("pause", router, routes, sessionCall([](SessionControlController& c) { return c.pause(); }));
    addControlRoute("resume", router, routes, sessionCall([](SessionControlController& c) { return c.resume(); }));
    addControlRoute("stop", router, routes, sessionCall([](SessionControlController& c) { return c.stop(); }));
    addControlRoute("scene", router, routes, sceneAction);
    addControlRoute("language", router, routes, languageAction);
    addControlRoute("source", router, routes, sourceAction);
    addControlRoute("recording", router, routes, recordingAction);
    addControlRoute("hints", router, routes, hintsAction);

    router.get("/api/settings", routes.guarded([](const RouteContext& self, Request& request,
                                                  LiveRequestContext& context) -> asio::awaitable<Response> {
        // The role is asked for inside the handler and not by guarded(), because the reply depends
        // on which role it was.
        const Role role = co_await self.requireRole(Role::technician, request, context);
        std::string settings = co_await self.controller<SettingsController>()->settingsJSON();
        // Tested as "not admin" so that a role added later gets the reduced text, not the full
        // one.
        if (role != Role::admin) settings = settingsForTechnician(settings);
        co_return Response::json(std::move(settings));
    }));
    // A route of its own rather than a member of the document, so that the document keeps its
    // bytes (the diagnostics bundle carries them too).
    router.get("/api/settings/read-only",
               routes.guarded(Role::technician,
                              [](const RouteContext&, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return Response::json(jsonText(JSON(AdminSettings::readOnlyKeys())));
                              }));
    router.put("/api/settings", routes.guarded(Role::admin,
                                               [](const RouteContext& self, Request& request,
                                                  LiveRequestContext& context) -> asio::awaitable<Response> {
                                                   std::string body = co_await request.collectBody(smallBodyLimit);
                                                   // Before anything is stored: a guest block that is invalid or would
                                                   // lock out this very page is refused with its own text.
                                                   checkGuestNetChange(self.guestNetwork(), body, context);
                                                   auto settings = self.controller<SettingsController>();
                                                   // Takes copies of the controller pointer and the
                                                   // body, so it stands on its own while the history
                                                   // runs it.
                                                   std::function<asio::awaitable<std::string>()> change =
                                                       [settings, body] { return settings->updateSettings(body); };
                                                   // Both are declared outside the try because they are
                                                   // used after it: `saved` has the reply on success,
                                                   // `failure` the exception otherwise.
                                                   std::string saved;
                                                   std::exception_ptr failure;
                                                   // Only the recorded change is inside the try. A
                                                   // refusal by checkGuestNetChange above leaves the
                                                   // handler directly and is never reworded by
                                                   // rethrowSettingsFailure.
                                                   try {
                                                       saved = co_await self.history().recorded<std::string>(
                                                           "einstellungen", std::nullopt,
                                                           HistoryContext::source(context), std::move(change));
                                                   } catch (...) {
                                                       failure = std::current_exception();
                                                   }
                                                   // Does not return when there is a failure, so the
                                                   // reply below is reached only with the text of a
                                                   // completed change.
                                                   if (failure) rethrowSettingsFailure(failure);
                                                   co_return Response::json(std::move(saved));
                                               }));

    router.get("/api/glossary",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto entries = co_await self.controller<GlossaryController>()->glossary();
                                  co_return Response::json(jsonText(json::encode(entries)));
                              }));
    router.put(
        "/api/glossary",
        routes.guarded(
            Role::admin,
            [](const RouteContext& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                const std::string body = co_await request.collectBody(smallBodyLimit);
                std::vector<GlossaryEntry> entries;
                // Text that is not JSON, a document that is not an array and an entry that cannot
                // be decoded all clear this flag and get the same 400. The list is taken as a
                // whole or not at all: one bad entry refuses every other. An empty array is valid
                // and is passed on as an empty list.
                bool valid = true;
                try {
                    const JSON document = json::parse(body);
                    // Checked before decoding, so an object or a bare value is refused whatever
                    // the decoder would make of it.
                    valid = document.is_array();
                    if (valid) entries = json::decode<std::vector<GlossaryEntry>>(document);
                } catch (const std::exception&) {
                    valid = false;
                }
                // Refused before the history is called, so an invalid list never reaches
                // recorded().
                if (!valid) throw HTTPError(400, "Glossar ungültig");
                auto glossary = self.controller<GlossaryController>();
                // The decoded entries move into the closure and stay constant there, so running
                // the change does not use them up.
                std::function<asio::awaitable<void>()> change = [glossary, entries = std::move(entries)] {
                    return glossary->setGlossary(entries);
                };
                co_await self.history().recorded<void>("glossar", std::nullopt, HistoryContext::source(context),
                                                       std::move(change));
                // What the session stored, which may differ from what was sent.
                const auto stored = co_await self.controller<GlossaryController>()->glossary();
                co_return Response::json(jsonText(json::encode(stored)));
            }));
}

} // namespace kelvane
