/*
 * Maps the technician's account and online requests onto the installed AccountControl. Calls
 * without input go through accountSimple(), which turns one of the small functions into a handler;
 * the three PUT routes read a JSON body and check its field before they call. Either way the
 * handler fetches the control, awaits one call on it and sends the resulting string as the JSON
 * answer. Refusals leave as a thrown HTTPError: 404 without a control, 400 for a bad field.
 */
#include "server/AccountRoutes.hpp"

#include <functional>
#include <memory>

#include "core/platform_client/AccountControl.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Limit in bytes for the body of a PUT route; the GET and POST handlers here read none.
constexpr std::size_t accountRoutesBodyLimit = 4096;

// Throws rather than returning null, so callers may dereference at once. They keep the shared_ptr
// in a local, which holds the control alive while their coroutine waits.
std::shared_ptr<AccountControl> accountControlOder404()
{
    auto control = AccountControl::current();
    if (!control) throw HTTPError(404, "Kein Konto in dieser Ausgabe");
    return control;
}

using AccountCall = std::function<asio::awaitable<std::string>(AccountControl&)>;

// The control is looked up per request, not at registration, so routes added before one is
// installed work as soon as it is there.
RouteContext::RouteHandler accountSimple(AccountCall call)
{
    return [call](const RouteContext&, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
        auto control = accountControlOder404();
        auto run = call(*control);
        // An asio awaitable cannot be copied, hence the move. It may still use *control while
        // suspended, which is why control lives in this coroutine.
        std::string answer = co_await std::move(run);
        co_return Response::json(std::move(answer));
    };
}

// Plain functions, not coroutines: they pass on the member's awaitable and give the calls the one
// signature that AccountCall needs.
asio::awaitable<std::string> accountState(AccountControl& s) { return s.accountJSON(); }
asio::awaitable<std::string> accountSignIn(AccountControl& s) { return s.signIn(); }
asio::awaitable<std::string> accountCancel(AccountControl& s) { return s.signInCancel(); }
asio::awaitable<std::string> accountSignOut(AccountControl& s) { return s.signOut(); }
asio::awaitable<std::string> accountCheck(AccountControl& s) { return s.check(); }
asio::awaitable<std::string> onlineState(AccountControl& s) { return s.onlineJSON(); }
asio::awaitable<std::string> onlineStart(AccountControl& s) { return s.onlineStart(); }
asio::awaitable<std::string> onlineStop(AccountControl& s) { return s.onlineStop(); }

} // namespace

// Reads are GET, actions POST and settings PUT. The role is enforced through guarded() on the
// single route, so a new route has to be wrapped as well.
void addAccountRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/konto", routes.guarded(Role::technician, accountSimple(accountState)));
    router.post("/api/konto/anmelden", routes.guarded(Role::technician, accountSimple(accountSignIn)));
    router.post("/api/konto/abbrechen", routes.guarded(Role::technician, accountSimple(accountCancel)));
    router.post("/api/konto/abmelden", routes.guarded(Role::technician, accountSimple(accountSignOut)));
    router.post("/api/konto/pruefen", routes.guarded(Role::technician, accountSimple(accountCheck)));
    router.put("/api/konto/stimmen/{sprache}",
               routes.guarded(
                   Role::technician,
                   [](const RouteContext&, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                       // Asked first, so that a missing control answers 404 before the body is
                       // read.
                       auto control = accountControlOder404();
                       std::string language(context.parameter("sprache").value_or(""));
                       const std::string body = co_await request.collectBody(accountRoutesBodyLimit);
                       const JSON object = APIFormat::parseObject(body);
                       const JSON* choice = json::member(object, "wahl");
                       // A missing path parameter became "" above and gets the same 400. The type
                       // is tested before get(), which would throw an exception of its own on a
                       // mismatch. An empty choice string passes on to voiceChoose().
                       if (language.empty() || !choice || !choice->is_string()) throw HTTPError(400, "wahl fehlt");
                       auto run = control->voiceChoose(std::move(language), choice->get<std::string>());
                       std::string answer = co_await std::move(run);
                       co_return Response::json(std::move(answer));
                   }));
    router.get("/api/online", routes.guarded(Role::technician, accountSimple(onlineState)));
    router.post("/api/online/start", routes.guarded(Role::technician, accountSimple(onlineStart)));
    router.post("/api/online/stopp", routes.guarded(Role::technician, accountSimple(onlineStop)));
    router.put(
        "/api/online/weg",
        routes.guarded(Role::technician,
                       [](const RouteContext&, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                           auto control = accountControlOder404();
                           const std::string body = co_await request.collectBody(accountRoutesBodyLimit);
                           const JSON object = APIFormat::parseObject(body);
                           const JSON* path = json::member(object, "weg");
                           if (!path || !path->is_string()) throw HTTPError(400, "weg fehlt");
                           auto run = control->pathSet(path->get<std::string>());
                           std::optional<std::string> answer = co_await std::move(run);
                           // The route itself checks just that the field is a string; pathSet()
                           // decides which values count, and its empty optional becomes this 400.
                           if (!answer) throw HTTPError(400, "weg ist lokal oder online");
                           co_return Response::json(std::move(*answer));
                       }));
    router.put(
        "/api/online/autostart",
        routes.guarded(Role::technician,
                       [](const RouteContext&, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                           auto control = accountControlOder404();
                           const std::string body = co_await request.collectBody(accountRoutesBodyLimit);
                           const JSON object = APIFormat::parseObject(body);
                           const JSON* an = json::member(object, "an");
                           // Needs a JSON boolean: {"an": true} passes, while {"an": 1} and {"an":
                           // "true"} get the 400.
                           if (!an || !an->is_boolean()) throw HTTPError(400, "an fehlt");
                           auto run = control->autostartSet(an->get<bool>());
                           std::string answer = co_await std::move(run);
                           co_return Response::json(std::move(answer));
                       }));
}

} // namespace kelvane
