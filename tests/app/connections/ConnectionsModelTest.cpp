#include "app/connections/KelvaneConnectionsModel.hpp"
#include "app/model/AppModelHarness.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

TEST_F(AppModelFixture, TheConnectionsModelIsMadeOnceWithTheOtherThreeKinds)
{
    auto& m = make();
    auto& first = m.connections();
    EXPECT_EQ(&first, &m.connections());
    EXPECT_EQ(first.shownApps, (std::vector<KelvaneApp>{KelvaneApp::presenter, KelvaneApp::show, KelvaneApp::bridge}));
    EXPECT_FALSE(first.brand.name);
    EXPECT_FALSE(first.brand.extra);
    EXPECT_FALSE(first.brand.role);
    EXPECT_TRUE(first.helpLink.ends_with("/apps/hilfe"));
    EXPECT_EQ(first.services().size(), 2u);
    EXPECT_EQ(first.net().score, KelvaneNetState::Score::unknown);
    first.setupOpen();
    EXPECT_TRUE(m.setupShow());
}

TEST_F(AppModelFixture, TheProductEditionBringsItsBrandAndHelp)
{
    auto s = setup();
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    auto& v = m.connections();
    EXPECT_EQ(v.brand.name, Edition::nameFor(true));
    EXPECT_EQ(v.brand.extra, "Live-Übersetzung für Gottesdienste");
    EXPECT_EQ(v.brand.role, "Übersetzt die Predigt live – als Text und Stimme aufs Handy.");
    EXPECT_TRUE(v.helpLink.ends_with("/hilfe"));
    EXPECT_TRUE(v.services().empty());
    EXPECT_EQ(v.shownApps.size(), 3u);
}

TEST_F(AppModelFixture, TheConnectionsActionsGoThroughTheEngine)
{
    AppCouplingHubState state;
    state.passwordSet = true;
    state.apps.push_back(
        AppCouplingHubState::App{"presenter", "Pult", std::string("10.0.0.2:9000"), "gekoppelt", {}, {}, false});
    engine->hub = state;
    auto& m = make();
    auto& v = m.connections();
    v.refresh({});
    ASSERT_TRUE(until([&] { return v.passwordSet(); }));
    ASSERT_EQ(v.apps().size(), 1u);
    EXPECT_EQ(v.apps()[0].phase, KelvaneConnectionPhase::connected);
}

TEST_F(AppModelFixture, TheSetupMarkerIsLeftAloneForDemoAndOtherDataFolders)
{
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{}, true},
        {{"--data-dir"}, true},
        {{"--data-dir", "/tmp/x"}, false},
        {{"--port", "1", "--demo"}, false},
    };
    for (const auto& [args, marked] : cases) {
        defaults = std::make_shared<MemoryDefaults>();
        auto& m = make(args);
        m.setupDoneRemember();
        EXPECT_EQ(defaults->contains(KelvaneSetupMarker::doneKey), marked) << args.size();
        model.reset();
    }
}

TEST_F(AppModelFixture, TheSetupAssistantOpensWhenNeededUnlessTheCommandLineSaysOtherwise)
{
    {
        auto& m = make({"--demo"});
        m.checkSetupAssistant();
        settle();
        EXPECT_EQ(engine->count("zentraleStand"), 0u);
        EXPECT_FALSE(m.setupShow());
        model.reset();
    }
    {
        auto& m = make({"--data-dir", "/tmp/x"});
        m.checkSetupAssistant();
        ASSERT_TRUE(until([&] { return engine->count("zentraleStand") == 1; }));
        settle();
        EXPECT_FALSE(m.setupShow());
        model.reset();
    }
    {
        // No coupling state: the setup is needed, and nothing marked it done.
        auto& m = make({"--no-start"});
        m.checkSetupAssistant();
        ASSERT_TRUE(until([&] { return m.setupShow(); }));
        model.reset();
    }
    {
        AppCouplingHubState state;
        state.passwordSet = true;
        engine->hub = state;
        auto& m = make({"--no-start"});
        m.checkSetupAssistant();
        ASSERT_TRUE(until([&] { return defaults->contains(KelvaneSetupMarker::doneKey); }));
        EXPECT_FALSE(m.setupShow());
        model.reset();
    }
    EXPECT_TRUE(KelvaneSetupMarker::atStartShow(false, {"--einrichtung"}, *defaults));
    EXPECT_FALSE(KelvaneSetupMarker::atStartShow(true, {"--ohne-einrichtung"}, *defaults));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
