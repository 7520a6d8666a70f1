/*
 * Serves the account and online routes as thin wrappers over the installed KontoSteuerung. Calls
 * without input share one handler builder, while the three PUT routes read a small JSON body and
 * check it themselves. In both cases the controller is looked up anew for each request, its
 * coroutine is awaited, and its string becomes the JSON response. Each route is guarded with
 * Role::technik, the reading ones included.
 */
#include "server/KontoRoutes.hpp"

#include <functional>
#include <memory>

#include "core/platform_client/KontoSteuerung.hpp"
#include "core/util/JSON.hpp"
#include "server/api/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Limit passed to collectBody by the three PUT routes, whose bodies carry a single short value.
constexpr std::size_t kontoRoutenBodyLimit = 4096;

// Never returns null: without an installed controller it throws the 404, so callers may
// dereference the result at once.
std::shared_ptr<KontoSteuerung> kontoSteuerungOder404()
{
    auto steuerung = KontoSteuerung::installiert();
    if (!steuerung) throw HTTPError(404, "Kein Konto in dieser Ausgabe");
    return steuerung;
}

using KontoAufruf = std::function<asio::awaitable<std::string>(KontoSteuerung&)>;

// Wraps one controller call as a route handler. The captured aufruf lives in the closure and not
// in the coroutine's frame, so the handler object must still exist when the coroutine runs and
// reads it.
RouteContext::RouteHandler kontoEinfach(KontoAufruf aufruf)
{
    return [aufruf](const RouteContext&, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
        // This local shared pointer keeps the controller alive across the co_await below; aufruf
        // itself gets just a reference.
        auto steuerung = kontoSteuerungOder404();
        // The awaitable gets a name and is then moved into co_await, which keeps temporaries out
        // of that expression. The PUT handlers below follow the same pattern.
        auto lauf = aufruf(*steuerung);
        std::string antwort = co_await std::move(lauf);
        co_return Response::json(std::move(antwort));
    };
}

// These functions are not coroutines themselves: they hand on the awaitable the controller
// returns, and give the differently named methods the one signature KontoAufruf accepts.
asio::awaitable<std::string> kontoStand(KontoSteuerung& s) { return s.kontoJSON(); }
asio::awaitable<std::string> kontoAnmelden(KontoSteuerung& s) { return s.anmelden(); }
asio::awaitable<std::string> kontoAbbrechen(KontoSteuerung& s) { return s.anmeldungAbbrechen(); }
asio::awaitable<std::string> kontoAbmelden(KontoSteuerung& s) { return s.abmelden(); }
asio::awaitable<std::string> kontoPruefen(KontoSteuerung& s) { return s.pruefen(); }
asio::awaitable<std::string> onlineStand(KontoSteuerung& s) { return s.onlineJSON(); }
asio::awaitable<std::string> onlineStart(KontoSteuerung& s) { return s.onlineStarten(); }
asio::awaitable<std::string> onlineStopp(KontoSteuerung& s) { return s.onlineStoppen(); }

} // namespace

void addKontoRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/konto", routes.guarded(Role::technik, kontoEinfach(kontoStand)));
    router.post("/api/konto/anmelden", routes.guarded(Role::technik, kontoEinfach(kontoAnmelden)));
    router.post("/api/konto/abbrechen", routes.guarded(Role::technik, kontoEinfach(kontoAbbrechen)));
    router.post("/api/konto/abmelden", routes.guarded(Role::technik, kontoEinfach(kontoAbmelden)));
    router.post("/api/konto/pruefen", routes.guarded(Role::technik, kontoEinfach(kontoPruefen)));
    router.put("/api/konto/stimmen/{sprache}",
               routes.guarded(
                   Role::technik,
                   [](const RouteContext&, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                       // The lookup comes before the body is read, so without a controller the
                       // answer is 404 whatever was sent.
                       auto steuerung = kontoSteuerungOder404();
                       // An owned copy, so it can be moved into the call after the body has
                       // arrived. A missing parameter becomes the empty string and ends in the 400
                       // below.
                       std::string sprache(context.parameter("sprache").value_or(""));
                       const std::string body = co_await request.collectBody(kontoRoutenBodyLimit);
                       const JSON object = APIFormat::parseObject(body);
                       const JSON* wahl = json::member(object, "wahl");
                       // A missing "wahl" and one of another type get the same answer: {} and
                       // {"wahl": 3} are both 400. Whether the choice itself exists is left to the
                       // controller.
                       if (sprache.empty() || !wahl || !wahl->is_string()) throw HTTPError(400, "wahl fehlt");
                       auto lauf = steuerung->stimmeWaehlen(std::move(sprache), wahl->get<std::string>());
                       std::string antwort = co_await std::move(lauf);
                       co_return Response::json(std::move(antwort));
                   }));
    router.get("/api/online", routes.guarded(Role::technik, kontoEinfach(onlineStand)));
    router.post("/api/online/start", routes.guarded(Role::technik, kontoEinfach(onlineStart)));
    router.post("/api/online/stopp", routes.guarded(Role::technik, kontoEinfach(onlineStopp)));
    router.put(
        "/api/online/weg",
        routes.guarded(Role::technik,
                       [](const RouteContext&, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                           auto steuerung = kontoSteuerungOder404();
                           const std::string body = co_await request.collectBody(kontoRoutenBodyLimit);
                           const JSON object = APIFormat::parseObject(body);
                           const JSON* weg = json::member(object, "weg");
                           // Tests just that "weg" is present and a string; which values count is
                           // decided by wegSetzen.
                           if (!weg || !weg->is_string()) throw HTTPError(400, "weg fehlt");
                           auto lauf = steuerung->wegSetzen(weg->get<std::string>());
                           std::optional<std::string> antwort = co_await std::move(lauf);
                           // Unlike the other calls, this one can come back empty, which means the
                           // value was not accepted. It has to be tested before the dereference
                           // below.
                           if (!antwort) throw HTTPError(400, "weg ist lokal oder online");
                           co_return Response::json(std::move(*antwort));
                       }));
    router.put(
        "/api/online/autostart",
        routes.guarded(Role::technik,
                       [](const RouteContext&, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                           auto steuerung = kontoSteuerungOder404();
                           const std::string body = co_await request.collectBody(kontoRoutenBodyLimit);
                           const JSON object = APIFormat::parseObject(body);
                           const JSON* an = json::member(object, "an");
                           // Just a JSON true or false will do: 1 or the string "true" is answered
                           // with 400, so nothing is converted silently.
                           if (!an || !an->is_boolean()) throw HTTPError(400, "an fehlt");
                           auto lauf = steuerung->autostartSetzen(an->get<bool>());
                           std::string antwort = co_await std::move(lauf);
                           co_return Response::json(std::move(antwort));
                       }));
}

} // namespace kelvane
