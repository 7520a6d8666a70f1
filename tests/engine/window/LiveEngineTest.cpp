/*
 * Tests LiveEngine's own work around a session: starting and stopping the server with its control
 * adapters, the streams a window reads, and the settings changes it sends. EngineRig builds the
 * engine with fake adapters that record what is done to them, and run() drives one operation on
 * the session's strand and returns its failure instead of throwing. The order inside a start and a
 * stop is observed through the adapters and through delays set in the server's configuration.
 * Failed saves are provoked with files and folders standing in each other's place, which does not
 * depend on access rights.
 */
#include "engine/window/LiveEngine.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "core/util/ErrorText.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "fakes/FakeControlAdapters.hpp"
#include "server/LiveServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Records what the engine's stop had done already when the adapters were stopped.
class OrderedAdapters final : public ControlAdapters {
public:
    // Called from within stop(), so the hook sees the engine in the middle of its own
    // stopServer().
    std::function<void()> onStop;
    // Keeps the applied settings in order; currentSettings() answers with the latest, or with
    // defaults while there are none.
    std::vector<ControlSettings> applied;
    int observed = 0;
    int stops = 0;

    Task<ControlSettings> currentSettings() override { co_return applied.empty() ? ControlSettings{} : applied.back(); }
    Task<void> apply(ControlSettings settings) override
    {
        applied.push_back(std::move(settings));
        co_return;
    }
    Task<ControlAdaptersStatus> status() override { co_return ControlAdaptersStatus{}; }
    Task<std::string> test(ControlAdapterKind) override { co_return std::string(); }
    Task<void> observe(std::shared_ptr<SessionStatusController>) override
    {
        // Only counted: the controller is not kept, so these adapters do not prolong the session's
        // life.
        ++observed;
        co_return;
    }
    Task<void> stop() override
    {
        ++stops;
        if (onStop) onStop();
        co_return;
    }
};

struct EngineRig : test::IdleService {
    LiveEnginePtr engine;
    // Shares ownership of the adapters made, so a test can still read their counters after the
    // engine has let go of them.
    std::vector<std::shared_ptr<OrderedAdapters>> adapters;

    // Builds the session and the engine but starts no server. A test can therefore still write
    // files that are read at the start. The factory captures this, so the rig must stay where it
    // is.
    void make(const std::string& settings = "", LiveEngine::Options options = {},
              const std::function<void(LiveSessionConfig&)>& adjust = {})
    {
        // adjust changes the session's configuration, so it has to be handed over here, before the
        // engine is created with the finished session.
        setUp(settings, 0, adjust);
        options.makeControlAdapters = [this] {
            adapters.push_back(std::make_shared<OrderedAdapters>());
            return adapters.back();
        };
        // The test's hook is copied out before the member is replaced; the new hook calls that
        // copy.
        auto configure = options.configureServer;
        options.configureServer = [configure](LiveServerConfig& c) {
            // The test's own hook sees the configuration as the engine made it.
            if (configure) configure(c);
            // Set after the test's hook, so no test can open the server to the network by
            // accident.
            c.host = "127.0.0.1";
            c.bonjour = false;
        };
        engine = LiveEngine::create(session, dir / "web", dir / "hls", nullptr, std::move(options));
    }

    // Runs an engine operation to its end; its failure, if any.
    std::exception_ptr run(std::function<asio::awaitable<void>()> op)
    {
        // op stays alive in this frame until the coroutine has ended. That matters for coroutine
        // lambdas, which reach their captures through the closure object and not through a copy in
        // the coroutine.
        bool done = false;
        std::exception_ptr error;
        asio::co_spawn(session->strand(), op(), [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that has one.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return error;
    }

    ~EngineRig()
    {
        // Also reached after a test has stopped the server itself, so a stop with nothing running
        // must be harmless.
        if (engine) run([this] { return engine->serverEngine().stopServer(); });
    }
};

// Reads `stream` on the session's strand into `into` until it ends.
template <class T> void collect(test::SessionRig& rig, AsyncStream<T>& stream, std::vector<T>& into)
{
    // The detached reader holds references to stream and into, so both must outlive it. Tests
    // therefore cancel the stream and let the loop run a little longer before their locals go.
    asio::co_spawn(
        rig.session->strand(),
        [&]() -> asio::awaitable<void> {
            while (auto value = co_await stream.next()) into.push_back(std::move(*value));
        },
        asio::detached);
}

// Turns a failure into a LiveEngineError to inspect. No failure gives an empty optional; a failure
// of another type gives one too, but also marks the test as failed.
std::optional<LiveEngineError> engineError(std::exception_ptr e)
{
    if (!e) return std::nullopt;
    try {
        std::rethrow_exception(e);
    } catch (const LiveEngineError& error) {
        return error;
    } catch (...) {
        ADD_FAILURE() << "not a LiveEngineError";
    }
    return std::nullopt;
}

TEST(LiveEngineServer, StartsOnAFreePortWithAdaptersFromTheControlFile)
{
    EngineRig rig;
    rig.make();
    // Written after the engine was made and before the start, so the test also shows that the file
    // is read at the start.
    test::writeText(rig.dir / "control-adapters.json", R"({"oscEnabled": true})");
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    ASSERT_TRUE(rig.engine->server());
    EXPECT_FALSE(rig.engine->starting());
    ASSERT_EQ(rig.adapters.size(), 1u);
    ASSERT_EQ(rig.adapters[0]->applied.size(), 1u);
    EXPECT_TRUE(rig.adapters[0]->applied[0].oscEnabled);
    EXPECT_EQ(rig.adapters[0]->observed, 1);
    EXPECT_EQ(rig.engine->controlAdapters(), rig.adapters[0]);
}

// Compares only the beginning of the message, which may go on with details.
bool loggedAt(const test::SessionRig& rig, LogLevel level, const std::string& start)
{
    for (const auto& line : rig.session->service().log)
        if (line.level == level && line.message.starts_with(start)) return true;
    return false;
}

TEST(LiveEngineServer, ABrokenControlFileIsKeptAsideAndAFailedSaveReachesTheRoute)
{
    EngineRig rig;
    rig.make();
    test::writeText(rig.dir / "control-adapters.json", "{kaputt");
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    // An unreadable file does not stop the start: the adapters get default settings.
    EXPECT_TRUE(rig.adapters[0]->applied.at(0) == ControlSettings{});
    // Moving the broken file away also frees its name; create_directories() below would fail if a
    // regular file still stood there.
    EXPECT_TRUE(loggedAt(rig, LogLevel::warning, "Steuerungs-Einstellungen unlesbar, beiseitegelegt"));

    // A folder where the file should be: the save fails, and the route that asked answers why
    // before the adapters take the change.
    std::filesystem::create_directories(rig.dir / "control-adapters.json" / "x");
    ControlSettings changed;
    changed.oscEnabled = true;
    // Calls the hook that the engine put into the server's configuration, which is the way a route
    // reports a change, without sending a request.
    const auto error = rig.run([&] { return rig.engine->server()->config().onControlSettingsChanged(changed); });
    ASSERT_TRUE(error) << "a change not on disk was stored";
    EXPECT_EQ(errorText(error), "control-adapters.json nicht gespeichert: an Stelle der Datei steht ein Ordner");
}

TEST(LiveEngineServer, ASecondStartWhileTheFirstWaitsIsRefused)
{
    EngineRig rig;
    LiveEngine::Options options;
    // The delay keeps the first start waiting long enough for the second to arrive in the
    // meantime.
    options.configureServer = [](LiveServerConfig& c) { c.timings.listenDelay = 200ms; };
    rig.make("", options);
    int done = 0;
    std::exception_ptr first, second;
    // Both starts are queued on the same strand before the loop runs, so the first is under way
    // when the second has its turn.
    asio::co_spawn(rig.session->strand(), rig.engine->serverEngine().startServer(0), [&](std::exception_ptr e) {
        first = e;
        ++done;
    });
    asio::co_spawn(rig.session->strand(), rig.engine->serverEngine().startServer(0), [&](std::exception_ptr e) {
        second = e;
        ++done;
    });
    ASSERT_TRUE(rig.runUntil([&] { return done == 2; }));
    EXPECT_FALSE(first);
    auto error = engineError(second);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LiveEngineError::Kind::alreadyRunning);
    EXPECT_STREQ(error->what(), "Server läuft schon oder startet gerade");
    // Running is as refused as starting.
    EXPECT_EQ(engineError(rig.run([&] { return rig.engine->serverEngine().startServer(0); }))->kind(),
              LiveEngineError::Kind::alreadyRunning);
}

TEST(LiveEngineServer, APortInUseFailsWithTheServersTextAndAFreePortThenWorks)
{
    EngineRig rig;
    rig.make();
    // Binding to port 0 takes some free port and holds it for the whole test, so the start below
    // is sure to find it occupied.
    asio::ip::tcp::acceptor taken(rig.io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const int port = taken.local_endpoint().port();
    auto error = engineError(rig.run([&] { return rig.engine->serverEngine().startServer(port); }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), LiveEngineError::Kind::startFailed);
    EXPECT_EQ(error->port(), port);
    EXPECT_EQ(error->reason(), "Port belegt (läuft schon eine andere Instanz?)");
    // The full text is the port followed by the reason: for port 5000 it would begin with "Port
    // 5000: Port belegt".
    EXPECT_EQ(std::string(error->what()), "Port " + std::to_string(port) + ": " + error->reason());
    EXPECT_FALSE(rig.engine->server());
    EXPECT_FALSE(rig.engine->controlAdapters());
    // The adapters were built before the server failed to listen, so the failed start has to stop
    // them again.
    EXPECT_EQ(rig.adapters[0]->stops, 1);

    // The occupied port is still held; port 0 lets the system choose another, and nothing of the
    // failed start is in the way.
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    EXPECT_TRUE(rig.engine->server());
}

TEST(LiveEngineServer, AServerThatDoesNotListenInTimeFails)
{
    EngineRig rig;
    LiveEngine::Options options;
    // The engine gives up after 50 ms while the server would listen only after 10 s, so the
    // deadline is reached reliably.
    options.listenWait = 50ms;
    options.configureServer = [](LiveServerConfig& c) { c.timings.listenDelay = 10s; };
    rig.make("", options);
    auto error = engineError(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), "lauscht nach 3 s nicht");
    EXPECT_FALSE(rig.engine->server());
    EXPECT_FALSE(rig.engine->starting());
    EXPECT_FALSE(rig.engine->controlAdapters());
}

TEST(LiveEngineServer, ACancelledStartStopsTheAdaptersAndFreesTheirPorts)
{
    // Uses the service directly because EngineRig would put in fake adapters, which hold no port.
    // Here the engine's real ones are needed.
    test::IdleService base;
    LiveEngine::Options options;
    // The server would listen after 10 s and the engine waits 5 s, which leaves ample time to
    // cancel during the wait.
    options.listenWait = 5s;
    options.configureServer = [](LiveServerConfig& c) {
        c.host = "127.0.0.1";
        c.bonjour = false;
        c.timings.listenDelay = 10s;
    };
    base.setUp("", 0, {});
    // A port that was free a moment ago, for the RossTalk server the adapters start.
    int port = 0;
    {
        asio::ip::tcp::acceptor probe(base.io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        port = probe.local_endpoint().port();
        // Shows that the check recognises a port this process holds; without that, the negative
        // check at the end would prove nothing. The probe closes with its block and frees the port
        // for the adapters.
        ASSERT_TRUE(test::processHoldsTCPPort(port));
    }
    test::writeText(base.dir / "control-adapters.json",
                    R"({"rossTalkEnabled": true, "rossTalkPort": )" + std::to_string(port) + "}");
    auto engine = LiveEngine::create(base.session, base.dir / "web", base.dir / "hls", nullptr, options);
    asio::cancellation_signal cancel;
    bool done = false;
    std::exception_ptr error;
    // The slot belongs to the completion handler, from which co_spawn takes it for the whole
    // coroutine. The signal has to live until the operation has ended.
    asio::co_spawn(base.session->strand(), engine->serverEngine().startServer(0),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e) {
                       error = e;
                       done = true;
                   }));
    // Once the adapters exist, the start has passed their creation and is on its way to the wait
    // for the server.
    ASSERT_TRUE(base.runUntil([&] { return engine->controlAdapters() != nullptr; }));
    // Emitted on the strand the start runs on, since a cancellation signal must not be raised
    // alongside the operation it cancels. The type is terminal because a spawned coroutine reacts
    // only to that by default.
    asio::post(base.session->strand(), [&] { cancel.emit(asio::cancellation_type::terminal); });
    ASSERT_TRUE(base.runUntil([&] { return done; }));
    ASSERT_TRUE(error);
    bool aborted = false;
    try {
        std::rethrow_exception(error);
    } catch (const boost::system::system_error& e) {
        // A cancelled start ends with Asio's own abort code and not with a LiveEngineError, so a
        // caller can tell it from a failed one.
        aborted = e.code() == asio::error::operation_aborted;
    }
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(engine->controlAdapters());
    EXPECT_FALSE(engine->server());
    // The RossTalk port is free again.
    EXPECT_FALSE(test::processHoldsTCPPort(port));
    bool shut = false;
    // There is no EngineRig destructor here, so the test shuts the engine down itself while the
    // session can still run it.
    asio::co_spawn(base.session->strand(), engine->shutdown(), [&](std::exception_ptr) { shut = true; });
    base.runUntil([&] { return shut; });
}

TEST(LiveEngineServer, StopEndsTheSessionThenTheAdaptersThenTheServer)
{
    EngineRig rig;
    rig.make();
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    // The service must be live before the stop, or there would be no session end to observe.
    rig.await([&] { return rig.engine->serviceEngine().start(); });
    ASSERT_TRUE(rig.session->service().live);
    // Both flags start with the opposite of what is expected, so the test also fails if the hook
    // is never called.
    bool liveAtAdapterStop = true;
    bool serverAtAdapterStop = false;
    rig.adapters[0]->onStop = [&] {
        liveAtAdapterStop = rig.session->service().live;
        serverAtAdapterStop = rig.engine->server() != nullptr;
    };
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().stopServer(); }));
    EXPECT_FALSE(liveAtAdapterStop);
    EXPECT_TRUE(serverAtAdapterStop);
    EXPECT_FALSE(rig.engine->server());
    EXPECT_FALSE(rig.engine->controlAdapters());

    // Nothing runs: only the session is stopped; a new start builds new adapters.
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().stopServer(); }));
    EXPECT_FALSE(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    // The first adapters are not used again: the second start asked the factory for new ones.
    EXPECT_EQ(rig.adapters.size(), 2u);
}

TEST(LiveEngineServer, TheServerGetsTheEnginesFilesHistoryAndBonjourSwitch)
{
    EngineRig rig;
    std::optional<LiveServerConfig> seen;
    LiveEngine::Options options;
    // The copy is taken before the rig's own hook switches Bonjour off. Taken later, it would show
    // false whatever the engine had decided.
    options.configureServer = [&](LiveServerConfig& c) { seen = c; };
    rig.make("", options);
    // Present, even empty, the variable switches Bonjour off.
    ::setenv("KELVANELIVE_NO_BONJOUR", "", 1);
    // The variable is set only after the engine was made, so it must still be looked at when the
    // server starts.
    rig.run([&] { return rig.engine->serverEngine().startServer(0); });
    ::unsetenv("KELVANELIVE_NO_BONJOUR");
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->bonjour);
    EXPECT_EQ(seen->sessionsFile, rig.dir / "admin-sessions.json");
    EXPECT_EQ(seen->hubFile, rig.dir / "zentrale.json");
    EXPECT_EQ(seen->playbackFile, rig.dir / "playback.json");
    EXPECT_EQ(seen->changeHistory, rig.engine->history());
    // Both sides are compared as pointers to the role, because a base class pointer can differ in
    // address from the session's own.
    EXPECT_EQ(seen->roles.get<SessionStatusController>().get(),
              static_cast<SessionStatusController*>(rig.session.get()));
    EXPECT_EQ(seen->guestNetwork, rig.session->guestNetwork());
}

TEST(LiveEngineServer, ReloadVisitorsAnswersOnlyWithARunningServer)
{
    EngineRig rig;
    rig.make();
    // Starts at -1, so the empty optional checked below can only come from the call.
    std::optional<std::int64_t> visitors{-1};
    rig.run([&]() -> asio::awaitable<void> { visitors = co_await rig.engine->statusEngine().reloadVisitors(); });
    EXPECT_FALSE(visitors);
    rig.run([&] { return rig.engine->serverEngine().startServer(0); });
    rig.run([&]() -> asio::awaitable<void> { visitors = co_await rig.engine->statusEngine().reloadVisitors(); });
    // Zero is an answer, a running server without visitors, while the empty optional above means
    // there was no server to ask.
    EXPECT_EQ(visitors, 0);
}

TEST(LiveEngineStreams, StatusAtOnceThenAtTheInterval)
{
    EngineRig rig;
    LiveEngine::Options options;
    // With 100 ms, values are due at about 0, 100 and 200 ms. The first must come within 90 ms, so
    // it cannot be the first tick, and the third no earlier than 200 ms.
    options.statusInterval = 100ms;
    rig.make("", options);
    auto stream = rig.engine->statusEngine().statusStream();
    std::vector<SessionInfo> received;
    collect(rig, stream, received);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.runUntil([&] { return received.size() >= 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 90ms);
    ASSERT_TRUE(rig.runUntil([&] { return received.size() >= 3; }));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 200ms);
    stream.cancel();
    rig.runFor(20ms);
}

TEST(LiveEngineStreams, LogGivesTheBacklogThenLiveLinesStampedOnArrival)
{
    EngineRig rig;
    rig.make();
    // A clock set by hand makes the stamps exact: the line noted next carries 1000.
    rig.clock->set(1000);
    rig.onSession([&] { rig.session->note(LogLevel::warning, "vorher"); });
    auto stream = rig.engine->statusEngine().logStream();
    std::vector<AppLogLine> lines;
    collect(rig, stream, lines);
    ASSERT_TRUE(rig.runUntil([&] { return !lines.empty() && lines.back().message == "vorher"; }));
    // Setting up may have logged lines of its own, so the test counts from here and not from a
    // fixed number.
    const auto backlog = lines.size();
    EXPECT_EQ(lines.back().t, 1000);
    EXPECT_EQ(lines.back().level, LogLevel::warning);
    // The line is noted at 1000 and the clock moves to 2000 in the same turn on the strand, before
    // the reader can run. A stamp of 2000 therefore shows that live lines get the time of their
    // arrival.
    rig.onSession([&] {
        rig.session->note(LogLevel::info, "danach");
        rig.clock->set(2000);
    });
    ASSERT_TRUE(rig.runUntil([&] { return lines.size() == backlog + 1; }));
    EXPECT_EQ(lines.back().message, "danach");
    EXPECT_EQ(lines.back().t, 2000);
    EXPECT_NE(lines.back().id, lines[backlog - 1].id);
    stream.cancel();
    rig.runFor(20ms);
}

TEST(LiveEngineStreams, EventsPassLogLinesOnAsWell)
{
    EngineRig rig;
    rig.make();
    auto stream = rig.engine->statusEngine().events();
    std::vector<PipelineEvent> events;
    collect(rig, stream, events);
    // Gives the reader time to reach its first next() before the line is noted.
    rig.runFor(10ms);
    rig.onSession([&] { rig.session->note(LogLevel::info, "Zeile"); });
    ASSERT_TRUE(rig.runUntil([&] { return !events.empty(); }));
    ASSERT_TRUE(events.back().get<PipelineEvent::Log>());
    EXPECT_EQ(events.back().get<PipelineEvent::Log>()->message, "Zeile");
    stream.cancel();
    rig.runFor(20ms);
}

TEST(LiveEngineSettings, DocumentsForTheSettingsMerge)
{
    // Fields without a value are written as empty strings and not left out, so the document names
    // the complete input and leaves no old device or file behind in a merge.
    EXPECT_EQ(LiveEngine::audioSettingsDocument(AppAudioSettings{"device", std::nullopt, 2, "", std::nullopt}),
              R"({"audio":{"channel":2,"deviceUID":"","kind":"device","ndiSource":"","replayFile":""}})");
    struct Case {
        std::string code;
        bool automatic;
        std::optional<std::string> document;
    };
    // The automatic mode is kept for "en" but written as false for "fr", although it was asked for
    // in both. The code "x" gives no document at all.
    for (const auto& c : std::vector<Case>{
             {"en", true, R"({"sourceLanguage":"en","sourceLanguageAuto":true})"},
             {"fr", true, R"({"sourceLanguage":"fr","sourceLanguageAuto":false})"},
             {"de", false, R"({"sourceLanguage":"de","sourceLanguageAuto":false})"},
             {"x", true, std::nullopt},
         })
        EXPECT_EQ(LiveEngine::sourceLanguageDocument(c.code, c.automatic), c.document) << c.code;
    EXPECT_EQ(LiveEngine::onlineAccessDocument(true), R"({"online":{"enabled":true}})");
}

TEST(LiveEngineSettings, NetworkSettingsBeforeTheFirstStartChangeWithoutAHistoryEntry)
{
    EngineRig rig;
    rig.make();
    rig.run([&] { return rig.engine->serverEngine().saveNetworkSettings(AppNetworkSettings{8099, "kirche.local"}); });
    EXPECT_EQ(rig.session->settings().port, 8099);
    EXPECT_EQ(rig.session->settings().publicAddress, "kirche.local");
    // The change above is in the settings, yet the history has no step: before the first start
    // there is no area for it to be recorded in.
    HistoryState state;
    rig.run([&]() -> asio::awaitable<void> { state = co_await rig.engine->history()->state(); });
    EXPECT_EQ(state.steps, 0);

    // With the server's areas, the change is one entry of the desktop's source.
    rig.run([&] { return rig.engine->serverEngine().startServer(0); });
    // The port differs from the stored 8099 by one, so there is a real change to record.
    rig.run([&] { return rig.engine->serverEngine().saveNetworkSettings(AppNetworkSettings{8098, "kirche.local"}); });
    rig.run([&]() -> asio::awaitable<void> { state = co_await rig.engine->history()->state(); });
    EXPECT_EQ(state.revoke, "Netzwerk (Port, Adresse)");
}

// A setting changed by its path from the window is merged, stored and recorded as an admin
// page's change: undone by the history, refused by the merge with its own words.
TEST(LiveEngineSettings, AChangeByPathIsMergedRecordedAndUndoneLikeTheAdminPages)
{
    EngineRig rig;
    rig.make();
    rig.run([&] { return rig.engine->serverEngine().startServer(0); });
    // Begins with a text no call gives, so the nullopt expected below must come from the engine.
    std::optional<std::string> refusal = "not run";
    // Sends one document and keeps the answer in refusal. Without a description the history names
    // the entry after the changed field; with one it uses that text.
    auto change = [&](std::string document, std::optional<std::string> description = std::nullopt) {
        rig.run([&]() -> asio::awaitable<void> {
            refusal = co_await rig.engine->settingsEngine().changeSettings(document, description);
        });
    };

    change(R"({"translator": {"topic": "Erntedank"}})");
    EXPECT_EQ(refusal, std::nullopt);
    EXPECT_EQ(rig.session->settings().translationTopic, "Erntedank");
    std::optional<std::string> document;
    rig.run([&]() -> asio::awaitable<void> { document = co_await rig.engine->settingsEngine().settingsDocument(); });
    ASSERT_TRUE(document);
    // The document read back uses the same path as the change, although the session keeps the
    // value under another name.
    EXPECT_EQ(json::parse(*document)["translator"]["topic"], "Erntedank");
    HistoryState state;
    rig.run([&]() -> asio::awaitable<void> { state = co_await rig.engine->history()->state(); });
    EXPECT_EQ(state.revoke, "Einstellungen: Thema des Tages");

    change(R"({"translator": {"topic": "Taufe"}})", "Thema des Tages");
    rig.run([&]() -> asio::awaitable<void> { state = co_await rig.engine->history()->state(); });
    EXPECT_EQ(state.revoke, "Thema des Tages");

    // One character over the limit of 500; the merge refuses the change and the topic stays as the
    // previous call left it.
    change(R"({"translator": {"topic": ")" + std::string(501, 't') + R"("}})");
    EXPECT_EQ(refusal, "Thema zu lang (max. 500 Zeichen)");
    EXPECT_EQ(rig.session->settings().translationTopic, "Taufe");
    change("[1]");
    EXPECT_EQ(refusal, "Einstellungen ungültig");

    // The two topics followed each other within the history's merge window: one step, and
    // the refusals none.
    AppHistoryResult step;
    rig.run([&]() -> asio::awaitable<void> { step = co_await rig.engine->historyEngine().undo(); });
    EXPECT_TRUE(step.ok) << step.hint;
    // Undoing the second change alone would bring back "Erntedank"; the empty topic shows that
    // both went as one step.
    EXPECT_EQ(rig.session->settings().translationTopic, "");
    rig.run([&]() -> asio::awaitable<void> { step = co_await rig.engine->historyEngine().repeat(); });
    EXPECT_TRUE(step.ok) << step.hint;
    // The redo leads directly to the last topic, without a stop at the first.
    EXPECT_EQ(rig.session->settings().translationTopic, "Taufe");
}

TEST(LiveEngineSettings, AFailedSaveKeepsTheOldSettingsAndSaysWhy)
{
    EngineRig rig;
    // The settings path is changed while the session is still being configured, so its saves go
    // below a regular file, where no folder can be created.
    rig.make("", {}, [&](LiveSessionConfig& c) {
        // A file where the folder should be: no one can write below it, not even root.
        test::writeText(rig.dir / "blocked", "x");
        c.settingsURL = rig.dir / "blocked" / "settings.json";
    });
    const auto before = rig.session->settings().port;
    // The port applies at the next start: one that is not on disk would be shown and never apply.
    const auto error =
        rig.run([&] { return rig.engine->serverEngine().saveNetworkSettings(AppNetworkSettings{8097, ""}); });
    ASSERT_TRUE(error) << "a port not on disk was taken";
    EXPECT_EQ(errorText(error), "settings.json nicht gespeichert: an Stelle eines Ordners steht eine Datei");
    EXPECT_EQ(rig.session->settings().port, before);
    // Guards the test itself: if the port had been 8097 from the beginning, the comparison above
    // would hold even after a wrong change.
    EXPECT_NE(before, 8097);
}

// Each switch of the window that changes the settings: a change that is not on disk fails with
// the reason and leaves the settings as they were, so the window can put its control back.
TEST(LiveEngineSettings, AWindowChangeNotOnDiskFailsAndChangesNothing)
{
    struct Case {
        const char* name;
        // Takes the engine as a parameter because the list exists before any engine does.
        std::function<asio::awaitable<void>(LiveEngine&)> change;
    };
    const std::vector<Case> cases = {
        {"input",
         [](LiveEngine& e) {
             return e.audioEngine().saveAudioSettings(AppAudioSettings{"replay", std::nullopt, 0, "", "/a.wav"});
         }},
        {"sermon language", [](LiveEngine& e) { return e.serviceEngine().setSourceLanguage("en", false); }},
        {"online access", [](LiveEngine& e) { return e.serverEngine().setOnlineAccess(true); }},
        {"languages offered", [](LiveEngine& e) { return e.serviceEngine().offerLanguages({"en"}); }},
        {"speaker by picture",
         [](LiveEngine& e) -> asio::awaitable<void> {
             // Wrapped in a coroutine of its own since the call has a result and Case::change
             // allows none.
             co_await e.videoSpeakerEngine().videoSpeakerChange(true, std::nullopt);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that no case starts from what an earlier one left.
        EngineRig rig;
        rig.make("", {}, [&](LiveSessionConfig& config) {
            test::writeText(rig.dir / "blocked", "x");
            config.settingsURL = rig.dir / "blocked" / "settings.json";
        });
        // A copy and not a reference, so the comparison at the end is with the values from before
        // the change.
        const AppSettings before = rig.session->settings();
        const auto error = rig.run([&] { return c.change(*rig.engine); });
        ASSERT_TRUE(error) << "a change not on disk was answered as made";
        EXPECT_EQ(errorText(error), "settings.json nicht gespeichert: an Stelle eines Ordners steht eine Datei");
        EXPECT_TRUE(rig.session->settings() == before);
    }
}

TEST(LiveEngineSettings, ABonjourSwitchNotOnDiskFails)
{
    EngineRig rig;
    rig.make();
    ASSERT_FALSE(rig.run([&] { return rig.engine->serverEngine().startServer(0); }));
    // A folder under the name of the hub's file makes its save fail. It is created after the
    // start, so the server itself comes up undisturbed.
    std::filesystem::create_directories(rig.dir / "zentrale.json" / "x");
    const auto error = rig.run([&] { return rig.engine->couplingEngine().hubBonjour(false); });
    ASSERT_TRUE(error) << "a switch not on disk was answered as made";
    EXPECT_EQ(errorText(error), "zentrale.json nicht gespeichert: an Stelle der Datei steht ein Ordner");
}

TEST(LiveEngineSettings, ReadsAndVoiceSetupFollowTheSettings)
{
    EngineRig rig;
    // The raw string needs the delimiter J because the source name ends in a parenthesis followed
    // by a quote, which would close a plain raw string.
    rig.make(R"J({"audioInputKind": "ndi", "ndiSourceName": "MISCHER (Programm)", "adminToken": "geheim"})J");
    AppAudioSettings audio;
    AppVoiceSetup voices;
    AppMCPState mcp;
    rig.run([&]() -> asio::awaitable<void> {
        audio = co_await rig.engine->audioEngine().audioSettings();
        voices = co_await rig.engine->statusEngine().voiceSetup();
        mcp = co_await rig.engine->couplingEngine().mcpState();
    });
    EXPECT_EQ(audio.kind, "ndi");
    EXPECT_EQ(audio.ndiSource, "MISCHER (Programm)");
    EXPECT_FALSE(voices.languages.empty());
    // The voice comes from the session's settings, where the bare role answers with a fixed name.
    EXPECT_EQ(voices.plan.macMale, rig.session->settings().macVoiceMale);
    // Only whether a token is set is checked here, not its text.
    EXPECT_TRUE(mcp.tokenSet);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
