/*
 * Exercises the history, video speaker and coupling roles of a LiveEngine on top of the session
 * that test::IdleService provides. ServicesRig builds the engine but leaves the server off,
 * because several answers differ between a stopped and a running server; a test calls
 * startServer() when it needs the second state. Operations go through call(), which waits for the
 * coroutine and hands back its value, so the tests read as plain sequences. Changes are then
 * checked from two sides, in the session's settings or the role's own state, and through undo and
 * redo.
 */
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// The session and the folder belong to the base class, so they are still alive when the engine
// member is destroyed.
struct ServicesRig : test::IdleService {
    LiveEnginePtr engine;

    ServicesRig()
    {
        // Comes first because create() below takes the session.
        setUp("");
        LiveEngine::Options options;
        options.configureServer = [](LiveServerConfig& c) {
            // Loopback and no Bonjour keep the test server unreachable from the network and
            // unannounced on it.
            c.host = "127.0.0.1";
            c.bonjour = false;
        };
        engine = LiveEngine::create(session, dir / "web", dir / "hls", nullptr, std::move(options));
    }
    ~ServicesRig()
    {
        // Runs in the destructor's body, while the engine and the session in the base still exist
        // to carry out the stop.
        if (engine) call([this] { return engine->serverEngine().stopServer(); });
    }
    // T has to be named by the caller, since it cannot be deduced from a lambda through
    // std::function. The result passes through an optional, so T needs no default constructor.
    template <class T> T call(std::function<asio::awaitable<T>()> op)
    {
        std::optional<T> out;
        await([&]() -> asio::awaitable<void> { out.emplace(co_await op()); });
        return std::move(*out);
    }
    // Chosen when no template argument is given, because deduction of T fails for a lambda.
    void call(std::function<asio::awaitable<void>()> op) { await(op); }
    void startServer()
    {
        // Port 0 lets the system pick a free port, so tests do not collide over a fixed one.
        call([this] { return engine->serverEngine().startServer(0); });
    }
    AppHistoryResult undo()
    {
        return call<AppHistoryResult>([this] { return engine->historyEngine().undo(); });
    }
    AppHistoryResult redo()
    {
        return call<AppHistoryResult>([this] { return engine->historyEngine().repeat(); });
    }
    AppVideoSpeaker video()
    {
        // Read without a check: LiveEngine has to give a value here, unlike the bare role, whose
        // answer is empty.
        return *call<std::optional<AppVideoSpeaker>>([this] { return engine->videoSpeakerEngine().videoSpeaker(); });
    }
};

TEST(LiveEngineServices, AnEmptyHistoryHasNothingToStepAndItsWatchStartsAtOnce)
{
    ServicesRig rig;
    EXPECT_EQ(rig.undo(), (AppHistoryResult{false, "Nichts zum Rückgängigmachen", std::nullopt}));
    EXPECT_EQ(rig.redo(), (AppHistoryResult{false, "Nichts zum Wiederholen", std::nullopt}));
    auto stream = rig.call<AsyncStream<AppHistoryState>>([&] { return rig.engine->historyEngine().historyWatch(); });
    std::optional<AppHistoryState> first;
    // No change has been made, so the value that next() gives here is the current state and not
    // news of a change.
    rig.await([&]() -> asio::awaitable<void> {
        auto next = co_await stream.next();
        first = next;
    });
    EXPECT_EQ(first, AppHistoryState{});
}

TEST(LiveEngineServices, UndoAndRedoOfTheNetworkChangeNameTheChangeAndItsArea)
{
    ServicesRig rig;
    rig.startServer();
    auto stream = rig.call<AsyncStream<AppHistoryState>>([&] { return rig.engine->historyEngine().historyWatch(); });
    std::vector<AppHistoryState> seen;
    // The reader runs detached on the session's strand and collects states while the calls below
    // drive the loop.
    asio::co_spawn(
        rig.session->strand(),
        [&]() -> asio::awaitable<void> {
            while (auto s = co_await stream.next()) seen.push_back(*s);
        },
        asio::detached);
    // The present port is passed back unchanged, so only the address differs; the entry is still
    // named after both.
    const auto port = rig.session->settings().port;
    rig.call(
        [&] { return rig.engine->serverEngine().saveNetworkSettings(AppNetworkSettings{port, "kirche.example"}); });
    EXPECT_EQ(rig.session->settings().publicAddress, "kirche.example");
    const auto undone = rig.undo();
    EXPECT_EQ(undone, (AppHistoryResult{true, "Netzwerk (Port, Adresse) rückgängig gemacht", "einstellungen"}));
    EXPECT_EQ(rig.session->settings().publicAddress, "");
    EXPECT_EQ(rig.redo(), (AppHistoryResult{true, "Netzwerk (Port, Adresse) wiederholt", "einstellungen"}));
    EXPECT_EQ(rig.session->settings().publicAddress, "kirche.example");
    // The change made one entry and the first redo used it up, so a second finds nothing.
    EXPECT_EQ(rig.redo().hint, "Nichts zum Wiederholen");
    // Two states are the least that shows an update: the empty one given at the start and one from
    // after the change. The change and its redo both leave the network entry as the one to undo.
    ASSERT_TRUE(rig.runUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.front(), AppHistoryState{});
    EXPECT_EQ(seen.back().revoke, "Netzwerk (Port, Adresse)");
}

TEST(LiveEngineServices, VideoSpeakerChangesAreRecordedAndRefusalsLeaveEverythingAsItWas)
{
    ServicesRig rig;
    rig.startServer();
    const auto before = rig.video();
    EXPECT_FALSE(before.settings.enabled);
    EXPECT_FALSE(before.status.enabled);
    EXPECT_EQ(before.status.picture, "aus");

    // Nothing given, or no JSON object: nothing changes and nothing is recorded.
    EXPECT_EQ(*rig.call<std::optional<AppVideoSpeaker>>(
                  [&] { return rig.engine->videoSpeakerEngine().videoSpeakerChange(std::nullopt, std::nullopt); }),
              before);
    // These fail at different depths: no JSON at all, JSON that is not an object, and objects
    // whose value the field does not take. Each must answer with the complete state from before.
    for (const std::string bad : {"kein json", "[1]", R"({"enabled": "ja"})", R"({"takt": "schnell"})"})
        EXPECT_EQ(*rig.call<std::optional<AppVideoSpeaker>>(
                      [&] { return rig.engine->videoSpeakerEngine().videoSpeakerChange(bad); }),
                  before)
            << bad;
    EXPECT_EQ(rig.undo().hint, "Nichts zum Rückgängigmachen");

    // Switch and source are given in one call, which the single undo below relies on.
    const auto changed = *rig.call<std::optional<AppVideoSpeaker>>(
        [&] { return rig.engine->videoSpeakerEngine().videoSpeakerChange(true, std::string("KIRCHE (Kamera 1)")); });
    EXPECT_TRUE(changed.settings.enabled);
    EXPECT_EQ(changed.settings.ndiSource, "KIRCHE (Kamera 1)");
    EXPECT_EQ(changed.status.source, "KIRCHE (Kamera 1)");
    EXPECT_TRUE(changed.status.enabled);
    EXPECT_EQ(rig.video(), changed);
    const auto undone = rig.undo();
    EXPECT_TRUE(undone.ok);
    EXPECT_EQ(undone.area, "video");
    // One step takes back both the switch and the source, as the whole settings equal those from
    // the start.
    EXPECT_EQ(rig.video().settings, before.settings);
    EXPECT_EQ(rig.call<std::optional<VideoPreviewFrame>>(
                  [&] { return rig.engine->videoSpeakerEngine().videoSpeakerPreview(); }),
              std::nullopt);
}

TEST(LiveEngineServices, CouplingShowsTheStoreWhileStoppedAndTheHubWhileRunning)
{
    ServicesRig rig;
    const auto stopped =
        rig.call<std::optional<AppCouplingHubState>>([&] { return rig.engine->couplingEngine().hubState(); });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(*stopped, (AppCouplingHubState{false, false, std::nullopt, true, std::nullopt, 0, {}, {}}));
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->couplingEngine().hubAddressSet("presenter", "10.0.0.5:8080"); }),
              "Server ist aus");
    // The password can be set while the server is off; a refusal keeps its text.
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->couplingEngine().couplingPasswordSet(std::string("kurz")); }),
              "Passwort muss 6–200 Zeichen haben");
    // The refused password has four characters, below the minimum of six; this one has nine. These
    // setters answer with the text of a refusal, so nullopt means the change was taken.
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->couplingEngine().couplingPasswordSet(std::string("geheim123")); }),
              std::nullopt);
    const auto isSet =
        rig.call<std::optional<AppCouplingHubState>>([&] { return rig.engine->couplingEngine().hubState(); });
    EXPECT_TRUE(isSet->passwordSet);
    EXPECT_EQ(isSet->checkCode->size(), 4u);
    // With the server off, these two have no result to compare; they only have to come to an end.
    rig.call([&] { return rig.engine->couplingEngine().hubCheck(); });
    rig.call([&] { return rig.engine->couplingEngine().hubBonjour(false); });

    rig.startServer();
    const auto running =
        rig.call<std::optional<AppCouplingHubState>>([&] { return rig.engine->couplingEngine().hubState(); });
    EXPECT_TRUE(running->serverRunning);
    EXPECT_TRUE(running->apps.empty());
    // With the server running, the refusal is about the address itself and no longer about the
    // server. It leaves no entry behind, as the single app counted further down shows.
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->couplingEngine().hubAddressSet("presenter", "10.0.0.5:8765"); }),
              "adresse ungültig (z. B. 10.0.0.5:8080)");
    // A port that nobody answers on here: the check finds the app unreachable.
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->couplingEngine().hubAddressSet("presenter", "127.0.0.1:9"); }),
              std::nullopt);
    // Read straight after the set, without waiting: the phase already holds the outcome of the
    // check.
    const auto entered =
        rig.call<std::optional<AppCouplingHubState>>([&] { return rig.engine->couplingEngine().hubState(); });
    ASSERT_EQ(entered->apps.size(), 1u);
    EXPECT_TRUE(entered->apps[0].fromHand);
    EXPECT_EQ(entered->apps[0].address, "127.0.0.1:9");
    EXPECT_EQ(entered->apps[0].phase, "nicht_erreichbar");
    EXPECT_EQ(entered->manual, 1);
    EXPECT_EQ(entered->manualPerKind.at("presenter"), "127.0.0.1:9");
    // The address was the latest change, so it is what undo takes back, and the count of manual
    // entries falls from 1 to 0.
    EXPECT_EQ(rig.undo().hint, "Verbundene Apps: Adressen rückgängig gemacht");
    const auto undone =
        rig.call<std::optional<AppCouplingHubState>>([&] { return rig.engine->couplingEngine().hubState(); });
    EXPECT_EQ(undone->manual, 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
