// The JSON API under /api/v1: its routes with their roles, parameters, body limits and the
// uniform answers and errors; the operations behind them are APIOperations'.

#include "server/api/APIRoutes.hpp"

#include <fstream>
#include <iterator>

#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/JSON.hpp"
#include "server/InterfaceRoutes.hpp"
#include "server/RecordingArchive.hpp"
#include "server/VideoSpeakerRoutes.hpp"
#include "server/api/APIOperations.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/HistoryRecords.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Body limits in bytes, handed to collectBody by the routes that read a body: 4 KiB here, then 64
// KiB, 256 KiB for the running order and 1 MiB.
constexpr std::size_t smallBody = 4096;
constexpr std::size_t mediumBody = 65536;
constexpr std::size_t orderBody = 262144;
// Tells the client the value of orderBody in words (262144 / 1024 = 256), so the two have to
// change together.
constexpr const char* runningOrderTooLarge = "Ablauf zu groß: höchstens 256 KiB";
constexpr std::size_t largeBody = 1048576;

using ServerHandler = RouteContext::RouteHandler;

// Answers an operation on a route: the value, or a request error as 400/404 with its text.
// A ControllerError that an operation lets through is an internal error here, not a reply.
template <class Op> Handler answered(const RouteContext& server, std::optional<Role> role, Op op)
{
    // The handler keeps its own copy of op, because it runs long after registration has returned.
    // It uses the RouteContext passed to it on each request, not the one given to the enclosing
    // function.
    ServerHandler body = [op](const RouteContext& self, Request& request,
                              LiveRequestContext& context) -> asio::awaitable<Response> {
        // Made anew for each request and kept in this coroutine's frame. The operations get it by
        // reference, so it has to live until the co_await below has finished.
        APIOperations ops(self.roles(), self.apiShared(), HistoryContext::source(context));
        std::optional<HTTPError> failure;
        try {
            // Both the call of op and the wait for its result lie inside the try. A plain lambda
            // that throws before it returns its awaitable is therefore handled like a coroutine
            // that throws while running.
            const JSON answer = co_await op(ops, self, request, context);
            co_return jsonResponse(answer);
        } catch (const APIError& e) {
            // Any kind other than the two below keeps 500, still with the message of the error.
            int status = 500;
            if (e.kind() == APIError::Kind::badRequest) status = 400;
            if (e.kind() == APIError::Kind::notFound) status = 404;
            failure.emplace(status, e.message());
        } catch (const ControllerError&) {
            // Sent without the text of the exception, unlike the request errors above.
            failure.emplace(500);
        }
        // Reached only through one of the handlers above, since success has already returned, so
        // failure holds a value here. Exceptions that match neither handler leave the coroutine
        // unchanged.
        throw *failure;
    };
    // Without a role the handler goes to the guarded overload that takes none. The body is moved
    // in just one of the two branches, so neither sees an emptied handler.
    return role ? server.guarded(*role, std::move(body)) : server.guarded(std::move(body));
}

// A member of another type counts as missing: {"topic": 5} gives no value, just like {}. An empty
// string is a value, and callers rely on that difference. The result is a copy and does not depend
// on the parsed object.
std::optional<std::string> textField(const JSON& object, std::string_view key)
{
    const JSON* m = json::member(object, key);
    return m && m->is_string() ? std::optional<std::string>(m->get<std::string>()) : std::nullopt;
}

// Accepts only JSON true and false; "true" as a string or the number 1 gives no value. Returning
// an optional lets callers keep "not sent" apart from false.
std::optional<bool> boolField(const JSON& object, std::string_view key)
{
    const JSON* m = json::member(object, key);
    return m && m->is_boolean() ? std::optional<bool>(m->get<bool>()) : std::nullopt;
}

std::optional<std::string> documentFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // The overload with an error code reports a missing or unreadable path as false instead of
    // throwing, so this ends as "no file". Directories are turned away here too.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration. Binary mode passes the bytes on without newline conversion.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error discards what was read so far, so half a document is never returned. An empty
    // file is no error and gives an empty string.
    if (in.bad()) return std::nullopt;
    return data;
}

// The coroutine frame keeps only the view, not the characters, and the body runs after the call
// has returned. The name must therefore outlive the request, as the string literals used below do;
// a temporary string would dangle.
asio::awaitable<Response> documentation(std::string_view name)
{
    const auto file = BundledResources::url(name);
    std::optional<std::string> data;
    if (file) data = documentFile(*file);
    // An unknown resource name and a file that could not be read end in the same 404.
    if (!data) throw HTTPError(404, "Doku nicht gefunden");
    Response reply(200);
    reply.set("Content-Type", "text/markdown; charset=utf-8");
    reply.body = std::move(*data);
    co_return reply;
}

} // namespace

// The API's writer puts null in place of a number that is not finite, so one such value never
// blanks the rest of the answer.
Response jsonResponse(const JSON& object) { return Response::json(APIFormat::text(object)); }

// A missing parameter and one that is not a whole number both give the fallback, so a typo such as
// limit=abc is answered with the default and not with an error.
std::int64_t queryInt(const Request& request, std::string_view name, std::int64_t fallback)
{
    const auto value = request.queryParameter(name);
    if (!value) return fallback;
    return decimalInteger(*value).value_or(fallback);
}

// Says only whether the request brings a token, in the header or the query, and not whether that
// token is valid or which role it has.
bool carriesToken(const Request& request)
{
    // The scheme is compared without regard to case, so "Bearer" and "bearer" both count. The
    // header is looked at first, and the query parameter only if it does not match.
    if (const auto auth = request.header("Authorization"); auth && startsWithIgnoringCase(*auth, "bearer "))
        return true;
    const auto token = request.queryParameter("token");
    return token && !token->empty();
}

// Registers the routes on the group once. The handler lambdas capture nothing and get the
// RouteContext, the request and its context as arguments, so they hold no reference to the locals
// of this function. Reading routes ask for the read role, while changes ask for technician or
// admin.
void addAPIRoutes(Router& router, const RouteContext& routes)
{
    auto api = router.group("/api/v1");
    const auto& self = routes;

    // The documents are Markdown and not JSON, so these two routes bypass answered and name no
    // role.
    api.get("/docs", routes.guarded([](const RouteContext&, Request&, LiveRequestContext&) {
        return documentation("docs/API.md");
    }));
    api.get("/docs/mcp", routes.guarded([](const RouteContext&, Request&, LiveRequestContext&) {
        return documentation("docs/MCP.md");
    }));
    addInterfaceAPIRoutes(api, routes);
    addVideoSpeakerAPIRoutes(api, routes);

    api.get("/status",
            answered(self, Role::read, [](APIOperations& ops, const RouteContext&, Request&, LiveRequestContext&) {
                return ops.status();
            }));
    api.get("/languages", answered(self, Role::read,
                                   [](APIOperations& ops, const RouteContext&, Request&,
                                      LiveRequestContext&) -> asio::awaitable<JSON> {
                                       JSON list = co_await ops.languages();
                                       // The array is wrapped in an object, so further keys can be
                                       // added without changing the type of the answer.
                                       co_return JSON{{"languages", std::move(list)}};
                                   }));
    api.get("/transcript", answered(self, Role::read,
                                    [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext&) {
                                        // Without parameters this asks for up to 500 sentences
                                        // from 0 on; the stored sessions below use the same
                                        // parameters with a default of 5000.
                                        return ops.transcript(queryInt(request, "since", 0),
                                                              queryInt(request, "limit", 500),
                                                              LangFilter::parse(request.queryParameter("lang")));
                                    }));
    api.get("/sessions", answered(self, Role::read,
                                  [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext&) {
                                      return ops.sessions(queryInt(request, "limit", 50));
                                  }));
    api.get("/sessions/{id}/transcript",
            answered(self, Role::read,
                     [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext& context) {
                         const std::string id(context.parameter("id").value_or(""));
                         // An id has to name the live session or be usable as a single path
                         // component. The check comes before the operation is called, so a bad id
                         // gives 400 without any lookup.
                         if (!APIOperations::isLiveID(id) && !isSafePathComponent(id)) throw HTTPError(400);
                         return ops.sessionTranscript(id, queryInt(request, "since", 0),
                                                      queryInt(request, "limit", 5000),
                                                      LangFilter::parse(request.queryParameter("lang")));
                     }));
    // Answers with a file, so it uses guarded directly and throws its own HTTPError instead of
    // going through answered.
    api.get("/sessions/{id}/vtt/{lang}",
            routes.guarded(
                Role::read,
                [](const RouteContext& server, Request&, LiveRequestContext& context) -> asio::awaitable<Response> {
                    const std::string id(context.parameter("id").value_or(""));
                    const std::string lang(context.parameter("lang").value_or(""));
                    const auto folder = co_await server.controller<SessionLogController>()->recordingsFolder();
                    std::optional<std::filesystem::path> file;
                    // Both path parts are checked before they reach the archive. No recordings
                    // folder, an unusable name and a missing file all leave the result empty and
                    // lead to the same 404, so the client does not learn which it was.
                    if (folder && isSafePathComponent(id) && isSafePathComponent(lang))
                        file = RecordingArchive{*folder}.subtitleFile(id, lang);
                    if (!file) throw HTTPError(404, "keine WebVTT-Datei");
                    // The file can be set only if the folder was, so dereferencing the folder is
                    // valid here.
                    co_return co_await server.serveFile(*file, *folder, "no-store");
                }));
    api.get("/search", answered(self, Role::read,
                                [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext&) {
                                    // A missing q goes on as an empty string. There are two
                                    // separate limits, "sessions" with a default of 10 and "limit"
                                    // with a default of 100.
                                    return ops.search(request.queryParameter("q").value_or(""),
                                                      LangFilter::parse(request.queryParameter("lang")),
                                                      queryInt(request, "sessions", 10),
                                                      queryInt(request, "limit", 100));
                                }));
    api.get("/propresenter",
            answered(self, Role::read, [](APIOperations& ops, const RouteContext&, Request&, LiveRequestContext&) {
                return ops.propresenter();
            }));
    api.get("/briefing",
            answered(self, Role::read, [](APIOperations& ops, const RouteContext&, Request&, LiveRequestContext&) {
                return ops.briefing();
            }));
    api.get("/ablauf",
            answered(self, Role::read, [](APIOperations& ops, const RouteContext&, Request&, LiveRequestContext&) {
                return ops.runningOrder();
            }));
    api.put("/ablauf", answered(self, Role::technician,
                                [](APIOperations& ops, const RouteContext&, Request& request,
                                   LiveRequestContext&) -> asio::awaitable<JSON> {
                                    // Declared outside the try because it is used after it. Only
                                    // reading the body is covered, so a 413 raised by the
                                    // operation itself would keep its own text.
                                    std::string body;
                                    try {
                                        body = co_await request.collectBody(orderBody);
                                    } catch (const HTTPError& e) {
                                        // Say which limit it was: a pasted text is the usual cause.
                                        if (e.status() == 413) throw HTTPError(413, runningOrderTooLarge);
                                        // Rethrows the same exception, so errors other than 413
                                        // keep their status and text.
                                        throw;
                                    }
                                    co_return co_await ops.setRunningOrder(std::move(body));
                                }));
    api.post("/ablauf/gezeigt", answered(self, Role::technician,
                                         [](APIOperations& ops, const RouteContext&, Request& request,
                                            LiveRequestContext&) -> asio::awaitable<JSON> {
                                             std::string body = co_await request.collectBody(smallBody);
                                             co_return co_await ops.runningOrderShown(std::move(body));
                                         }));
    api.get("/vorausschau",
            answered(self, Role::read, [](APIOperations& ops, const RouteContext&, Request&, LiveRequestContext&) {
                return ops.lookahead();
            }));
    api.put("/vorausschau", answered(self, Role::technician,
                                     [](APIOperations& ops, const RouteContext&, Request& request,
                                        LiveRequestContext&) -> asio::awaitable<JSON> {
                                         std::string body = co_await request.collectBody(smallBody);
                                         co_return co_await ops.setLookahead(std::move(body));
                                     }));
    api.get(
        "/cues",
        answered(self, Role::read, [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext&) {
            const auto after = request.queryParameter("after");
            // Without "after" the operation gets no value rather than 0, so it can tell a missing
            // bound from a bound at 0.
            return ops.cues(queryInt(request, "limit", 50), after ? finiteDecimal(*after) : std::nullopt);
        }));
    addAPIStreamRoute(api, routes);
    api.post("/session/{action}",
             answered(self, Role::technician,
                      [](APIOperations& ops, const RouteContext&, Request&, LiveRequestContext& context) {
                          // The action is passed on from the path as it is; this route keeps no
                          // list of valid ones and leaves the choice to the operation.
                          return ops.sessionAction(std::string(context.parameter("action").value_or("")));
                      }));
    api.post("/speaker", answered(self, Role::technician,
                                  [](APIOperations& ops, const RouteContext&, Request& request,
                                     LiveRequestContext&) -> asio::awaitable<JSON> {
                                      const std::string body = co_await request.collectBody(largeBody);
                                      // A body without a usable "mode" gives an empty string,
                                      // which goes to the operation instead of being refused here.
                                      std::string mode = jsonString(body, "mode").value_or("");
                                      co_return co_await ops.setSpeakerMode(std::move(mode));
                                  }));
    api.put("/briefing", answered(self, Role::technician,
                                  [](APIOperations& ops, const RouteContext& server, Request& request,
                                     LiveRequestContext& context) -> asio::awaitable<JSON> {
                                      const std::string bytes = co_await request.collectBody(mediumBody);
                                      // Answering a typo with the briefing as it was would read as
                                      // a change taken.
                                      const auto parsed = APIFormat::parse(bytes);
                                      if (!parsed || !parsed->is_object()) throw HTTPError(400, "JSON-Objekt erwartet");
                                      const JSON& body = *parsed;
                                      auto topic = textField(body, "topic");
                                      // The route itself asks only for a technician, which is
                                      // enough for hints; a topic needs admin. An empty topic is a
                                      // value too, so clearing it is checked in the same way,
                                      // while a topic that is not a string counts as not sent.
                                      if (topic) {
                                          const auto role = co_await server.role(request, context);
                                          // Checked before anything is stored: a technician who
                                          // sends hints and a topic together gets 403, and the
                                          // hints are not taken either.
                                          if (role != Role::admin)
                                              throw HTTPError(403, "Thema ändern braucht das Token „Alles“");
                                      }
                                      auto hints = textField(body, "hints");
                                      // A missing "append", or one that is not a boolean, counts
                                      // as false.
                                      const bool append = boolField(body, "append").value_or(false);
                                      co_return co_await ops.setBriefing(std::move(hints), std::move(topic), append);
                                  }));
    api.get("/glossary", answered(self, Role::technician,
                                  [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext&) {
                                      // q and group are handed over as optionals, so the operation
                                      // can tell a parameter that was not sent from an empty one.
                                      return ops.glossary(request.queryParameter("q"), request.queryParameter("group"),
                                                          queryInt(request, "limit", 2000));
                                  }));
    // Reading the glossary takes a technician, changing or deleting an entry an admin.
    api.post("/glossary", answered(self, Role::admin,
                                   [](APIOperations& ops, const RouteContext&, Request& request,
                                      LiveRequestContext&) -> asio::awaitable<JSON> {
                                       const std::string bytes = co_await request.collectBody(mediumBody);
                                       JSON body = APIFormat::parseObject(bytes);
                                       co_return co_await ops.setGlossaryEntry(std::move(body));
                                   }));
    api.del("/glossary", answered(self, Role::admin,
                                  [](APIOperations& ops, const RouteContext&, Request& request, LiveRequestContext&) {
                                      // The term comes from the query and not from a body; if it
                                      // is missing, the operation gets an empty string.
                                      return ops.deleteGlossaryEntry(request.queryParameter("term").value_or(""));
                                  }));
    api.put("/languages/{code}",
            answered(self, Role::admin,
                     [](APIOperations& ops, const RouteContext&, Request& request,
                        LiveRequestContext& context) -> asio::awaitable<JSON> {
                         const std::string code(context.parameter("code").value_or(""));
                         const std::string bytes = co_await request.collectBody(largeBody);
                         const JSON body = APIFormat::parseObject(bytes);
                         auto nativeName = textField(body, "nativeName");
                         auto englishName = textField(body, "englishName");
                         // Fields that were not sent, or that have the wrong type, arrive as empty
                         // optionals. With {"rtl": true} only the code and rtl carry a value, so
                         // the operation can tell what the request names from what it leaves open.
                         co_return co_await ops.setLanguage(code, boolField(body, "offered"), std::move(nativeName),
                                                            std::move(englishName), boolField(body, "rtl"));
                     }));
}

} // namespace kelvane
