// The coupling hub on its own: its task's Bonjour step and its per-start secret.

#include "server/coupling/CouplingHub.hpp"

#include <filesystem>
#include <fstream>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/coupling/KelvaneCoupling.hpp"
#include "fakes/FakeDnsSd.hpp"
#include "fakes/FakeSibling.hpp"
#include "server/coupling/CouplingRoutes.hpp"
#include "server/http/HTTPTypes.hpp"
#include "support/FixedRandomness.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

using test::FixedRandomness;

// A hub with its own io_context, a fake DNS-SD and a fixed network, without a server around it. An
// empty secret function leaves the hub with its own source of randomness.
struct Hub {
    asio::io_context io;
    std::shared_ptr<test::FakeDnsSd> dnssd = std::make_shared<test::FakeDnsSd>();
    CouplingHubPtr hub;

    explicit Hub(std::function<std::string()> secret = {}, std::optional<std::filesystem::path> file = {})
    {
        CouplingHub::Config c;
        c.file = std::move(file);
        c.secret = std::move(secret);
        // The same 32 bytes are used for signing further down, so those signatures match this hub.
        c.coupling = Coupling::withKey(KelvaneCoupling::Key::offRawData(std::string(32, 'k')));
        c.bonjourAllowed = true;
        c.dnssd = dnssd;
        // One fixed interface, so the result does not depend on the machine's own network.
        c.guest = std::make_shared<GuestNetwork>(
            [] { return AddressSnapshot{{NetInterface{"eth0", "", "10.0.0.2", 24}}, std::string("eth0"), {}}; }, 3.0);
        // No second round within the test: whatever changes, changes at once.
        c.roundsGap = std::chrono::hours(1);
        c.rechnername = [] { return std::string("pc"); };
        hub = CouplingHub::create(io.get_executor(), std::move(c));
    }
    ~Hub()
    {
        // Stopping only asks the hub's task to end. The poll lets its handlers run out while the
        // fake DNS-SD and the io_context still exist; restart() is needed in case the io_context
        // had stopped.
        hub->stop();
        io.restart();
        io.poll();
    }
    // False means the condition was not met before the run gave up, so callers must check the
    // result.
    bool settle(const std::function<bool()>& done) { return test::runOnUntil(io, done); }
    std::size_t advertised()
    {
        // The fake's lists are shared and guarded by its mutex, so they are read under the lock.
        std::lock_guard lock(dnssd->mutex);
        return dnssd->active.size();
    }
    std::size_t browsing()
    {
        std::lock_guard lock(dnssd->mutex);
        return dnssd->browser.size();
    }
};

TEST(CouplingHub, SwitchingBonjourOffWithdrawsTheAdvertisementAtOnce)
{
    Hub hub;
    hub.hub->start(8080);
    ASSERT_TRUE(hub.settle([&] { return hub.advertised() == 1; }));
    EXPECT_EQ(hub.browsing(), 3u);
    hub.hub->bonjourSet(false);
    // Switching off ends the three searches along with the advertisement, and switching on brings
    // both back without another start().
    EXPECT_TRUE(hub.settle([&] { return hub.advertised() == 0 && hub.browsing() == 0; }));
    hub.hub->bonjourSet(true);
    EXPECT_TRUE(hub.settle([&] { return hub.advertised() == 1 && hub.browsing() == 3; }));
}

// What randomness gives when the system has none.
std::string noRandomness() { throw std::runtime_error("Zufallszahlen nicht verfügbar"); }

TEST(CouplingHub, AWriteLeftByAKilledProgramIsRemovedAtStart)
{
    test::TempDir dir;
    const auto left = dir / ".zentrale.json.tmp-Ab12Cd";
    // The stream is a temporary, so the file is written and closed before the hub is built.
    std::ofstream(left) << "{}";
    // start() is never called: creating the hub is enough to clean up.
    Hub hub({}, dir / "zentrale.json");
    EXPECT_FALSE(std::filesystem::exists(left));
}

TEST(CouplingHub, WithoutRandomnessThereIsNoSecretAndNoNonce)
{
    // The failing source does not stop the hub from being created; it is left with an empty
    // secret.
    Hub without(noRandomness);
    EXPECT_TRUE(without.hub->internalSecret().empty());
    {
        // Affects the random source only within this block; afterwards newNonce works again.
        FixedRandomness broken;
        EXPECT_THROW(KelvaneCoupling::newNonce(), std::runtime_error);
    }
    Hub hub;
    EXPECT_EQ(hub.hub->internalSecret().size(), 64u);
    EXPECT_EQ(KelvaneCoupling::newNonce().size(), 22u);
}

// What the signed-request step answers, or the status it refused with; `intern` whether the
// request reached the route marked as verified.
struct Pass {
    int status = 0;
    bool intern = false;
};

// Runs the middleware alone, with a small handler as the route behind it. The method is left at
// its default, which has to agree with the GET that the callers sign.
Pass through(Hub& hub, const std::vector<std::string>& lines)
{
    Request request;
    request.target = "/api/v1/kopplung";
    for (const auto& line : lines) {
        // Splits at the first ": " only, so a value may contain a colon itself.
        const auto colon = line.find(": ");
        request.headers.push_back({line.substr(0, colon), line.substr(colon + 2)});
    }
    LiveRequestContext context;
    context.remoteAddress = SocketAddress{asio::ip::make_address("10.0.0.9"), 1};
    auto step = couplingMiddleware(hub.hub, std::make_shared<WallClock>());
    Pass out;
    Handler next = [&out](Request& r, LiveRequestContext&) -> asio::awaitable<Response> {
        // The mark is read from the request as the route sees it. If the middleware refuses, this
        // never runs and intern stays false.
        out.intern = r.header("X-Kelvane-Intern").has_value();
        co_return Response::json("{}");
    };
    try {
        test::runOn(hub.io, step(request, context, next));
        out.status = 200;
    } catch (const HTTPError& e) {
        out.status = e.status();
    }
    return out;
}

TEST(CouplingHub, WithoutItsSecretTheHubVerifiesNoOne)
{
    const auto key = KelvaneCoupling::Key::offRawData(std::string(32, 'k'));
    const auto isSigned = test::signedHeads(key, "GET", "/api/v1/kopplung", "", "presenter", "Pult");
    Hub withoutSecret(noRandomness);
    const auto refused = through(withoutSecret, isSigned);
    // The signature is valid, so this is 503 and not 401: the hub cannot mark a request as
    // verified without a secret. The sender is not listed either.
    EXPECT_EQ(refused.status, 503);
    EXPECT_FALSE(refused.intern);
    EXPECT_TRUE(withoutSecret.hub->apps()->list().empty());
    Hub hub;
    const auto passed = through(hub, test::signedHeads(key, "GET", "/api/v1/kopplung", "", "presenter", "Pult"));
    EXPECT_EQ(passed.status, 200);
    EXPECT_TRUE(passed.intern);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
