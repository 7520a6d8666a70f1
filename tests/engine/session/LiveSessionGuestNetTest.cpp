/*
 * Checks that the guest network block ends up the same in the address filter, the settings file
 * and the session's settings, whether it was stored before the start or arrives as an update. The
 * rig shares one address snapshot with the filter, so a test changes the machine's interfaces by
 * writing to it. Updates go through the settings controller, and the stored state is read back
 * from disk. A refused update must leave all three copies as they were.
 */
#include <gtest/gtest.h>

#include "core/control/SettingsController.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/settings/SettingsStore.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::SessionRig;

// The session's filter over interfaces the test sets.
struct GuestRig {
    // Declared before `guest`, whose initializer copies this pointer; members are initialized in
    // the order of their declaration.
    std::shared_ptr<AddressSnapshot> machine = std::make_shared<AddressSnapshot>();
    // The callback returns the snapshot's content at the time of the call, so later edits through
    // `machine` reach the filter when it next asks.
    GuestNetworkPtr guest = std::make_shared<GuestNetwork>([m = machine] { return *m; }, 3.0);
    SessionRig rig;

    void build(const std::string& settings)
    {
        rig.build(settings, [this](LiveSessionConfig& c) { c.guestNetwork = guest; });
    }
    // An exception from the controller passes through to the caller, which the refusal test relies
    // on.
    std::string update(const std::string& json)
    {
        std::string answer;
        rig.await([&]() -> boost::asio::awaitable<void> {
            answer = co_await rig.session->roles().get<SettingsController>()->updateSettings(json);
        });
        return answer;
    }
    // Loads a new store from the file, so the result shows what was written and not what the
    // session holds in memory.
    GuestNetSettings stored()
    {
        SettingsStore file(rig.dir / "settings.json");
        file.load();
        return file.settings().guestNet;
    }
};

TEST(LiveSessionGuestNet, TheStoredBlockReachesTheFilterAtConstruction)
{
    GuestRig g;
    g.build(R"({"guestNet": {"enabled": true, "mode": "range", "ranges": ["10.20.0.0/24"]}})");
    EXPECT_EQ(g.rig.session->guestNetwork(), g.guest);
    EXPECT_TRUE(g.guest->settings().enabled);
    EXPECT_TRUE(g.guest->isGuest({"10.20.0.17"}));
    EXPECT_FALSE(g.guest->isGuest({"10.20.1.5"}));
}

TEST(LiveSessionGuestNet, AnUpdateAppliesTheMergedBlockAndTheStatusShowsIt)
{
    GuestRig g;
    g.machine->interfaces = {NetInterface{"eth1", "", "10.50.0.1", 24}};
    g.build("");
    // Port and visitor are set before the update: the status must build its URL with this port and
    // still count the phone afterwards.
    g.guest->setPort(8080);
    g.guest->visitorConnected(PeerNet::guest);
    const std::string answer =
        g.update(R"({"guestNet": {"enabled": true, "mode": "range", "ranges": "10.50.0.9/24"}})");
    EXPECT_EQ(g.guest->settings().ranges, std::vector<std::string>{"10.50.0.0/24"});
    EXPECT_EQ(g.stored().ranges, std::vector<std::string>{"10.50.0.0/24"});
    EXPECT_NE(answer.find("10.50.0.0/24"), std::string::npos);

    SessionInfo info;
    g.rig.onSession([&] { info = g.rig.probe().statusSnapshot(); });
    ASSERT_TRUE(info.guestNet);
    EXPECT_TRUE(info.guestNet->enabled);
    EXPECT_EQ(info.guestNet->mode, "range");
    EXPECT_TRUE(info.guestNet->active);
    EXPECT_EQ(info.guestNet->interface, "eth1");
    EXPECT_EQ(info.guestNet->url, "http://10.50.0.1:8080");
    EXPECT_EQ(info.guestNet->networks, std::vector<std::string>{"10.50.0.0/24"});
    EXPECT_EQ(info.guestNet->phonesGuest, 1);
}

TEST(LiveSessionGuestNet, AnInterfaceChosenWithoutItsNetworkKeepsItsSoleNetwork)
{
    struct Case {
        std::vector<NetInterface> interfaces;
        std::string stored;
    };
    const std::vector<Case> cases{
        {{NetInterface{"eth1", "", "10.50.0.1", 24}}, "10.50.0.0/24"},
        // Two networks on the interface: the technician has to choose, nothing is guessed.
        {{NetInterface{"eth1", "", "10.50.0.1", 24}, NetInterface{"eth1", "", "192.168.7.2", 24}}, ""},
        {{NetInterface{"eth0", "", "10.50.0.1", 24}}, ""},
    };
    for (const auto& c : cases) {
        GuestRig g;
        g.build("");
        // Read fresh at the update, not from what the filter saw before.
        g.guest->networks();
        // The interfaces change only after the filter has read the empty snapshot, so an answer
        // from that earlier read would miss eth1.
        g.machine->interfaces = c.interfaces;
        g.update(R"({"guestNet": {"enabled": true, "mode": "interface", "interface": "eth1"}})");
        EXPECT_EQ(g.stored().interfaceNetwork, c.stored) << c.interfaces.size();
        EXPECT_EQ(g.guest->settings().interfaceNetwork, c.stored);
    }
}

TEST(LiveSessionGuestNet, ABadBlockIsRefusedAndChangesNothing)
{
    GuestRig g;
    g.build(R"({"guestNet": {"enabled": true, "mode": "range", "ranges": ["10.20.0.0/24"]}})");
    const GuestNetSettings before = g.guest->settings();
    for (const std::string patch :
         {R"({"guestNet": {"ranges": 5}, "port": 9001})", R"({"guestNet": {"ranges": ["127.0.0.1"]}})",
          R"({"guestNet": {"mode": "Range"}})", R"({"guestNet": {"ranges": []}})"}) {
        try {
            g.update(patch);
            ADD_FAILURE() << patch << " was accepted";
        } catch (const AdminSettings::MergeError& e) {
            // The kind is checked too, so a refusal for another reason does not pass.
            EXPECT_EQ(e.kind(), AdminSettings::MergeError::Kind::badGuestNet) << patch;
        }
        EXPECT_EQ(g.guest->settings(), before) << patch;
        EXPECT_EQ(g.stored(), before) << patch;
        EXPECT_EQ(g.rig.session->settings().guestNet, before) << patch;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
