#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

struct ServicesRig : test::IdleService {
    LiveEnginePtr engine;

    ServicesRig()
    {
        setUp("");
        LiveEngine::Options options;
        options.configureServer = [](LiveServerConfig& c) {
            c.host = "127.0.0.1";
            c.bonjour = false;
        };
        engine = LiveEngine::create(session, dir / "web", dir / "hls", nullptr, std::move(options));
    }
    ~ServicesRig()
    {
        if (engine) call([this] { return engine->stopServer(); });
    }
    template <class T> T call(std::function<asio::awaitable<T>()> op)
    {
        std::optional<T> out;
        await([&]() -> asio::awaitable<void> { out.emplace(co_await op()); });
        return std::move(*out);
    }
    void call(std::function<asio::awaitable<void>()> op) { await(op); }
    void startServer()
    {
        call([this] { return engine->startServer(0); });
    }
    AppVerlaufErgebnis undo()
    {
        return call<AppVerlaufErgebnis>([this] { return engine->rueckgaengig(); });
    }
    AppVerlaufErgebnis redo()
    {
        return call<AppVerlaufErgebnis>([this] { return engine->wiederholen(); });
    }
    AppVideoSprecher video()
    {
        return *call<std::optional<AppVideoSprecher>>([this] { return engine->videoSprecher(); });
    }
};

TEST(LiveEngineServices, AnEmptyHistoryHasNothingToStepAndItsWatchStartsAtOnce)
{
    ServicesRig rig;
    EXPECT_EQ(rig.undo(), (AppVerlaufErgebnis{false, "Nichts zum Rückgängigmachen", std::nullopt}));
    EXPECT_EQ(rig.redo(), (AppVerlaufErgebnis{false, "Nichts zum Wiederholen", std::nullopt}));
    auto stream = rig.call<AsyncStream<AppVerlaufStand>>([&] { return rig.engine->verlaufBeobachten(); });
    std::optional<AppVerlaufStand> first;
    rig.await([&]() -> asio::awaitable<void> {
        auto next = co_await stream.next();
        first = next;
    });
    EXPECT_EQ(first, AppVerlaufStand{});
}

TEST(LiveEngineServices, UndoAndRedoOfTheNetworkChangeNameTheChangeAndItsArea)
{
    ServicesRig rig;
    rig.startServer();
    auto stream = rig.call<AsyncStream<AppVerlaufStand>>([&] { return rig.engine->verlaufBeobachten(); });
    std::vector<AppVerlaufStand> seen;
    asio::co_spawn(
        rig.session->strand(),
        [&]() -> asio::awaitable<void> {
            while (auto s = co_await stream.next()) seen.push_back(*s);
        },
        asio::detached);
    const auto port = rig.session->settings().port;
    rig.call([&] { return rig.engine->saveNetworkSettings(AppNetworkSettings{port, "kirche.example"}); });
    EXPECT_EQ(rig.session->settings().publicAddress, "kirche.example");
    const auto undone = rig.undo();
    EXPECT_EQ(undone, (AppVerlaufErgebnis{true, "Netzwerk (Port, Adresse) rückgängig gemacht", "einstellungen"}));
    EXPECT_EQ(rig.session->settings().publicAddress, "");
    EXPECT_EQ(rig.redo(), (AppVerlaufErgebnis{true, "Netzwerk (Port, Adresse) wiederholt", "einstellungen"}));
    EXPECT_EQ(rig.session->settings().publicAddress, "kirche.example");
    EXPECT_EQ(rig.redo().hinweis, "Nichts zum Wiederholen");
    ASSERT_TRUE(rig.runUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.front(), AppVerlaufStand{});
    EXPECT_EQ(seen.back().widerrufen, "Netzwerk (Port, Adresse)");
}

TEST(LiveEngineServices, VideoSpeakerChangesAreRecordedAndRefusalsLeaveEverythingAsItWas)
{
    ServicesRig rig;
    rig.startServer();
    const auto before = rig.video();
    EXPECT_FALSE(before.settings.enabled);
    EXPECT_FALSE(before.status.enabled);
    EXPECT_EQ(before.status.bild, "aus");

    // Nothing given, or no JSON object: nothing changes and nothing is recorded.
    EXPECT_EQ(*rig.call<std::optional<AppVideoSprecher>>(
                  [&] { return rig.engine->videoSprecherAendern(std::nullopt, std::nullopt); }),
              before);
    for (const std::string bad : {"kein json", "[1]", R"({"enabled": "ja"})", R"({"takt": "schnell"})"})
        EXPECT_EQ(*rig.call<std::optional<AppVideoSprecher>>([&] { return rig.engine->videoSprecherAendern(bad); }),
                  before)
            << bad;
    EXPECT_EQ(rig.undo().hinweis, "Nichts zum Rückgängigmachen");

    const auto changed = *rig.call<std::optional<AppVideoSprecher>>(
        [&] { return rig.engine->videoSprecherAendern(true, std::string("KIRCHE (Kamera 1)")); });
    EXPECT_TRUE(changed.settings.enabled);
    EXPECT_EQ(changed.settings.ndiSource, "KIRCHE (Kamera 1)");
    EXPECT_EQ(changed.status.quelle, "KIRCHE (Kamera 1)");
    EXPECT_TRUE(changed.status.enabled);
    EXPECT_EQ(rig.video(), changed);
    const auto undone = rig.undo();
    EXPECT_TRUE(undone.ok);
    EXPECT_EQ(undone.bereich, "video");
    EXPECT_EQ(rig.video().settings, before.settings);
    EXPECT_EQ(rig.call<std::optional<VideoVorschauBild>>([&] { return rig.engine->videoSprecherVorschau(); }),
              std::nullopt);
}

TEST(LiveEngineServices, CouplingShowsTheStoreWhileStoppedAndTheHubWhileRunning)
{
    ServicesRig rig;
    const auto stopped = rig.call<std::optional<AppZentraleStand>>([&] { return rig.engine->zentraleStand(); });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(*stopped, (AppZentraleStand{false, false, std::nullopt, true, std::nullopt, 0, {}, {}}));
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->zentraleAdresseSetzen("presenter", "10.0.0.5:8080"); }),
              "Server ist aus");
    // The password can be set while the server is off; a refusal keeps its text.
    EXPECT_EQ(
        rig.call<std::optional<std::string>>([&] { return rig.engine->kopplungsPasswortSetzen(std::string("kurz")); }),
        "Passwort muss 6–200 Zeichen haben");
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->kopplungsPasswortSetzen(std::string("geheim123")); }),
              std::nullopt);
    const auto gesetzt = rig.call<std::optional<AppZentraleStand>>([&] { return rig.engine->zentraleStand(); });
    EXPECT_TRUE(gesetzt->passwortGesetzt);
    EXPECT_EQ(gesetzt->pruefzeichen->size(), 4u);
    rig.call([&] { return rig.engine->zentralePruefen(); });
    rig.call([&] { return rig.engine->zentraleBonjour(false); });

    rig.startServer();
    const auto running = rig.call<std::optional<AppZentraleStand>>([&] { return rig.engine->zentraleStand(); });
    EXPECT_TRUE(running->serverLaeuft);
    EXPECT_TRUE(running->apps.empty());
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->zentraleAdresseSetzen("presenter", "10.0.0.5:8765"); }),
              "adresse ungültig (z. B. 10.0.0.5:8080)");
    // A port that nobody answers on here: the check finds the app unreachable.
    EXPECT_EQ(rig.call<std::optional<std::string>>(
                  [&] { return rig.engine->zentraleAdresseSetzen("presenter", "127.0.0.1:9"); }),
              std::nullopt);
    const auto entered = rig.call<std::optional<AppZentraleStand>>([&] { return rig.engine->zentraleStand(); });
    ASSERT_EQ(entered->apps.size(), 1u);
    EXPECT_TRUE(entered->apps[0].vonHand);
    EXPECT_EQ(entered->apps[0].adresse, "127.0.0.1:9");
    EXPECT_EQ(entered->apps[0].zustand, "nicht_erreichbar");
    EXPECT_EQ(entered->manuell, 1);
    EXPECT_EQ(entered->manuellJeArt.at("presenter"), "127.0.0.1:9");
    EXPECT_EQ(rig.undo().hinweis, "Verbundene Apps: Adressen rückgängig gemacht");
    const auto undone = rig.call<std::optional<AppZentraleStand>>([&] { return rig.engine->zentraleStand(); });
    EXPECT_EQ(undone->manuell, 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
