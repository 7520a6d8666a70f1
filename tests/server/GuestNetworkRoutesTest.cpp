/*
 * Checks the guest network endpoint through a running server, and the pre-check of a settings
 * change through direct calls. Both tests start from a fixture whose address reader returns a
 * snapshot held by the test, so the expected results do not depend on the interfaces of the
 * machine. The endpoint test applies settings first and then compares the interfaces and the
 * status in the reply. The pre-check test feeds a table of request bodies and sender addresses to
 * the check and compares the status and text of what it throws.
 */
#include "server/GuestNetworkRoutes.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

// The order of the members matters. The reader in `guest` copies the two pointers above it, and
// the setup of `s` takes `guest` out of this object, so both must exist before `s` is built.
// Destruction runs the other way round, with the server going first.
struct GuestServer {
    std::shared_ptr<AddressSnapshot> snapshot = std::make_shared<AddressSnapshot>();
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<GuestNetwork> guest = std::make_shared<GuestNetwork>(
        [s = snapshot, r = reads] {
            // The count belongs to the test: it shows whether a request led to a new read. Both
            // captures are shared pointers, so they stay valid as long as the reader does.
            ++*r;
            return *s;
        },
        3.0);
    RunningServer s{RunningServer::Setup{[this](LiveServerConfig& c) { c.guestNetwork = guest; }, {}}};
    GuestServer()
    {
        // The body runs after `s` has been built, so a read during the server's construction would
        // still see an empty snapshot. The two interfaces lie in different /24 networks, which
        // lets a sender be inside one and outside the other.
        snapshot->interfaces = {{"eth0", "", "192.168.1.10", 24}, {"wlan0", "", "10.50.0.1", 24}};
        snapshot->primary = "eth0";
        snapshot->router = "192.168.1.1";
        s.setTokens({{"technik", Role::technician}, {"lesen", Role::read}});
    }
};

// Builds the context of a request from its two ends. A null pointer leaves that address unset, as
// for a connection whose local end is unknown; a malformed literal makes `make_address` throw.
LiveRequestContext from(const char* remote, const char* local)
{
    LiveRequestContext c;
    if (remote) c.remoteAddress = SocketAddress{boost::asio::ip::make_address(remote), 50000};
    if (local) c.localAddress = SocketAddress{boost::asio::ip::make_address(local), 8080};
    return c;
}

TEST(GuestNetworkEndpoint, ListsTheInterfacesAsJustReadAndTheStatus)
{
    GuestServer g;
    // Without a token the answer is 401; a known token whose role is too low gets 403.
    EXPECT_EQ(test::get(g.s.port, "/api/network/guest").status, 401);
    EXPECT_EQ(test::get(g.s.port, "/api/network/guest", {"Authorization: Bearer lesen"}).status, 403);
    GuestNetSettings s;
    s.enabled = true;
    s.interface = "wlan0";
    // Must come before the next request, whose status is expected to show wlan0 as active.
    g.guest->apply(s);
    auto r = test::get(g.s.port, "/api/network/guest", {"Authorization: Bearer technik"});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-store");
    const JSON body = JSON::parse(r.body);
    ASSERT_EQ(body["interfaces"].size(), 2u);
    EXPECT_EQ(body["interfaces"][1],
              JSON::parse(R"({"address":"10.50.0.1","displayName":"","label":"wlan0 · 10.50.0.1/24","name":"wlan0",)"
                          R"("network":"10.50.0.0/24","prefix":24})"));
    EXPECT_EQ(body["status"]["active"].get<bool>(), true);
    // The URL joins the address of the chosen interface with the port the server really got.
    EXPECT_EQ(body["status"]["url"].get<std::string>(), "http://10.50.0.1:" + std::to_string(g.s.port));
    EXPECT_EQ(body["status"]["networks"], JSON::parse(R"(["10.50.0.0/24"])"));
    // Pins the number of status fields, so adding or removing one must be matched here.
    EXPECT_EQ(body["status"].size(), 12u);
    // Always a fresh read, also right after the previous one.
    const int before = *g.reads;
    test::get(g.s.port, "/api/network/guest", {"Authorization: Bearer technik"});
    EXPECT_EQ(*g.reads, before + 1);
}

TEST(GuestNetworkPreCheck, RefusesInvalidBlocksAndOnesThatLockOutTheSender)
{
    GuestServer g;
    // The same object as `g.guest`, which the setup put into the config, so the last check below
    // sees any change made through it.
    auto& guest = *g.s.server->config().guestNetwork;
    struct Case {
        const char* body;
        const char* remote;
        const char* local;
        int status; // 0: passes
        const char* message;
    };
    const Case cases[] = {
        {R"({"adminPassword":"x"})", "192.168.1.20", "192.168.1.10", 0, ""},
        {R"({"guestNet":"an"})", "192.168.1.20", "192.168.1.10", 0, ""},
        {"kein json", "192.168.1.20", "192.168.1.10", 0, ""},
        {R"({"guestNet":{"ranges":5}})", "192.168.1.20", "192.168.1.10", 400, "Bereiche als Liste angeben"},
        {R"({"guestNet":{"enabled":false,"mode":"range","ranges":["192.168.1.0/24"]}})", "192.168.1.20", "192.168.1.10",
         0, ""},
        {R"({"guestNet":{"enabled":true,"mode":"range","ranges":["192.168.1.0/24"]}})", "192.168.1.20", "192.168.1.10",
         409,
         "Diese Admin-Seite läuft selbst über das gewählte Gäste-Netz (192.168.1.20). Danach wäre sie gesperrt – bitte "
         "eine andere Schnittstelle bzw. einen anderen Bereich wählen."},
        {R"({"guestNet":{"enabled":true,"mode":"range","ranges":["192.168.1.0/24"]}})", "10.50.0.7", "10.50.0.1", 0,
         ""},
        // Interface mode for the interface the admin page itself arrives on: the local address is named when the
        // remote one lies outside.
        {R"({"guestNet":{"enabled":true,"mode":"interface","interface":"wlan0"}})", "10.99.0.5", "10.50.0.1", 409,
         "Diese Admin-Seite läuft selbst über das gewählte Gäste-Netz (10.50.0.1). Danach wäre sie gesperrt – bitte "
         "eine andere Schnittstelle bzw. einen anderen Bereich wählen."},
        {R"({"guestNet":{"enabled":true,"mode":"interface","interface":"wlan0"}})", "10.50.0.9", "10.50.0.1", 409,
         "Diese Admin-Seite läuft selbst über das gewählte Gäste-Netz (10.50.0.9). Danach wäre sie gesperrt – bitte "
         "eine andere Schnittstelle bzw. einen anderen Bereich wählen."},
        {R"({"guestNet":{"enabled":true,"mode":"interface","interface":"wlan0"}})", "192.168.1.20", "192.168.1.10", 0,
         ""},
        {R"({"guestNet":{"enabled":true,"mode":"range","ranges":["192.168.1.0/24"]}})", "::ffff:192.168.1.20", nullptr,
         409,
         "Diese Admin-Seite läuft selbst über das gewählte Gäste-Netz (192.168.1.20). Danach wäre sie gesperrt – bitte "
         "eine andere Schnittstelle bzw. einen anderen Bereich wählen."},
    };
    for (const auto& c : cases) {
        const auto context = from(c.remote, c.local);
        // Stays 0 when nothing is thrown, which is how the table marks a body that passes.
        int status = 0;
        std::string message;
        try {
            checkGuestNetChange(guest, c.body, context);
        } catch (const HTTPError& e) {
            status = e.status();
            message = e.message().value_or("");
        }
        EXPECT_EQ(status, c.status) << c.body << " from " << c.remote;
        EXPECT_EQ(message, c.message) << c.body;
    }
    // The check changes nothing.
    EXPECT_EQ(g.guest->settings(), GuestNetSettings{});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
