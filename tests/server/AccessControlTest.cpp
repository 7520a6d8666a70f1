// Who a request is: the internal header and coupling signatures of the hub, tokens and the
// login cookie, in that order, resolved on the server itself.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/coupling/Coupling.hpp"
#include "fakes/FakeSibling.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::RunningServer;

// The wrong secrets in the table below, 64 times 'b' and 64 times 'A', have the same length, so
// they differ from this one in content alone.
const std::string internSecret(64, 'a');

// Starts a server with the hub's checks replaced by hooks and asks its role functions directly
// with hand-built requests, so no HTTP parsing or route is involved.
struct RoleServer {
    // Signed GETs whose signature header reads "gut" pass the hub's check.
    RunningServer s{RunningServer::Setup{
        nullptr, [](LiveServer& server) {
            auto& hooks = server.accessHooks();
            hooks.internSecret = [] { return std::optional(internSecret); };
            // Presence and validity are separate questions: this hook says that a signature is
            // there, the next one whether it passes. "schlecht" is therefore present but not
            // valid.
            hooks.hasCouplingSignature = [](const Request& r) { return r.header("X-Kelvane-Signatur").has_value(); };
            hooks.couplingSignatureValid = [](const Request& r) -> asio::awaitable<bool> {
                co_return r.header("X-Kelvane-Signatur") == std::optional<std::string_view>("gut");
            };
        }}};
    // The session's value exists only once the server has been set up, so the tables write
    // "<cookie>" and role() puts the real cookie in.
    std::string cookie;
    RoleServer()
    {
        s.setTokens({{"adm", Role::admin}, {"tech", Role::technician}, {"lesen", Role::read}});
        // A read session: the higher roles' sessions also follow their password stamps.
        cookie = s.server->sessions().create(Role::read);
    }
    // Runs the coroutine on the server's io context and blocks until it is done. It must be called
    // from a thread that does not drive that context, or get() would wait forever. An exception
    // from the coroutine is thrown again here.
    template <class T> T onServer(asio::awaitable<T> task)
    {
        return asio::co_spawn(s.io, std::move(task), asio::use_future).get();
    }
    std::optional<Role> role(HTTPMethod method, std::vector<HTTPHeader> headers)
    {
        Request request;
        request.method = method;
        request.target = "/api/v1/status";
        request.headers = std::move(headers);
        // The placeholder must be the whole header value; a value that merely contains it stays as
        // written.
        for (auto& h : request.headers)
            if (h.value == "<cookie>") h.value = "dirazodevoz_avivavi=" + cookie;
        LiveRequestContext context;
        return onServer(s.server->role(request, context));
    }
    bool internal(HTTPMethod method, std::vector<HTTPHeader> headers)
    {
        Request request;
        request.method = method;
        request.target = "/";
        request.headers = std::move(headers);
        return onServer(s.server->isInternalRequest(request));
    }
};

TEST(RequestRoles, CredentialsAreConsultedInTheirOrder)
{
    RoleServer r;
    // One request and the role it must resolve to; nullopt means that nobody was recognized. The
    // text names the row when an expectation fails.
    struct Case {
        const char* what;
        HTTPMethod method;
        std::vector<HTTPHeader> headers;
        std::optional<Role> role;
    };
    const auto get = HTTPMethod::get;
    const auto post = HTTPMethod::post;
    // Rows with two credentials show the order. The internal header beside the admin token gives
    // technician, the lower role, so the first match decides and not the highest. A wrong internal
    // header still lets the bearer token count but not the signature. A bearer header that yields
    // no role leaves the decision to the cookie.
    const std::vector<Case> cases{
        {"nothing", get, {}, std::nullopt},
        {"the hub's header outranks a higher token",
         get,
         {{"X-Kelvane-Intern", internSecret}, {"Authorization", "Bearer adm"}},
         Role::technician},
        {"a wrong internal header leaves the token",
         get,
         {{"X-Kelvane-Intern", std::string(64, 'b')}, {"Authorization", "Bearer adm"}},
         Role::admin},
        {"the internal header compares case", get, {{"X-Kelvane-Intern", std::string(64, 'A')}}, std::nullopt},
        {"a valid signed GET", get, {{"X-Kelvane-Signatur", "gut"}}, Role::technician},
        {"a wrong signature", get, {{"X-Kelvane-Signatur", "schlecht"}}, std::nullopt},
        {"a signed POST past the hub", post, {{"X-Kelvane-Signatur", "gut"}}, std::nullopt},
        {"a wrong internal header hides the signature",
         get,
         {{"X-Kelvane-Intern", "x"}, {"X-Kelvane-Signatur", "gut"}},
         std::nullopt},
        {"scheme word in capitals, blanks around", get, {{"Authorization", "BEARER  \t tech \t"}}, Role::technician},
        {"the scheme word alone falls through to the cookie",
         get,
         {{"Authorization", "Bearer "}, {"Cookie", "<cookie>"}},
         Role::read},
        {"another scheme falls through to the cookie",
         get,
         {{"Authorization", "Basic YWRtOmFkbQ=="}, {"Cookie", "<cookie>"}},
         Role::read},
        {"an unknown token falls through to the cookie",
         get,
         {{"Authorization", "Bearer falsch"}, {"Cookie", "<cookie>"}},
         Role::read},
        {"an empty cookie", get, {{"Cookie", "dirazodevoz_avivavi="}}, std::nullopt},
        {"an unknown cookie", get, {{"Cookie", "dirazodevoz_avivavi=unbekannt"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(r.role(c.method, c.headers), c.role) << c.what;
}

// Being internal is narrower than having a role: it depends on the hub's header or on a signed
// GET.
TEST(RequestRoles, OnlyTheHubsCredentialsMakeARequestInternal)
{
    RoleServer r;
    EXPECT_TRUE(r.internal(HTTPMethod::put, {{"X-Kelvane-Intern", internSecret}}));
    EXPECT_TRUE(r.internal(HTTPMethod::get, {{"X-Kelvane-Signatur", "gut"}}));
    // The same signature that passes as a GET above does not count for a PUT.
    EXPECT_FALSE(r.internal(HTTPMethod::put, {{"X-Kelvane-Signatur", "gut"}}));
    EXPECT_FALSE(r.internal(HTTPMethod::get, {{"X-Kelvane-Intern", ""}}));
    // This token resolves to admin in the table above, and the request is still not internal.
    EXPECT_FALSE(r.internal(HTTPMethod::get, {{"Authorization", "Bearer adm"}}));
}

// Uses a plain server without the hooks of RoleServer, so the answer comes from the default setup.
TEST(RequestRoles, WithoutAHubNoSecretMatches)
{
    RunningServer s;
    Request request;
    request.headers = {{"X-Kelvane-Intern", ""}};
    EXPECT_FALSE(asio::co_spawn(s.io, s.server->isInternalRequest(request), asio::use_future).get());
}

TEST(RequestRoles, AnAdminRouteRefusesTheHubsTechnicianRole)
{
    // A request the hub verified, with the coupling password of a sibling app.
    const auto key = KelvaneCoupling::Key::offRawData(std::string(32, 'k'));
    // The server gets the same key that signs the request below, and no hook is replaced, so the
    // signature is checked by the server's own code here.
    RunningServer s{RunningServer::Setup{[key](LiveServerConfig& c) { c.coupling = Coupling::withKey(key); }, nullptr}};
    s.setTokens({{"adm", Role::admin}});
    // Through HTTP: the role messages and the order 401 before 403.
    auto headers = test::signedHeads(key, "GET", "/api/testfiles/position");
    // The admin token alone would satisfy the route. Sent with the signature it is not consulted,
    // because the signature comes first and yields technician.
    headers.push_back("Authorization: Bearer adm");
    auto reply = test::get(s.port, "/api/testfiles/position", headers);
    // 403 means that the caller is known but the role is too low; the request without credentials
    // further down gets 401 instead.
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, R"({"error":{"message":"Rolle admin nötig"}})");
    reply = test::get(s.port, "/api/testfiles/position");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.body, R"({"error":{"message":"Anmeldung nötig"}})");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
