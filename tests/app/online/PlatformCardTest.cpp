// The online-sending card's model over a scripted engine: it asks only while on screen, and each
// control sends its operation.

#include "app/online/PlatformCard.hpp"

#include <QSignalSpy>

#include "app/account/AccountView.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct PlatformCardTest : AppModelFixture {
    PlatformCard& card()
    {
        auto s = setup();
        s.kanzelfunk = true;
        make(std::move(s));
        return *model->onlineObject();
    }
    void setView(PlatformView a)
    {
        std::lock_guard lock(engine->mutex);
        engine->online = std::move(a);
    }
    static PlatformView online()
    {
        PlatformView a;
        a.path = PlatformPath::online;
        return a;
    }
};

TEST_F(PlatformCardTest, ItAsksOnlyWhileOnScreen)
{
    setView(online());
    auto& k = card();
    settle();
    clock->advance(3);
    settle();
    EXPECT_EQ(engine->count("onlineAnsicht"), 0u);
    k.setActive(true);
    ASSERT_TRUE(until([&] { return k.present(); }));
    clock->advance(1);
    ASSERT_TRUE(until([&] { return engine->count("onlineAnsicht") == 2; }));
    k.setActive(false);
    settle();
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("onlineAnsicht"), 2u);
}

// The status page's card and the QR page follow the same model; the page that comes may say so
// before the one that goes.
TEST_F(PlatformCardTest, ItAsksWhileAnyPageShowsIt)
{
    setView(online());
    auto& k = card();
    k.setActive(true);
    k.setActive(true);
    k.setActive(false);
    ASSERT_TRUE(until([&] { return k.present(); }));
    clock->advance(1);
    ASSERT_TRUE(until([&] { return engine->count("onlineAnsicht") == 2; }));
    k.setActive(false);
    k.setActive(false);
    settle();
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("onlineAnsicht"), 2u);
    // One more "hidden" than "shown" does not leave it deaf to the next page.
    k.setActive(true);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return engine->count("onlineAnsicht") >= 3; }));
}

TEST_F(PlatformCardTest, TheStartReasonFollowsTheAccountAndTheLocalSession)
{
    setView(online());
    {
        std::lock_guard lock(engine->mutex);
        engine->account = AccountState{};
        engine->account->phase = AccountPhase::signedOut;
    }
    auto& k = card();
    k.setActive(true);
    ASSERT_TRUE(until([&] { return k.present() && model->accountObject()->present(); }));
    settle();
    EXPECT_EQ(k.card()["startReason"].toString(), "Zuerst im Konto anmelden.");
    SessionInfo live;
    live.live = true;
    engine->pushStatus(live);
    ASSERT_TRUE(until([&] { return k.card()["startReason"].toString() == "Erst die lokale Sitzung beenden."; }));
    EXPECT_FALSE(k.card()["startActive"].toBool());
    EXPECT_FALSE(k.card()["pathChangeable"].toBool());
}

TEST_F(PlatformCardTest, ATempoChangeReplacesOnlyItsField)
{
    auto a = online();
    a.active = true;
    a.phase = PlatformPhase::running();
    a.tempo = {TempoSetting::Mode::auto_, TempoSetting::BaseTempo::brisk, false};
    setView(a);
    auto& k = card();
    k.setActive(true);
    ASSERT_TRUE(until([&] { return k.present(); }));
    k.tempoModeSet("manuell");
    EXPECT_TRUE(until([&] { return engine->count("onlineTempoSetzen manuell zuegig aus") == 1; }));
    k.tempoReasonSet("ruhig");
    EXPECT_TRUE(until([&] { return engine->count("onlineTempoSetzen auto ruhig aus") == 1; }));
    k.speedUpSet(true);
    EXPECT_TRUE(until([&] { return engine->count("onlineTempoSetzen auto zuegig an") == 1; }));
    k.tempoModeSet("schnell");
    settle();
    EXPECT_EQ(engine->count("onlineTempoSetzen schnell zuegig aus"), 0u);
}

TEST_F(PlatformCardTest, EveryControlCallsItsOperation)
{
    auto a = online();
    a.listenersURL = "https://hoeren.example.org/st-petri?k=42";
    a.listenersDisplay = "hoeren.example.org/st-petri";
    setView(a);
    auto& k = card();
    k.setActive(true);
    ASSERT_TRUE(until([&] { return k.present(); }));
    k.pathSet("lokal");
    k.pathSet("irgendwo");
    k.autostartSet(false);
    k.start();
    k.stop();
    k.extend(15);
    k.guardDiscard();
    k.gateSet("pause");
    k.speakerChoose("auto-dolmetscher");
    k.speakersReload();
    for (const char* call : {"onlineWegSetzen lokal", "onlineAutostartSetzen aus", "onlineStarten", "onlineStoppen",
                             "onlineVerlaengern 15", "onlineWaechterVerwerfen", "onlineTorSetzen pause",
                             "onlineSprecherWaehlen auto-dolmetscher", "onlineSprecherNeuLaden"})
        EXPECT_TRUE(until([&] { return engine->count(call) == 1; })) << call;
    EXPECT_EQ(engine->count("onlineWegSetzen irgendwo"), 0u);

    k.linkCopy();
    EXPECT_EQ(platform->copied, std::vector<std::string>{"https://hoeren.example.org/st-petri?k=42"})
        << "the full address, not the shown text";
}

TEST_F(PlatformCardTest, TheChipsAreARowModelWhileSending)
{
    auto a = online();
    setView(a);
    auto& k = card();
    k.setActive(true);
    ASSERT_TRUE(until([&] { return k.present(); }));
    EXPECT_TRUE(k.chips().empty());
    a.active = true;
    a.phase = PlatformPhase::running();
    PlatformSpeaker s;
    s.id = "s1";
    s.name = "Lenz";
    a.speaker = {s};
    setView(a);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return k.chips().size() == 2; }));
    EXPECT_EQ(k.chips().rows()[1].name, "Lenz");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
