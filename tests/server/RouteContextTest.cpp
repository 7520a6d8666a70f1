// The guard every route group's handlers go through: the role before the body, and 503 once
// the server the context was made from is gone.

#include "server/routing/RouteContext.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::RunningServer;

struct GuardRig {
    RunningServer s;
    int bodyRuns = 0;

    GuardRig() { s.setTokens({{"tech", Role::technician}}); }

    RouteContext::RouteHandler countingBody()
    {
        return [this](const RouteContext& routes, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            ++bodyRuns;
            // The body finds the session through the context it is given.
            const bool same =
                routes.controller<SessionStatusController>() == s.server->config().roles.get<SessionStatusController>();
            co_return Response::json(same ? "true" : "false");
        };
    }

    // The handler's status, or the status of the HTTPError it throws.
    int call(const Handler& handler, std::vector<HTTPHeader> headers = {})
    {
        Request request;
        request.method = HTTPMethod::get;
        request.target = "/probe";
        request.headers = std::move(headers);
        LiveRequestContext context;
        auto run = [&]() -> asio::awaitable<int> {
            try {
                const Response reply = co_await handler(request, context);
                co_return reply.status;
            } catch (const HTTPError& e) {
                co_return e.status();
            }
        };
        return asio::co_spawn(s.io, run, asio::use_future).get();
    }
};

TEST(RouteContext, ChecksTheRoleBeforeTheBodyRuns)
{
    GuardRig g;
    const Handler handler = g.s.server->routeContext().guarded(Role::technician, g.countingBody());

    EXPECT_EQ(g.call(handler), 401);
    EXPECT_EQ(g.bodyRuns, 0);
    EXPECT_EQ(g.call(handler, {{"Authorization", "Bearer tech"}}), 200);
    EXPECT_EQ(g.bodyRuns, 1);
}

TEST(RouteContext, AnswersUnavailableOnceTheServerIsGone)
{
    GuardRig g;
    LiveServerConfig config(0, "127.0.0.1", g.s.webRoot, g.s.hlsRoot, g.s.roles(), ServerLogLevel::critical);
    auto other = LiveServer::create(g.s.io.get_executor(), std::move(config));
    const RouteContext routes = other->routeContext();
    const Handler open = routes.guarded(g.countingBody());
    const Handler withRole = routes.guarded(Role::technician, g.countingBody());
    EXPECT_EQ(g.call(open), 200);

    other.reset();
    EXPECT_EQ(g.call(open), 503);
    EXPECT_EQ(g.call(withRole, {{"Authorization", "Bearer tech"}}), 503);
    EXPECT_EQ(g.bodyRuns, 1);
    EXPECT_EQ(routes.keepAlive(), nullptr);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
