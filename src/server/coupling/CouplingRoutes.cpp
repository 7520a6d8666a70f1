/*
 * Verifies signed requests of the sibling apps ahead of the routes and serves the hub's HTTP
 * interface. The middleware strips any mark a client sent, checks the signature over the whole
 * body, then adds the hub's internal secret as a mark and hands the body on from memory. Handlers
 * recognise a verified sender by comparing that mark with the secret, so they depend on the
 * middleware having run first. The PUT handlers for presenter and playback validate, store and
 * only then broadcast, so listeners never hear of a state that was refused.
 */
#include "server/coupling/CouplingRoutes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/Credentials.hpp"
#include "core/control/PlaybackController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/coupling/KelvaneCoupling.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/coupling/CouplingHub.hpp"
#include "server/coupling/PlaybackStore.hpp"
#include "server/coupling/PresenterNotice.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/History.hpp"
#include "server/history/HistoryRecords.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace K = KelvaneCoupling;

namespace {

// 2097152 + 65536 = 2162688 bytes. The check needs the complete body, so it is held in memory
// before a route can run; the smaller limits of the routes apply after that.
constexpr std::size_t couplingSignedLimit = 2162688;
constexpr std::string_view couplingIntern = "X-Kelvane-Intern";
// Limits in bytes of the single routes: 16384 is 16 KiB, 4096 is 4 KiB, 8192 is 8 KiB. They also
// hold for a signed body the middleware has already accepted.
constexpr std::size_t couplingAppsBody = 16384;
constexpr std::size_t couplingPasswordBody = 4096;
constexpr std::size_t couplingPresenterBody = 16384;
constexpr std::size_t couplingCurrentBody = 8192;
constexpr std::string_view couplingWithoutPassword =
    "Kein Kopplungs-Passwort eingetragen – ohne Passwort wird keine App geprüft";

// The body the middleware read, handed to the route a second time.
class CouplingReadBody final : public BodySource {
public:
    explicit CouplingReadBody(std::string bytes) : bytes_(std::move(bytes)) {}
    asio::awaitable<std::string> read(std::size_t limit) override
    {
        // The limit is that of the route asking now, not the middleware's: a signed body of 20000
        // bytes passes the middleware, yet a route that reads at most 16384 refuses it with 413.
        if (bytes_.size() > limit) throw HTTPError(413);
        co_return bytes_;
    }

private:
    std::string bytes_;
};

std::string_view couplingRecordText(K::Error f)
{
    if (f == K::Error::expired) return "Uhrzeit der Computer weicht ab (mehr als 1 Minute).";
    return "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.";
}

std::optional<std::string> couplingHeader(const Request& request, std::string_view name)
{
    if (auto v = request.header(name)) return std::string(*v);
    return std::nullopt;
}

// The waiting half of the middleware. `weak`, `clock` and `next` are taken by value because the
// coroutine can start after the calling lambda has returned; `request` and `context` are
// references and must outlive the whole chain.
asio::awaitable<Response> couplingVerify(std::weak_ptr<CouplingHub> weak, ClockPtr clock, Request& request,
                                         LiveRequestContext& context, Handler next)
{
    const bool isSigned = request.header(K::Header::signature).has_value();
    // The mark is the hub's alone: whatever a client sent under that name goes.
    std::erase_if(request.headers, [](const HTTPHeader& h) { return equalsIgnoringCase(h.name, couplingIntern); });
    // Holds the hub for the rest of the request. The middleware only tested expired(), so the hub
    // may have gone since; the request then goes on like an unsigned one, with the mark already
    // removed.
    auto hub = weak.lock();
    if (!isSigned || !hub) co_return co_await next(request, context);

    // Without the hub's secret a verified request could not be told from a forged mark.
    if (hub->internalSecret().empty())
        throw HTTPError(503, std::string("Kopplung nicht verfügbar: keine Zufallszahlen vom System"));
    std::string body = co_await request.collectBody(couplingSignedLimit);
    const auto key = co_await hub->coupling()->laden();
    // Taken after the waits for the body and the key, so the check and the entries in the app list
    // use the moment of verification, not that of arrival.
    const double now = clock->now();
    const std::string path = request.target.empty() ? std::string("/") : request.target;
    K::Checker::HeadLookup lookup = [&request](std::string_view name) { return couplingHeader(request, name); };
    const auto result = hub->coupling()->checker().check(key, toString(request.method), path, body, lookup, now);
    const auto peer = couplingPeer(context);
    if (const auto* error = std::get_if<K::Error>(&result)) {
        // A failed check yields no K::Sender, so app and device come from the raw headers. The
        // list is told only of `expired` and `wrong`, and only when an app is named; in the other
        // cases the 401 is the sole effect.
        const auto app = couplingHeader(request, K::Header::app);
        if ((*error == K::Error::expired || *error == K::Error::wrong) && app)
            hub->apps()->refused(*app, couplingHeader(request, K::Header::device), peer,
                                 std::string(couplingRecordText(*error)), now);
        throw HTTPError(401, std::string(K::text(*error)));
    }
    const auto& sender = std::get<K::Sender>(result);
    // Must stay below both the erase and the check: added before the erase it would be removed
    // again, added before the check it would vouch for a request that may still fail.
    request.headers.push_back({std::string(couplingIntern), hub->internalSecret()});
    hub->apps()->requestSeen(sender.app, sender.device, peer, now);
    // Lives in this coroutine's frame, and `request.body` points at it. Awaiting `next` keeps the
    // frame alive while the route reads, which is why the awaitable is not simply handed back as
    // on the unsigned path.
    CouplingReadBody again(std::move(body));
    request.body = &again;
    co_return co_await next(request, context);
}

JSON couplingBodyObject(const std::string& body) { return APIFormat::parseObject(body); }

// The web API's answer: compact, keys sorted, no-store.
Response couplingJSON(const JSON& value)
{
    std::string out;
    APIFormat::appendJSON(value, out);
    return Response::json(std::move(out));
}

asio::awaitable<void> couplingNoteAwait(const RouteContext& self, LogLevel level, std::string text)
{
    auto log = self.controller<SessionLogController>();
    if (log) co_await log->noteLine(level, std::move(text));
}

// The empty() test keeps a hub that got no randomness from matching a mark that is empty as well.
bool couplingIsIntern(const Request& request, const CouplingHub& hub)
{
    auto mark = request.header(couplingIntern);
    return mark && !hub.internalSecret().empty() && credentials::equalSecrets(*mark, hub.internalSecret());
}

// Has two shapes. A verified request that sent a nonce gets the device name and a proof computed
// from the key and that nonce; otherwise the answer says "gekoppelt": false and whether a password
// is set. A verified request without a nonce header gets the second shape too.
JSON couplingAnswer(const Request& request, CouplingHub& hub, const std::optional<K::Key>& key)
{
    JSON out{{"app", "translation"},
             {"verfahren", std::string(K::version)},
             {"version", std::string(CouplingHub::appVersion)}};
    const auto nonce = request.header(K::Header::nonce);
    if (couplingIsIntern(request, hub) && nonce && key) {
        out["gekoppelt"] = true;
        out["name"] = hub.geraetename();
        out["beweis"] = K::proof(*key, *nonce, "translation");
    } else {
        out["gekoppelt"] = false;
        out["passwortGesetzt"] = key.has_value();
    }
    return out;
}

// Reads the object back from the presenter store, so it has to follow set(); called earlier it
// would broadcast the previous state.
asio::awaitable<void> couplingDistribute(const RouteContext& self, std::string art)
{
    JSON view = self.presenter().object(art, self.config().clock->now());
    self.broadcaster().broadcast(ServerEvent::Line{APIFormat::message(art, std::move(view))});
    co_return;
}

// Three outcomes for an accepted message. A repeat without an essential difference is stored and
// answered, nothing more; a changed one is broadcast as well; one that also flips `active`, or is
// the first of its kind, adds a log line. Storing the repeat matters because the entry then
// carries the new time.
asio::awaitable<Response> couplingPresenterPut(const RouteContext& self, Request& request, std::string art)
{
    const std::string body = co_await request.collectBody(couplingPresenterBody);
    auto parsed = APIFormat::parse(body);
    if (!parsed || !parsed->is_object()) throw HTTPError(400, std::string("Body muss ein JSON-Objekt sein"));
    const double now = self.config().clock->now();
    PresenterNotice::Normalized updated;
    try {
        updated = PresenterNotice::normalise(art, *parsed, now);
    } catch (const PresenterNotice::Error& e) {
        throw HTTPError(400, std::string(e.what()));
    }
    const auto sender = couplingSender(request, self.hub().internalSecret());
    if (sender) updated.object["absender"] = *sender;
    // Has to be read before set() replaces the entry, or the comparison below would hold the new
    // object against itself.
    const auto before = self.presenter().entry(art);
    self.presenter().set({updated.object, now, updated.active}, art);
    const JSON answer{{"ok", true}, {art, self.presenter().object(art, now)}};
    if (before && !PresenterNotice::essentialDifferent(before->object, updated.object)) co_return couplingJSON(answer);
    co_await couplingDistribute(self, art);
    // While a kind stays active, a changed text is broadcast without a log line; switching it off
    // then logs one ending in "aus". A first message is logged even if it arrives inactive.
    if (!before || before->active != updated.active) {
        std::string line = "Presenter: " + art + " " + (updated.active ? "an" : "aus");
        if (sender) line += " (" + *sender + ")";
        co_await couplingNoteAwait(self, LogLevel::info, std::move(line));
    }
    co_return couplingJSON(answer);
}

asio::awaitable<Response> couplingPlaybackPut(const RouteContext& self, Request& request)
{
    const std::string body = co_await request.collectBody(PlaybackStatus::maxBody);
    const double now = self.config().clock->now();
    std::optional<PlaybackStatus::ReadResult> wasRead;
    try {
        wasRead = PlaybackStatus::parse(body, now);
    } catch (const PlaybackStatus::Error& e) {
        throw HTTPError(400, std::string(e.what()));
    }
    auto warnings = std::move(wasRead->warnings);
    // A falling revision warns but does not block: with 12 stored and 9 sent, the 9 is taken over
    // and the warning names both. Equal numbers give no warning, nor does a revision missing on
    // either side. The old entry has to be read before set() below.
    if (const auto alt = self.playback().entry();
        alt && alt->state.revision && wasRead->status.revision && *wasRead->status.revision < *alt->state.revision)
        warnings.push_back("revision " + std::to_string(*wasRead->status.revision) + " ist kleiner als die vorige (" +
                           std::to_string(*alt->state.revision) + ") – trotzdem übernommen");
    const auto from = couplingSender(request, self.hub().internalSecret());
    // Copied before the original is moved into the store; the controller and the summary further
    // down work on this copy.
    PlaybackStatus state = wasRead->status;
    self.playback().set({std::move(wasRead->status), warnings, from});
    // Built from the store after set(), so listeners get the same JSON that a GET of
    // /api/v1/playback returns.
    self.broadcaster().broadcast(ServerEvent::Line{APIFormat::message("playback", self.playback().json())});
    if (auto playback = self.controller<PlaybackController>()) co_await playback->playbackChanged(state);
    const JSON summary = state.summaryJSON();
    std::string line = "Playback übernommen: " + std::to_string(summary.value("setlists", 0)) + " Setlists, " +
                       std::to_string(summary.value("lieder", 0)) + " Lieder, " + std::to_string(warnings.size()) +
                       " Warnungen";
    if (from) line += " (von " + *from + ")";
    co_await couplingNoteAwait(self, LogLevel::info, std::move(line));
    co_return couplingJSON(JSON{{"ok", true}, {"warnungen", warnings}, {"zusammenfassung", summary}});
}

asio::awaitable<Response> couplingCurrentPut(const RouteContext& self, Request& request)
{
    const std::string body = co_await request.collectBody(couplingCurrentBody);
    auto parsed = APIFormat::parse(body);
    if (!parsed || !parsed->is_object()) throw HTTPError(400, std::string("Body muss ein JSON-Objekt sein"));
    auto current = PlaybackStatus::parseCurrent(*parsed);
    auto updated = self.playback().currentSet(current);
    // No result means there was no stored state to update. The sender has to PUT the whole state
    // and then repeat this call; nothing has been broadcast at this point.
    if (!updated) throw HTTPError(400, std::string("erst den ganzen Stand schicken (PUT /api/v1/playback)"));
    JSON object = JSON(current);
    self.broadcaster().broadcast(ServerEvent::Line{APIFormat::message("playback_aktuell", object)});
    if (auto playback = self.controller<PlaybackController>()) co_await playback->playbackChanged(updated->state);
    co_return couplingJSON(JSON{{"ok", true}, {"aktuell", object}});
}

// A sibling app may never set or remove this program's password, whatever its role.
asio::awaitable<bool> couplingFromApp(const RouteContext& self, const Request& request)
{
    const bool intern = co_await self.isInternalRequest(request);
    co_return intern;
}

} // namespace

std::optional<std::string> couplingPeer(const LiveRequestContext& context)
{
    if (!context.remoteAddress) return std::nullopt;
    auto ip = context.remoteAddress->ip;
    // is_v6() comes first because to_v6() throws on an IPv4 address, and the v4_mapped conversion
    // throws on an IPv6 address that is not mapped. Without the conversion one device could appear
    // in the app list under two spellings.
    if (ip.is_v6() && ip.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6()).to_string();
    return ip.to_string();
}

// App "playback" with device "Pult" gives "playback · Pult", without a device header just
// "playback"; "?" stands in for a missing app. The two headers are used only once the mark has
// matched the secret.
std::optional<std::string> couplingSender(const Request& request, const std::string& internalSecret)
{
    auto mark = request.header(couplingIntern);
    if (!mark || internalSecret.empty() || !credentials::equalSecrets(*mark, internalSecret)) return std::nullopt;
    std::string out = couplingHeader(request, K::Header::app).value_or("?");
    if (auto device = couplingHeader(request, K::Header::device)) out += " · " + *device;
    // Counts graphemes, not bytes, so a character of several bytes at the cut stays whole; the
    // result can be longer than 100 bytes.
    return std::string(text::prefixGraphemes(out, 100));
}

Middleware couplingMiddleware(std::weak_ptr<CouplingHub> hub, ClockPtr clock)
{
    return
        [hub, clock](Request& request, LiveRequestContext& context, const Handler& next) -> asio::awaitable<Response> {
            // Nearly every request is unsigned: it goes on without a coroutine of this step.
            if (!request.header(K::Header::signature) || hub.expired()) {
                // Needed on this path too: it lets the routes rely on the header coming from
                // couplingVerify, whichever way a request took.
                std::erase_if(request.headers,
                              [](const HTTPHeader& h) { return equalsIgnoringCase(h.name, couplingIntern); });
                return next(request, context);
            }
            return couplingVerify(hub, clock, request, context, next);
        };
}

// Three routes are registered without a role. The check path shapes its answer by the mark; PUT
// and DELETE of the password first ask whether a sibling app is calling and then call requireRole
// themselves, which fixes the order of the two refusals.
void addCouplingRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/v1/kopplung", routes.guarded([](const RouteContext& self, Request& request,
                                                     LiveRequestContext&) -> asio::awaitable<Response> {
        auto& hub = self.hub();
        const auto key = co_await hub.coupling()->laden();
        co_return couplingJSON(couplingAnswer(request, hub, key));
    }));
    router.get("/api/v1/apps",
               routes.guarded(Role::read,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const JSON state = co_await self.hub().stateJSON();
                                  co_return couplingJSON(state);
                              }));
    router.put(
        "/api/v1/apps",
        routes.guarded(
            Role::admin,
            [](const RouteContext& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                const std::string body = co_await request.collectBody(couplingAppsBody);
                const JSON object = couplingBodyObject(body);
                auto hub = self.hub().shared_from_this();
                // Passed as a function because recorded() decides when the change runs. It holds
                // its own reference to the hub and its own copy of the object instead of pointing
                // at the handler's locals.
                std::function<asio::awaitable<void>()> change = [hub, object]() -> asio::awaitable<void> {
                    hub->settingsSet(object);
                    co_return;
                };
                std::optional<HTTPError> failure;
                try {
                    std::string area = "apps";
                    const std::optional<HistorySource> source = HistoryContext::source(context);
                    co_await self.history().recorded<void>(std::move(area), std::nullopt, source, std::move(change));
                } catch (const APIError& e) {
                    // An APIError, the refusal of an element, becomes a 400; other exceptions
                    // leave the handler unchanged. Either way the log line below is not reached.
                    failure.emplace(400, e.message());
                }
                if (failure) throw *failure;
                co_await couplingNoteAwait(self, LogLevel::info, "Verbundene Apps: Einstellungen geändert");
                const JSON state = co_await hub->stateJSON();
                co_return couplingJSON(state);
            }));
    router.get("/api/v1/playback",
               routes.guarded(Role::read,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return couplingJSON(self.playback().json());
                              }));
    router.put("/api/v1/playback", routes.guarded(Role::technician,
                                                  [](const RouteContext& self, Request& request,
                                                     LiveRequestContext&) -> asio::awaitable<Response> {
                                                      co_return co_await couplingPlaybackPut(self, request);
                                                  }));
    router.put("/api/v1/playback/aktuell", routes.guarded(Role::technician,
                                                          [](const RouteContext& self, Request& request,
                                                             LiveRequestContext&) -> asio::awaitable<Response> {
                                                              co_return co_await couplingCurrentPut(self, request);
                                                          }));

    router.get("/api/v1/presenter",
               routes.guarded(Role::read,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return couplingJSON(self.presenter().all(self.config().clock->now()));
                              }));
    for (auto art : PresenterNotice::kinds) {
        // Each kind gets its own pair of paths, so a kind missing from the list has no route here.
        // The handlers capture this string by value because they are called long after the loop
        // has ended.
        const std::string kind(art);
        router.get("/api/v1/presenter/" + kind,
                   routes.guarded(
                       Role::read,
                       [kind](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           co_return couplingJSON(self.presenter().object(kind, self.config().clock->now()));
                       }));
        router.put("/api/v1/presenter/" + kind,
                   routes.guarded(Role::technician,
                                  [kind](const RouteContext& self, Request& request,
                                         LiveRequestContext&) -> asio::awaitable<Response> {
                                      co_return co_await couplingPresenterPut(self, request, kind);
                                  }));
    }

    router.put("/api/kopplung/passwort", routes.guarded([](const RouteContext& self, Request& request,
                                                           LiveRequestContext& context) -> asio::awaitable<Response> {
        // Asked before the role, so a sibling app gets 403 even where its role would be enough.
        // The body is read only after both tests have passed.
        const bool fromApp = co_await couplingFromApp(self, request);
        if (fromApp) throw HTTPError(403, std::string("Passwort nur über die Admin-Seite"));
        co_await self.requireRole(Role::admin, request, context);
        const std::string body = co_await request.collectBody(couplingPasswordBody);
        const JSON object = couplingBodyObject(body);
        const JSON* password = json::member(object, "passwort");
        if (!password || !password->is_string()) throw HTTPError(400, std::string("passwort fehlt"));
        auto hub = self.hub().shared_from_this();
        const std::string text = password->get<std::string>();
        std::optional<HTTPError> failure;
        try {
            co_await hub->coupling()->setAside(text);
        } catch (const Coupling::SetError& e) {
            failure.emplace(400, std::string(e.what()));
        }
        if (failure) throw *failure;
        // Judged on the trimmed text: a password of two spaces is logged as deleted, not as
        // changed.
        const bool deleted = text::trim(text).empty();
        co_await couplingNoteAwait(self, LogLevel::info,
                                   deleted ? "Kopplungs-Passwort gelöscht" : "Kopplungs-Passwort geändert");
        // The siblings are checked with the new key while the answer goes out.
        asio::co_spawn(self.executor(), hub->checkApps(), [hub](std::exception_ptr) {});
        // The check started above may still be running, so this answer can show the apps as they
        // were under the old key. The completion handler holds the hub until that check ends and
        // drops any exception from it.
        const JSON state = co_await hub->stateJSON();
        co_return couplingJSON(state);
    }));
    router.del("/api/kopplung/passwort", routes.guarded([](const RouteContext& self, Request& request,
                                                           LiveRequestContext& context) -> asio::awaitable<Response> {
        const bool fromApp = co_await couplingFromApp(self, request);
        if (fromApp) throw HTTPError(403, std::string("Passwort nur über die Admin-Seite"));
        co_await self.requireRole(Role::admin, request, context);
        auto hub = self.hub().shared_from_this();
        // C++ allows no co_await inside a catch block, so the text is carried out here and logged
        // afterwards.
        std::optional<std::string> failure;
        try {
            co_await hub->coupling()->setAside(std::nullopt);
        } catch (const Coupling::SetError& e) {
            failure = e.what();
        }
        // A keychain that refused the deletion is reported, never passed off as success.
        if (failure) {
            co_await couplingNoteAwait(self, LogLevel::warning, "Kopplungs-Passwort nicht gelöscht: " + *failure);
            throw HTTPError(400, *failure);
        }
        // Reached only after a successful deletion. No check of the siblings is started, since
        // without a password none could be checked.
        co_await couplingNoteAwait(self, LogLevel::info, "Kopplungs-Passwort gelöscht");
        const JSON state = co_await hub->stateJSON();
        co_return couplingJSON(state);
    }));
    router.post(
        "/api/kopplung/pruefen",
        routes.guarded(Role::technician,
                       [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           auto hub = self.hub().shared_from_this();
                           // Without the shared password no sibling can be checked:
                           // saying so beats an answer that looks like a finished
                           // check.
                           const auto key = co_await hub->coupling()->laden();
                           if (!key) throw HTTPError(409, std::string(couplingWithoutPassword));
                           // Awaited, unlike the check after a password change, so the state read
                           // next is that after the check has returned.
                           co_await hub->nowCheck();
                           const JSON state = co_await hub->stateJSON();
                           co_return couplingJSON(state);
                       }));
}

} // namespace kelvane
