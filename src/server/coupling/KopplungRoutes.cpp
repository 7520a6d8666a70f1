/*
 * Puts the `Zentrale` on the web server: a middleware that authenticates signed requests, and the
 * routes for apps, password, presenter and playback. A signed request is read whole, checked
 * against the stored key and passed on with a replayable body and the internal secret in a header.
 * The handlers later compare that header with the secret to learn who sent the request, so the
 * middleware has to sit in front of them. State changes are stored before they are broadcast, and
 * the log line, where there is one, comes last.
 */
#include "server/coupling/KopplungRoutes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/Credentials.hpp"
#include "core/control/LiveSessionController.hpp"
#include "core/coupling/KelvaneKopplung.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/ServerJSON.hpp"
#include "server/api/APIFormat.hpp"
#include "server/coupling/PlaybackSpeicher.hpp"
#include "server/coupling/PresenterMeldung.hpp"
#include "server/coupling/Zentrale.hpp"
#include "server/history/Verlauf.hpp"
#include "server/history/VerlaufRecords.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace K = KelvaneKopplung;

namespace {

// 2 MiB and 64 KiB on top: 2097152 + 65536 = 2162688 bytes, the most that is buffered for one
// signed request.
constexpr std::size_t kopplungSignedLimit = 2162688;
// Removal, marking and comparison all go through this one constant; with differing names a value
// sent by a client could stay in the request and reach the comparison.
constexpr std::string_view kopplungIntern = "X-Kelvane-Intern";
constexpr std::size_t kopplungAppsBody = 16384;
constexpr std::size_t kopplungPasswortBody = 4096;
constexpr std::size_t kopplungPresenterBody = 16384;
constexpr std::size_t kopplungAktuellBody = 8192;
constexpr std::string_view kopplungOhnePasswort =
    "Kein Kopplungs-Passwort eingetragen – ohne Passwort wird keine App geprüft";

// The body the middleware read, handed to the route a second time.
class KopplungGelesenerBody final : public BodySource {
public:
    explicit KopplungGelesenerBody(std::string bytes) : bytes_(std::move(bytes)) {}
    asio::awaitable<std::string> read(std::size_t limit) override
    {
        // Enforces the reader's limit afresh. The middleware may have accepted up to 2162688
        // bytes, but a route that asks for 4096 still refuses a body of 5000 with 413.
        if (bytes_.size() > limit) throw HTTPError(413);
        // Hands out a copy, since a member is not moved from on return; a further read gives the
        // same bytes.
        co_return bytes_;
    }

private:
    std::string bytes_;
};

// Text for the app list, while the refused client gets K::text instead. The caller passes in only
// `abgelaufen` and `falsch`, so the second sentence is the one for `falsch`.
std::string_view kopplungRecordText(K::Fehler f)
{
    if (f == K::Fehler::abgelaufen) return "Uhrzeit der Computer weicht ab (mehr als 1 Minute).";
    return "Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.";
}

std::optional<std::string> kopplungHeader(const Request& request, std::string_view name)
{
    if (auto v = request.header(name)) return std::string(*v);
    return std::nullopt;
}

// Runs strip, check, mark and replay in this order. What it needs beyond the caller's lifetime
// (`weak`, `clock`, `next`) arrives by value; `request` and `context` stay references that must
// remain valid until `next` has finished.
asio::awaitable<Response> kopplungVerify(std::weak_ptr<Zentrale> weak, ClockPtr clock, Request& request,
                                         LiveRequestContext& context, Handler next)
{
    const bool signiert = request.header(K::Kopf::signatur).has_value();
    // The mark is the hub's alone: whatever a client sent under that name goes.
    std::erase_if(request.headers, [](const HTTPHeader& h) { return equalsIgnoringCase(h.name, kopplungIntern); });
    // The weak pointer is locked once and held to the end, so the hub cannot go away during the
    // waits below. If it has gone since the middleware looked, the request continues unverified
    // and without a mark.
    auto zentrale = weak.lock();
    if (!signiert || !zentrale) co_return co_await next(request, context);

    // Without the hub's secret a verified request could not be told from a forged mark.
    if (zentrale->internGeheimnis().empty())
        throw HTTPError(503, std::string("Kopplung nicht verfügbar: keine Zufallszahlen vom System"));
    std::string body = co_await request.collectBody(kopplungSignedLimit);
    const auto key = co_await zentrale->kopplung()->laden();
    const double now = clock->now();
    // An empty target is checked as "/", so the check gets a path in either case. The target is
    // otherwise used exactly as received, because any rewriting would change what the signature is
    // compared with.
    const std::string pfad = request.target.empty() ? std::string("/") : request.target;
    // Refers to the request instead of copying its headers; it serves the check just below, which
    // ends before the header list is changed.
    K::Pruefer::KopfLookup lookup = [&request](std::string_view name) { return kopplungHeader(request, name); };
    const auto result = zentrale->kopplung()->pruefer().pruefen(key, toString(request.method), pfad, body, lookup, now);
    const auto peer = kopplungPeer(context);
    if (const auto* fehler = std::get_if<K::Fehler>(&result)) {
        // On failure there is no verified sender to take the names from, hence the headers. An
        // expired or wrong signature with an app name leaves a note in the list; other errors, or
        // a missing app name, end in the 401 without one.
        const auto app = kopplungHeader(request, K::Kopf::app);
        if ((*fehler == K::Fehler::abgelaufen || *fehler == K::Fehler::falsch) && app)
            zentrale->apps()->abgelehnt(*app, kopplungHeader(request, K::Kopf::geraet), peer,
                                        std::string(kopplungRecordText(*fehler)), now);
        throw HTTPError(401, std::string(K::text(*fehler)));
    }
    const auto& sender = std::get<K::Absender>(result);
    // The old marks are gone by now, so this is the only header of that name. It is added after
    // the check because later code takes its presence with the right value as proof of
    // verification.
    request.headers.push_back({std::string(kopplungIntern), zentrale->internGeheimnis()});
    zentrale->apps()->anfrageGesehen(sender.app, sender.geraet, peer, now);
    // Must outlive the route's reading, since `request.body` is a plain pointer to it. It stays in
    // the coroutine frame, which the co_await on `next` keeps alive.
    KopplungGelesenerBody again(std::move(body));
    request.body = &again;
    co_return co_await next(request, context);
}

JSON kopplungBodyObject(const std::string& body) { return APIFormat::parseObject(body); }

// The web API's answer: compact, keys sorted, no-store.
Response kopplungJSON(const JSON& value)
{
    std::string out;
    APIFormat::appendJSON(value, out);
    return Response::json(std::move(out));
}

// Without a controller the line is dropped and the request still gets its answer.
asio::awaitable<void> kopplungNoteAwait(const RouteContext& self, LogLevel level, std::string text)
{
    auto controller = self.controller();
    if (controller) co_await controller->noteLine(level, std::move(text));
}

bool kopplungIstIntern(const Request& request, const Zentrale& zentrale)
{
    auto mark = request.header(kopplungIntern);
    return mark && !zentrale.internGeheimnis().empty() && credentials::equalSecrets(*mark, zentrale.internGeheimnis());
}

// The long answer needs three things at once: a matching mark, a nonce header and a stored key.
// The proof is computed from that key and that nonce, so it fits this one question. If one of the
// three is missing, the caller learns just that it is not coupled and whether a password exists.
JSON kopplungAntwort(const Request& request, Zentrale& zentrale, const std::optional<K::Schluessel>& key)
{
    JSON out{
        {"app", "translation"}, {"verfahren", std::string(K::version)}, {"version", std::string(Zentrale::appVersion)}};
    const auto nonce = request.header(K::Kopf::nonce);
    if (kopplungIstIntern(request, zentrale) && nonce && key) {
        out["gekoppelt"] = true;
        out["name"] = zentrale.geraetename();
        out["beweis"] = K::beweis(*key, *nonce, "translation");
    } else {
        out["gekoppelt"] = false;
        out["passwortGesetzt"] = key.has_value();
    }
    return out;
}

asio::awaitable<void> kopplungVerteilen(const RouteContext& self, std::string art)
{
    JSON view = self.presenter().objekt(art, self.config().clock->now());
    self.broadcaster().broadcast(ServerEvent::Zeile{APIFormat::message(art, std::move(view))});
    co_return;
}

// A body that is no JSON object, or that normalisieren() refuses, ends in 400 with the stored
// entry untouched. An accepted one is stored in every case, but broadcast only if it differs in
// essence, which keeps a sender that repeats itself from flooding the listeners.
asio::awaitable<Response> kopplungPresenterPut(const RouteContext& self, Request& request, std::string art)
{
    const std::string body = co_await request.collectBody(kopplungPresenterBody);
    auto parsed = APIFormat::parse(body);
    if (!parsed || !parsed->is_object()) throw HTTPError(400, std::string("Body muss ein JSON-Objekt sein"));
    const double now = self.config().clock->now();
    PresenterMeldung::Normalisiert neu;
    try {
        neu = PresenterMeldung::normalisieren(art, *parsed, now);
    } catch (const PresenterMeldung::Fehler& e) {
        throw HTTPError(400, std::string(e.what()));
    }
    const auto absender = kopplungsAbsender(request, self.zentrale().internGeheimnis());
    // Written after normalising, so a verified sender replaces whatever stood under this key.
    if (absender) neu.objekt["absender"] = *absender;
    // The previous entry decides on broadcast and log line, so it has to be fetched before
    // setzen() overwrites it.
    const auto vorher = self.presenter().eintrag(art);
    self.presenter().setzen({neu.objekt, now, neu.aktiv}, art);
    const JSON answer{{"ok", true}, {art, self.presenter().objekt(art, now)}};
    if (vorher && !PresenterMeldung::wesentlichAnders(vorher->objekt, neu.objekt)) co_return kopplungJSON(answer);
    co_await kopplungVerteilen(self, art);
    // Logs the switch, not the content: off to on gives a line ending in "an", a new text while on
    // gives none. With no earlier entry the first message is logged in either state.
    if (!vorher || vorher->aktiv != neu.aktiv) {
        std::string line = "Presenter: " + art + " " + (neu.aktiv ? "an" : "aus");
        if (absender) line += " (" + *absender + ")";
        co_await kopplungNoteAwait(self, LogLevel::info, std::move(line));
    }
    co_return kopplungJSON(answer);
}

// Takes over a complete playback state. Unreadable input ends in 400 before the store is touched;
// lesser doubts become warnings, which are stored, counted in the log line and returned to the
// sender.
asio::awaitable<Response> kopplungPlaybackPut(const RouteContext& self, Request& request)
{
    const std::string body = co_await request.collectBody(PlaybackStand::maxBody);
    const double now = self.config().clock->now();
    std::optional<PlaybackStand::Gelesen> gelesen;
    try {
        gelesen = PlaybackStand::parse(body, now);
    } catch (const PlaybackStand::Fehler& e) {
        throw HTTPError(400, std::string(e.what()));
    }
    auto warnungen = std::move(gelesen->warnungen);
    // Compares only when both sides carry a revision. Stored 7 and sent 5 gives a warning and is
    // still taken over; 7 and 7 gives none. This has to happen before setzen(), after which the
    // old number is gone.
    if (const auto alt = self.playback().eintrag();
        alt && alt->stand.revision && gelesen->stand.revision && *gelesen->stand.revision < *alt->stand.revision)
        warnungen.push_back("revision " + std::to_string(*gelesen->stand.revision) + " ist kleiner als die vorige (" +
                            std::to_string(*alt->stand.revision) + ") – trotzdem übernommen");
    const auto von = kopplungsAbsender(request, self.zentrale().internGeheimnis());
    // The next line moves the original into the store, so the controller and the summary need this
    // copy.
    PlaybackStand stand = gelesen->stand;
    self.playback().setzen({std::move(gelesen->stand), warnungen, von});
    self.broadcaster().broadcast(ServerEvent::Zeile{APIFormat::message("playback", self.playback().json())});
    if (auto controller = self.controller()) co_await controller->playbackGeaendert(stand);
    const JSON summary = stand.zusammenfassung();
    // The 0 stands in for a count the summary lacks, so the line can be built in that case too.
    std::string line = "Playback übernommen: " + std::to_string(summary.value("setlists", 0)) + " Setlists, " +
                       std::to_string(summary.value("lieder", 0)) + " Lieder, " + std::to_string(warnungen.size()) +
                       " Warnungen";
    if (von) line += " (von " + *von + ")";
    co_await kopplungNoteAwait(self, LogLevel::info, std::move(line));
    co_return kopplungJSON(JSON{{"ok", true}, {"warnungen", warnungen}, {"zusammenfassung", summary}});
}

// Updates just the `aktuell` part of a stored state. Listeners get that small object under a
// message name of its own, while the controller gets the whole updated state; no log line is
// written.
asio::awaitable<Response> kopplungAktuellPut(const RouteContext& self, Request& request)
{
    const std::string body = co_await request.collectBody(kopplungAktuellBody);
    auto parsed = APIFormat::parse(body);
    if (!parsed || !parsed->is_object()) throw HTTPError(400, std::string("Body muss ein JSON-Objekt sein"));
    auto aktuell = PlaybackStand::parseAktuell(*parsed);
    auto updated = self.playback().aktuellSetzen(aktuell);
    // Without an earlier full PUT there is nothing to update, and the answer names the call that
    // has to come first.
    if (!updated) throw HTTPError(400, std::string("erst den ganzen Stand schicken (PUT /api/v1/playback)"));
    JSON objekt = JSON(aktuell);
    self.broadcaster().broadcast(ServerEvent::Zeile{APIFormat::message("playback_aktuell", objekt)});
    if (auto controller = self.controller()) co_await controller->playbackGeaendert(updated->stand);
    co_return kopplungJSON(JSON{{"ok", true}, {"aktuell", objekt}});
}

// A sibling app may never set or remove this program's password, whatever its role.
asio::awaitable<bool> kopplungVonApp(const RouteContext& self, const Request& request)
{
    const bool intern = co_await self.isInternalRequest(request);
    co_return intern;
}

} // namespace

std::optional<std::string> kopplungPeer(const LiveRequestContext& context)
{
    if (!context.remoteAddress) return std::nullopt;
    auto ip = context.remoteAddress->ip;
    // The order of the tests matters, as to_v6() throws for an IPv4 address. Unmapping gives one
    // device the same text whether it was reached through an IPv4 or a dual-stack IPv6 socket.
    if (ip.is_v6() && ip.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6()).to_string();
    return ip.to_string();
}

// Checks the mark again on its own, so a handler can call it for any request and gets none for an
// unverified one. With device "Pult" but no app header the result is "? · Pult".
std::optional<std::string> kopplungsAbsender(const Request& request, const std::string& internGeheimnis)
{
    auto mark = request.header(kopplungIntern);
    if (!mark || internGeheimnis.empty() || !credentials::equalSecrets(*mark, internGeheimnis)) return std::nullopt;
    std::string out = kopplungHeader(request, K::Kopf::app).value_or("?");
    if (auto geraet = kopplungHeader(request, K::Kopf::geraet)) out += " · " + *geraet;
    return std::string(text::prefixGraphemes(out, 100));
}

// The returned lambda is no coroutine itself: it picks a path and passes on that path's awaitable.
// Captures are copied into kopplungVerify's parameters, so the coroutine does not depend on the
// lambda. It keeps the hub weakly and thus does not prolong its life.
Middleware kopplungMiddleware(std::weak_ptr<Zentrale> zentrale, ClockPtr clock)
{
    return [zentrale, clock](Request& request, LiveRequestContext& context,
                             const Handler& next) -> asio::awaitable<Response> {
        // Nearly every request is unsigned: it goes on without a coroutine of this step.
        if (!request.header(K::Kopf::signatur) || zentrale.expired()) {
            // Done here as well because this path skips kopplungVerify, which otherwise removes
            // the header.
            std::erase_if(request.headers,
                          [](const HTTPHeader& h) { return equalsIgnoringCase(h.name, kopplungIntern); });
            return next(request, context);
        }
        return kopplungVerify(zentrale, clock, request, context, next);
    };
}

void addKopplungRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/v1/kopplung", routes.guarded([](const RouteContext& self, Request& request,
                                                     LiveRequestContext&) -> asio::awaitable<Response> {
        auto& zentrale = self.zentrale();
        const auto key = co_await zentrale.kopplung()->laden();
        co_return kopplungJSON(kopplungAntwort(request, zentrale, key));
    }));
    router.get("/api/v1/apps",
               routes.guarded(Role::read,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const JSON stand = co_await self.zentrale().standJSON();
                                  co_return kopplungJSON(stand);
                              }));
    router.put(
        "/api/v1/apps",
        routes.guarded(
            Role::admin,
            [](const RouteContext& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                const std::string body = co_await request.collectBody(kopplungAppsBody);
                const JSON object = kopplungBodyObject(body);
                // A strong reference for the waits below; shared_from_this() requires that the hub
                // is owned by a shared_ptr.
                auto zentrale = self.zentrale().shared_from_this();
                std::function<asio::awaitable<void>()> change = [zentrale, object]() -> asio::awaitable<void> {
                    zentrale->einstellungenSetzen(object);
                    co_return;
                };
                std::optional<HTTPError> failure;
                try {
                    std::string area = "apps";
                    const std::optional<VerlaufQuelle> source = VerlaufKontext::quelle(context);
                    co_await self.verlauf().mit<void>(std::move(area), std::nullopt, source, std::move(change));
                } catch (const APIError& e) {
                    // Turns a refused setting into a 400 carrying its text. It is thrown after the
                    // try block, so neither the log line nor the new state follows a refusal.
                    failure.emplace(400, e.message());
                }
                if (failure) throw *failure;
                co_await kopplungNoteAwait(self, LogLevel::info, "Verbundene Apps: Einstellungen geändert");
                const JSON stand = co_await zentrale->standJSON();
                co_return kopplungJSON(stand);
            }));
    router.get("/api/v1/playback",
               routes.guarded(Role::read,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return kopplungJSON(self.playback().json());
                              }));
    router.put("/api/v1/playback", routes.guarded(Role::technik,
                                                  [](const RouteContext& self, Request& request,
                                                     LiveRequestContext&) -> asio::awaitable<Response> {
                                                      co_return co_await kopplungPlaybackPut(self, request);
                                                  }));
    router.put("/api/v1/playback/aktuell", routes.guarded(Role::technik,
                                                          [](const RouteContext& self, Request& request,
                                                             LiveRequestContext&) -> asio::awaitable<Response> {
                                                              co_return co_await kopplungAktuellPut(self, request);
                                                          }));

    router.get("/api/v1/presenter",
               routes.guarded(Role::read,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return kopplungJSON(self.presenter().alle(self.config().clock->now()));
                              }));
    for (auto art : PresenterMeldung::arten) {
        // An owned copy for the path and for the handlers' captures, which are used long after
        // this loop is over.
        const std::string kind(art);
        router.get("/api/v1/presenter/" + kind,
                   routes.guarded(
                       Role::read,
                       [kind](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                           co_return kopplungJSON(self.presenter().objekt(kind, self.config().clock->now()));
                       }));
        router.put("/api/v1/presenter/" + kind,
                   routes.guarded(Role::technik,
                                  [kind](const RouteContext& self, Request& request,
                                         LiveRequestContext&) -> asio::awaitable<Response> {
                                      co_return co_await kopplungPresenterPut(self, request, kind);
                                  }));
    }

    router.put("/api/kopplung/passwort", routes.guarded([](const RouteContext& self, Request& request,
                                                           LiveRequestContext& context) -> asio::awaitable<Response> {
        // Comes before requireRole so that the role cannot open this route to a sibling app; the
        // password text is read only after both tests.
        const bool vonApp = co_await kopplungVonApp(self, request);
        if (vonApp) throw HTTPError(403, std::string("Passwort nur über die Admin-Seite"));
        co_await self.requireRole(Role::admin, request, context);
        const std::string body = co_await request.collectBody(kopplungPasswortBody);
        const JSON object = kopplungBodyObject(body);
        const JSON* passwort = json::member(object, "passwort");
        if (!passwort || !passwort->is_string()) throw HTTPError(400, std::string("passwort fehlt"));
        auto zentrale = self.zentrale().shared_from_this();
        const std::string text = passwort->get<std::string>();
        std::optional<HTTPError> failure;
        try {
            co_await zentrale->kopplung()->setzenAbseits(text);
        } catch (const Kopplung::SetzFehler& e) {
            failure.emplace(400, std::string(e.what()));
        }
        if (failure) throw *failure;
        // Blanks count as no password: "   " trims to nothing and is logged as a deletion.
        const bool geloescht = text::trim(text).empty();
        co_await kopplungNoteAwait(self, LogLevel::info,
                                   geloescht ? "Kopplungs-Passwort gelöscht" : "Kopplungs-Passwort geändert");
        // The siblings are checked with the new key while the answer goes out.
        asio::co_spawn(self.executor(), zentrale->pruefen(), [zentrale](std::exception_ptr) {});
        // Does not wait for the check just started, so the answer may still show earlier results.
        // The hub is captured by the completion handler and so lives until that check is done; an
        // exception from it is ignored.
        const JSON stand = co_await zentrale->standJSON();
        co_return kopplungJSON(stand);
    }));
    router.del("/api/kopplung/passwort", routes.guarded([](const RouteContext& self, Request& request,
                                                           LiveRequestContext& context) -> asio::awaitable<Response> {
        const bool vonApp = co_await kopplungVonApp(self, request);
        if (vonApp) throw HTTPError(403, std::string("Passwort nur über die Admin-Seite"));
        co_await self.requireRole(Role::admin, request, context);
        auto zentrale = self.zentrale().shared_from_this();
        // Carries the message out of the catch block, where co_await is not allowed, so that the
        // warning can be logged before the 400 goes out.
        std::optional<std::string> failure;
        try {
            co_await zentrale->kopplung()->setzenAbseits(std::nullopt);
        } catch (const Kopplung::SetzFehler& e) {
            failure = e.what();
        }
        // A keychain that refused the deletion is reported, never passed off as success.
        if (failure) {
            co_await kopplungNoteAwait(self, LogLevel::warning, "Kopplungs-Passwort nicht gelöscht: " + *failure);
            throw HTTPError(400, *failure);
        }
        co_await kopplungNoteAwait(self, LogLevel::info, "Kopplungs-Passwort gelöscht");
        const JSON stand = co_await zentrale->standJSON();
        co_return kopplungJSON(stand);
    }));
    router.post("/api/kopplung/pruefen", routes.guarded(Role::technik,
                                                        [](const RouteContext& self, Request&,
                                                           LiveRequestContext&) -> asio::awaitable<Response> {
                                                            auto zentrale = self.zentrale().shared_from_this();
                                                            // Without the shared password no sibling can be checked:
                                                            // saying so beats an answer that looks like a finished
                                                            // check.
                                                            const auto key = co_await zentrale->kopplung()->laden();
                                                            // 409 because the request itself is in order and the
                                                            // missing password is what stands in its way; once
                                                            // one is set, the same call goes through to the
                                                            // check.
                                                            if (!key)
                                                                throw HTTPError(409, std::string(kopplungOhnePasswort));
                                                            // Waits for the check to return before the state is
                                                            // read, in contrast to the password route, which
                                                            // answers while its check may still run.
                                                            co_await zentrale->jetztPruefen();
                                                            const JSON stand = co_await zentrale->standJSON();
                                                            co_return kopplungJSON(stand);
                                                        }));
}

} // namespace kelvane
