/*
 * Serves the change history over HTTP: one GET route reads it, and two POST routes take a step
 * back or forward. Both kinds of answer are built by `historyAnswer`; `stepAnswer` makes the step
 * first, so the summary it returns already shows the state after it. The source that the
 * middleware binds to a request's context is read again by the POST handlers and ends up in the
 * session's log line. The middleware therefore has to run before these handlers.
 */
#include "server/history/HistoryRoutes.hpp"

#include <algorithm>
#include <charconv>

#include <spdlog/spdlog.h>

#include "core/control/SessionLogController.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/History.hpp"
#include "server/history/HistorySourceMiddleware.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr int historyDefaultLimit = 50;
constexpr int historyMaxLimit = 200;

// 0 … 200; 50 when the parameter is missing or no integer (also one that overflows).
int historyLimit(const std::optional<std::string>& text)
{
    if (!text || text->empty()) return historyDefaultLimit;
    // `from_chars` takes no leading plus, so one is cut off here; `front` is allowed because empty
    // text has already returned. "+5" gives 5, "-3" gives 0, "500" gives 200, and "12a" or a lone
    // "+" gives 50, since the whole text must be read as the number.
    std::string_view digits = *text;
    if (digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return historyDefaultLimit;
    return static_cast<int>(std::clamp<long long>(value, 0, historyMaxLimit));
}

JSON historyNext(const std::vector<HistoryEntry>& newestFirst)
{
    // The JSON null tells the client that there is no step to take in this direction.
    if (newestFirst.empty()) return nullptr;
    const auto& e = newestFirst.front();
    return JSON{{"id", e.id}, {"was", e.was}, {"bereich", e.area}};
}

} // namespace

Middleware historySourceMiddleware(std::function<std::optional<std::string>()> internSecret)
{
    // `secret` is called anew for each request, so a changed secret counts from the next request
    // on. The source must be bound before `next` runs, because the handlers read it from the
    // context.
    return [secret = std::move(internSecret)](Request& request, LiveRequestContext& context, const Handler& next) {
        const HistorySourceMiddleware middleware{secret ? secret().value_or(std::string{}) : std::string{}};
        HistoryContext::bind(context, middleware.source(request));
        return next(request, context);
    };
}

asio::awaitable<JSON> historyAnswer(const RouteContext& routes, int limit)
{
    auto& history = routes.history();
    // The next undo and redo are always at hand, also with limit 0.
    const auto both = co_await history.stateAndEntries(std::max(limit, 1));
    const auto& [state, listing] = both;
    // `limit` and the number of entries read differ only at 0 or below: one entry is then fetched
    // for `historyNext`, while `keep` is 0 and both lists go out empty.
    const auto keep = static_cast<std::size_t>(std::max(limit, 0));
    auto written = [&](const std::vector<HistoryEntry>& entries) {
        JSON out = JSON::array();
        for (std::size_t i = 0; i < entries.size() && i < keep; ++i) {
            // An entry can outlive the registration of its area; it is then written without a
            // title.
            const auto area = history.findArea(entries[i].area);
            out.push_back(entries[i].json(area ? std::optional<std::string>(area->title) : std::nullopt, true));
        }
        return out;
    };
    JSON answer = JSON::object();
    answer["widerrufen"] = historyNext(listing.undoable);
    answer["wiederholen"] = historyNext(listing.redoable);
    answer["schritte"] = state.steps;
    answer["grenze"] = history.maxEntries();
    answer["version"] = state.version;
    answer["eintraege"] = written(listing.undoable);
    answer["wiederholbar"] = written(listing.redoable);
    answer["bereiche"] = history.areaNames();
    co_return answer;
}

asio::awaitable<JSON> stepAnswer(const RouteContext& routes, bool undoing, HistorySource source)
{
    std::optional<HistoryEntry> entry;
    // Only a HistoryError turns into a 400; any other exception passes through to the caller.
    try {
        if (undoing)
            entry = co_await routes.history().undo();
        else
            entry = co_await routes.history().repeat();
    } catch (const HistoryError& e) {
        throw HTTPError(400, std::string(e.what()));
    }
    JSON answer = co_await historyAnswer(routes, 0);
    // Limit 0 left both lists empty, so they are dropped instead of looking like an empty history.
    answer.erase("eintraege");
    answer.erase("wiederholbar");
    // An empty history is an ordinary answer with `ok` false, not an error, and writes no log
    // line.
    if (!entry) {
        answer["ok"] = false;
        answer["hinweis"] = undoing ? "Nichts zum Rückgängigmachen" : "Nichts zum Wiederholen";
        co_return answer;
    }
    const std::string done = undoing ? "rückgängig gemacht" : "wiederholt";
    answer["ok"] = true;
    answer["was"] = entry->was;
    answer["bereich"] = entry->area;
    answer["hinweis"] = entry->was + " " + done;
    std::string line = "Verlauf: " + entry->was + " " + done + " (" + std::string(title(source)) + ")";
    // The controller lookup stands inside the `try` as well, so its failure also leaves the answer
    // intact.
    try {
        auto log = routes.controller<SessionLogController>();
        co_await log->noteLine(LogLevel::info, std::move(line));
    } catch (const std::exception& e) {
        // The step is made; only its line in the session's log is missing.
        routes.logger().warn("Verlauf: Protokollzeile nicht geschrieben: {}", e.what());
    }
    co_return answer;
}

void addHistoryRoutes(Router& router, const RouteContext& routes)
{
    auto api = router.group("/api/v1");
    api.get("/verlauf", routes.guarded(Role::read,
                                       [](const RouteContext& self, Request& request,
                                          LiveRequestContext&) -> asio::awaitable<Response> {
                                           const int limit = historyLimit(request.queryParameter("limit"));
                                           const JSON answer = co_await historyAnswer(self, limit);
                                           co_return Response::json(APIFormat::text(answer));
                                       }));
    // `undoing` is captured by value, so each of the two handlers keeps its own direction after
    // the loop has ended.
    for (const bool undoing : {true, false}) {
        api.post(undoing ? "/undo" : "/redo",
                 routes.guarded(Role::admin,
                                [undoing](const RouteContext& self, Request&,
                                          LiveRequestContext& context) -> asio::awaitable<Response> {
                                    const JSON answer =
                                        co_await stepAnswer(self, undoing, HistoryContext::source(context));
                                    co_return Response::json(APIFormat::text(answer));
                                }));
    }
}

} // namespace kelvane
