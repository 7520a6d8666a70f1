// The change history over the web API: GET /api/v1/verlauf, POST /api/v1/undo and
// POST /api/v1/redo, the areas the server connects, and the middleware that binds the source
// of every request's changes.

#include <algorithm>
#include <charconv>

#include <spdlog/spdlog.h>

#include "server/LiveServer.hpp"
#include "server/ServerJSON.hpp"
#include "server/api/APIRoutes.hpp"
#include "server/history/VerlaufBereiche.hpp"
#include "server/history/VerlaufQuelleMiddleware.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The default applies when no usable limit is given; the maximum caps what a caller may ask for.
constexpr int historyDefaultLimit = 50;
constexpr int historyMaxLimit = 200;

// 0 … 200; 50 when the parameter is missing or no integer (also one that overflows).
int historyLimit(const std::optional<std::string>& text)
{
    if (!text || text->empty()) return historyDefaultLimit;
    std::string_view digits = *text;
    // from_chars accepts no leading plus sign, so it is taken off first. A lone "+" leaves nothing
    // to parse and ends in the default.
    if (digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be a number: "20x" stops at the x and gives 50, while "500" is clamped
    // to 200 and "-3" to 0.
    if (error != std::errc() || end != digits.data() + digits.size()) return historyDefaultLimit;
    return static_cast<int>(std::clamp<long long>(value, 0, historyMaxLimit));
}

// The short form of the entry the next step would take, or null when there is none, so a client
// can label or disable its button.
JSON historyNext(const std::vector<VerlaufEintrag>& newestFirst)
{
    if (newestFirst.empty()) return nullptr;
    const auto& e = newestFirst.front();
    return JSON{{"id", e.id}, {"was", e.was}, {"bereich", e.bereich}};
}

} // namespace

Middleware LiveServer::verlaufQuelleMiddleware()
{
    // The handler keeps its own copy of the secret's provider instead of the server, and asks it
    // anew on every request. Without a provider or a value the secret is empty.
    auto secret = access_.internSecret;
    return [secret](Request& request, LiveRequestContext& context, const Handler& next) {
        const VerlaufQuelleMiddleware middleware{secret ? secret().value_or(std::string{}) : std::string{}};
        // Has to happen before next, since handlers further in read the source from the context.
        VerlaufKontext::binden(context, middleware.quelle(request));
        return next(request, context);
    };
}

std::vector<VerlaufBereich> LiveServer::verlaufBereiche() const { return VerlaufBereiche::fuer(config_.controller); }

// Builds the full state of the history. schrittAntwort uses it too, with limit 0, and drops the
// two lists.
asio::awaitable<JSON> LiveServer::verlaufAntwort(int limit)
{
    auto& history = verlauf();
    // The next undo and redo are always at hand, also with limit 0.
    const auto both = co_await history.standUndEintraege(std::max(limit, 1));
    const auto& [stand, listing] = both;
    // At least one entry is fetched for the next undo and redo, but the lists keep to the real
    // limit: with 0, one entry is loaded and both lists stay empty.
    const auto keep = static_cast<std::size_t>(std::max(limit, 0));
    auto written = [&](const std::vector<VerlaufEintrag>& entries) {
        JSON out = JSON::array();
        for (std::size_t i = 0; i < entries.size() && i < keep; ++i) {
            // An entry can belong to an area that isn't connected now; it is then listed without a
            // bereichTitel.
            const auto area = history.bereich(entries[i].bereich);
            out.push_back(entries[i].json(area ? std::optional<std::string>(area->titel) : std::nullopt, true));
        }
        return out;
    };
    JSON answer = JSON::object();
    answer["widerrufen"] = historyNext(listing.rueck);
    answer["wiederholen"] = historyNext(listing.vor);
    answer["schritte"] = stand.schritte;
    answer["grenze"] = history.grenze();
    answer["version"] = stand.version;
    answer["eintraege"] = written(listing.rueck);
    answer["wiederholbar"] = written(listing.vor);
    answer["bereiche"] = history.bereichNamen();
    co_return answer;
}

// Makes one undo or redo step and answers with the state after it. The source is used for the log
// line alone; it doesn't influence the step.
asio::awaitable<JSON> LiveServer::schrittAntwort(bool rueck, VerlaufQuelle quelle)
{
    std::optional<VerlaufEintrag> entry;
    try {
        if (rueck)
            entry = co_await verlauf().rueckgaengig();
        else
            entry = co_await verlauf().wiederholen();
    } catch (const VerlaufFehler& e) {
        // The history's own errors reach the client as 400 with their text. Other exceptions pass
        // through unchanged.
        throw HTTPError(400, std::string(e.what()));
    }
    // Read after the step, so that widerrufen and wiederholen already name the steps that follow
    // it.
    JSON answer = co_await verlaufAntwort(0);
    answer.erase("eintraege");
    answer.erase("wiederholbar");
    // An empty history is an ordinary answer with ok false and a hint, not an error.
    if (!entry) {
        answer["ok"] = false;
        answer["hinweis"] = rueck ? "Nichts zum Rückgängigmachen" : "Nichts zum Wiederholen";
        co_return answer;
    }
    const std::string done = rueck ? "rückgängig gemacht" : "wiederholt";
    answer["ok"] = true;
    answer["was"] = entry->was;
    answer["bereich"] = entry->bereich;
    answer["hinweis"] = entry->was + " " + done;
    std::string line = "Verlauf: " + entry->was + " " + done + " (" + std::string(titel(quelle)) + ")";
    try {
        co_await config_.controller->noteLine(LogLevel::info, std::move(line));
    } catch (const std::exception& e) {
        // The step is made; only its line in the session's log is missing.
        logger_->warn("Verlauf: Protokollzeile nicht geschrieben: {}", e.what());
    }
    co_return answer;
}

void LiveServer::addVerlaufRoutes(Router& router)
{
    // The routes hold the server weakly, so the router doesn't keep it alive. Each handler locks
    // it for its whole run, across every co_await, and answers 503 once it is gone.
    std::weak_ptr<LiveServer> weak = weak_from_this();
    auto api = router.group("/api/v1");
    api.get("/verlauf", [weak](Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
        auto self = weak.lock();
        if (!self) throw HTTPError(503);
        co_await self->requireRole(Role::read, request, context);
        const int limit = historyLimit(request.queryParameter("limit"));
        const JSON answer = co_await self->verlaufAntwort(limit);
        co_return jsonResponse(answer);
    });
    // Both routes share one handler and differ only in the flag. They change state and so ask for
    // the admin role, where reading the history needs just read.
    for (const bool rueck : {true, false}) {
        api.post(rueck ? "/undo" : "/redo",
                 [weak, rueck](Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                     auto self = weak.lock();
                     if (!self) throw HTTPError(503);
                     co_await self->requireRole(Role::admin, request, context);
                     const JSON answer = co_await self->schrittAntwort(rueck, VerlaufKontext::quelle(context));
                     co_return jsonResponse(answer);
                 });
    }
}

} // namespace kelvane
