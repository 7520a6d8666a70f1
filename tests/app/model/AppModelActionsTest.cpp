// The model's server, session, resume, quit, address and undo actions.

#include <filesystem>

#include "app/base/AppShell.hpp"
#include "app/model/AppModelHarness.hpp"
#include "core/util/AtomicFile.hpp"
#include "engine/online/OnlineTunnel.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// A folder of its own for each object. The process id separates test programs running side by
// side, and the object's address separates folders alive within one process.
struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("kelvane-appmodel-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

// Drops calls by prefix so that tests can compare the order of the rest. Choose prefixes with
// care: "audio" removes audioSettings and audioDevices together, and "startServer" leaves the
// session's "start" in place, whereas "start" would remove both.
std::vector<std::string> without(std::vector<std::string> calls, const std::vector<std::string>& prefixes)
{
    std::erase_if(calls, [&](const std::string& c) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&](auto& p) { return c.starts_with(p); });
    });
    return calls;
}

// The held engine call keeps the first start open, so the second press meets serverStarting() and
// the third a running server. Neither may reach the engine.
TEST_F(AppModelFixture, PressingStartTwiceStartsTheServerOnce)
{
    engine->held.insert("startServer");
    auto& m = make();
    m.startServer();
    m.startServer();
    EXPECT_TRUE(m.serverStarting());
    ASSERT_TRUE(until([&] { return engine->count("startServer 8080") == 1; }));
    engine->release("startServer", 0);
    ASSERT_TRUE(until([&] { return m.serverRunning() && !m.serverStarting(); }));
    m.startServer();
    // Gives a wrongly sent call time to arrive before the count is taken.
    settle();
    EXPECT_EQ(engine->count("startServer 8080"), 1u);
}

TEST_F(AppModelFixture, AFailedStartIsShownAndLoggedAndTheNextStartClearsIt)
{
    engine->startFailure = "Port 8080: Port belegt";
    auto& m = make();
    m.startServer();
    ASSERT_TRUE(until([&] { return m.lastError().has_value(); }));
    EXPECT_EQ(*m.lastError(), "Server konnte nicht starten: Port 8080: Port belegt");
    EXPECT_EQ(m.logLines().back().level, LogLevel::error);
    EXPECT_EQ(m.logLines().back().message, *m.lastError());
    EXPECT_FALSE(m.serverRunning());
    EXPECT_FALSE(m.serverStarting());
    engine->startFailure.reset();
    m.startServer();
    // Checked before any waiting: the old error goes as soon as the new start begins, not when it
    // succeeds.
    EXPECT_FALSE(m.lastError());
    ASSERT_TRUE(until([&] { return m.serverRunning(); }));
}

TEST_F(AppModelFixture, LinkAddressesFollowTheirRules)
{
    struct Case {
        std::string publicAddress;
        int port;
        std::optional<std::string> ip;
        std::optional<GuestNetStatus> guest;
        std::string url;
    };
    // An enabled guest network without a URL must not replace the normal address. Only one that
    // carries a URL takes precedence.
    GuestNetStatus guestEmpty;
    guestEmpty.enabled = true;
    GuestNetStatus guest = guestEmpty;
    guest.url = "http://10.9.0.1:8080";
    // The rules in order: port 80 is left out, other ports are appended, blanks around the public
    // address are trimmed, a full URL is kept as written without a port, and localhost serves when
    // there is no IPv4 address. The last two rows use the same public address, and only the guest
    // URL changes the result.
    const std::vector<Case> cases{
        {"", 80, "192.168.7.20", std::nullopt, "http://192.168.7.20"},
        {"", 8080, "192.168.7.20", std::nullopt, "http://192.168.7.20:8080"},
        {"  kirche.example\t", 8080, "192.168.7.20", std::nullopt, "http://kirche.example:8080"},
        {" https://live.example/x ", 8080, "192.168.7.20", std::nullopt, "https://live.example/x"},
        {"", 8080, std::nullopt, std::nullopt, "http://localhost:8080"},
        {"kirche.example", 8080, "192.168.7.20", guestEmpty, "http://kirche.example:8080"},
        {"kirche.example", 8080, "192.168.7.20", guest, "http://10.9.0.1:8080"},
    };
    auto& m = make();
    for (const auto& c : cases) {
        localIPv4 = c.ip;
        m.setPublicAddress(c.publicAddress);
        m.setPort(c.port);
        SessionInfo s;
        s.guestNet = c.guest;
        m.applyStatus(s);
        EXPECT_EQ(m.serverURL(), c.url) << c.publicAddress;
    }
    localIPv4.reset();
    m.applyStatus(SessionInfo{});
    EXPECT_FALSE(m.localNetworkURL());
    // No applyStatus() follows this change, so localNetworkURL() has to pick up the new address
    // when it is called.
    localIPv4 = "192.168.7.20";
    EXPECT_EQ(m.localNetworkURL(), "http://192.168.7.20:8080");
    SessionInfo online;
    online.online = OnlineStatus{true, "online", 0, "", ""};
    m.applyStatus(online);
    EXPECT_EQ(m.addressConfig().onlineAddress, std::string(OnlineTunnel::address));
}

// The first two pages use the public address. Once a hint carries an alternative URL, both
// openAdmin() and copyAddress() switch to it. A section name is appended as a fragment, so "log"
// becomes /admin/#log.
TEST_F(AppModelFixture, TheAdminPageOpensOnTheReachableAddressAndOnlyOverHTTP)
{
    auto& m = make();
    m.setPublicAddress("kirche.example");
    m.openAdmin("");
    m.openAdmin("settings");
    AddressHint hint;
    hint.alternativeURL = "http://192.168.7.20:8080";
    m.addresses().setHint(hint);
    m.openAdmin("log");
    m.copyAddress();
    EXPECT_EQ(platform->opened, (std::vector<std::string>{"http://kirche.example:8080/admin",
                                                          "http://kirche.example:8080/admin/#settings",
                                                          "http://192.168.7.20:8080/admin/#log"}));
    EXPECT_EQ(platform->copied, (std::vector<std::string>{"http://192.168.7.20:8080"}));
    EXPECT_TRUE(m.addressCopied());
    // The copied mark lasts two seconds on the manual clock.
    clock->advance(2);
    EXPECT_FALSE(m.addressCopied());
    // Another scheme written by the operator opens nothing.
    m.addresses().setHint(std::nullopt);
    m.setPublicAddress("javascript://alert(1)");
    m.openAdmin("");
    m.setPublicAddress("file:///etc/passwd");
    m.openVoiceSettings();
    // Still the three pages from above, so neither of the last two calls opened anything.
    EXPECT_EQ(platform->opened.size(), 3u);
    EXPECT_FALSE(isOpenableURL("http://"));
    EXPECT_TRUE(isOpenableURL("https://a.example/admin#x"));
}

// Setting the same scene again emits no second signal but is still sent to the engine, hence one
// signal and two setScene calls. Starting a session first stops the input monitor.
TEST_F(AppModelFixture, SceneAndSessionCommandsReachTheEngine)
{
    auto& m = make();
    int scenes = 0;
    QObject::connect(&m, &AppModel::sceneChanged, [&] { ++scenes; });
    m.setScene(Scene::prayer);
    m.setScene(Scene::prayer);
    EXPECT_EQ(scenes, 1);
    m.startSession();
    m.pauseSession();
    m.saveNetworkSettings();
    // The call ends in a blank because the public address after the port is empty.
    ASSERT_TRUE(until([&] { return engine->count("saveNetworkSettings 8080 ") == 1; }));
    settle();
    EXPECT_EQ(engine->count("setScene gebet"), 2u);
    auto calls = without(engine->calls(), {"networkSettings", "audio", "interface", "output", "setScene", "save"});
    EXPECT_EQ(calls, (std::vector<std::string>{"stopInputMonitor", "start", "pause"}));
}

// The two outcomes exclude each other: a failed reset writes its own line with the engine's
// reason, and the count of success lines stays at 1.
TEST_F(AppModelFixture, TheAdminPasswordResetIsLoggedOnceAndAFailedOneOnlyAsAFailure)
{
    auto& m = make();
    auto lines = [&](const std::string& message) {
        return std::count_if(m.logLines().begin(), m.logLines().end(),
                             [&](const AppLogLine& line) { return line.message == message; });
    };
    const std::string reset = "Admin-Passwort auf Voreinstellung zurückgesetzt";
    m.resetAdminPassword();
    ASSERT_TRUE(until([&] { return lines(reset) > 0; }));
    // Waiting for the first line is not enough, since a duplicate could still follow. Settling
    // lets it show up.
    settle();
    EXPECT_EQ(lines(reset), 1);

    {
        std::lock_guard lock(engine->mutex);
        engine->resetFailure = "settings.json nicht schreibbar";
    }
    m.resetAdminPassword();
    const std::string failed = "Admin-Passwort nicht zurückgesetzt: settings.json nicht schreibbar";
    ASSERT_TRUE(until([&] { return lines(failed) > 0; }));
    settle();
    EXPECT_EQ(lines(failed), 1);
    EXPECT_EQ(lines(reset), 1);
}

TEST_F(AppModelFixture, UndoShowsTheNoticeForTwoPointSixSecondsAndReadsTheSettingsBack)
{
    auto& m = make();
    settle();
    m.historyHintShow("Erste");
    clock->advance(1);
    // The second notice starts its own 2.6 s. The first one's time would run out 1.6 s from here,
    // so "Zweite" still standing after 2.5 s shows that the older timer no longer counts.
    m.historyHintShow("Zweite");
    clock->advance(2.5);
    EXPECT_EQ(m.historyHint(), "Zweite");
    clock->advance(0.1);
    EXPECT_FALSE(m.historyHint());

    // The engine has nothing to undo yet, which gives a beep and a fixed text.
    m.undo();
    ASSERT_TRUE(until([&] { return platform->beeps == 1; }));
    EXPECT_EQ(m.historyHint(), "Nichts zum Rückgängigmachen");

    engine->undoResult = AppHistoryResult{true, "Netzwerk (Port, Adresse) rückgängig gemacht", "einstellungen"};
    engine->network = AppNetworkSettings{9999, "neu.example"};
    // Leaves only the calls of the coming undo in the list compared below.
    engine->clearCalls();
    m.undo();
    ASSERT_TRUE(until([&] { return m.cardsVersion() == 1; }));
    EXPECT_EQ(m.historyHint(), "Netzwerk (Port, Adresse) rückgängig gemacht");
    EXPECT_EQ(m.publicAddress(), "neu.example");
    // The address is taken over from the engine's settings, but the port is not: 9999 is stored
    // there and the model stays at 8080.
    EXPECT_EQ(m.port(), 8080);
    EXPECT_EQ(platform->beeps, 1);
    EXPECT_EQ(engine->calls(),
              (std::vector<std::string>{"undo", "audioSettings", "audioDevices", "interfaceOutputSettings",
                                        "outputDevices", "networkSettings", "videoSprecher"}));
}

// The record was live, paused, locked to "de" and set to a female voice. Each of these has to come
// back through its own engine call after the server is up.
TEST_F(AppModelFixture, ALiveRecordIsResumedAfterTheServerStartInOrder)
{
    TempFolder folder;
    auto store = std::make_shared<ResumeStore>(folder.path);
    ResumeState stored;
    stored.live = true;
    stored.paused = true;
    stored.speakerMode = "female";
    stored.source = "de";
    stored.sourceLocked = true;
    stored.savedAt = clock->now() - 89;
    stored.ending = "quit";
    ASSERT_TRUE(store->save(stored));
    // The engine reports automatic source detection while the record asks for a locked language.
    engine->currentStatus.sourceAuto = true;

    auto s = setup({});
    s.resumeStore = store;
    auto& m = make(std::move(s));
    EXPECT_TRUE(m.pendingResume());
    EXPECT_FALSE(m.resumeWritable());
    // While the plan waits nothing is written over the old record.
    m.applyStatus(SessionInfo{});
    // A status that is not live would normally be recorded. Here it would destroy the very record
    // the plan came from.
    EXPECT_EQ(store->load(), stored);

    // The test never calls startServer(). With this setup the model starts the server itself and
    // then carries out the plan.
    ASSERT_TRUE(until([&] { return m.serverRunning() && !m.serverStarting(); }));
    EXPECT_FALSE(m.pendingResume());
    EXPECT_TRUE(m.resumeWritable());
    auto calls = without(engine->calls(), {"networkSettings", "audio", "interface", "output", "setInputMeter"});
    // The order matters: the source language is set before the session starts, the voice after it,
    // and the pause comes last because it needs a running session.
    EXPECT_EQ(calls, (std::vector<std::string>{"startServer 8080", "status", "stopInputMonitor", "status",
                                               "restoreSourceLanguage de", "start", "restoreSpeakerMode female",
                                               "pause", "status"}));
    bool logged = false;
    for (const auto& line : m.logLines())
        logged |= line.message == "Nach Beenden: Sitzung läuft weiter (Stand vor 1 min)";
    EXPECT_TRUE(logged);
}

TEST_F(AppModelFixture, TheMinutesOfTheResumeLineAreRoundedHalfUp)
{
    // 89 s are 1.48 min and give 1, 90 s are 1.5 and give 2, 150 s are 2.5 and give 3. The last
    // pair tells half up from rounding to even, which would give 2.
    for (const auto& [age, minutes] : std::vector<std::pair<double, std::string>>{{89, "1"}, {90, "2"}, {150, "3"}}) {
        TempFolder folder;
        auto store = std::make_shared<ResumeStore>(folder.path);
        ResumeState stored;
        stored.live = true;
        stored.sourceLocked = false;
        stored.savedAt = clock->now() - age;
        ASSERT_TRUE(store->save(stored));
        auto s = setup({});
        s.resumeStore = store;
        auto& m = make(std::move(s));
        ASSERT_TRUE(until([&] { return m.serverRunning() && !m.serverStarting(); }));
        EXPECT_EQ(m.logLines().back().message,
                  "Nach Absturz oder Neustart: Sitzung läuft weiter (Stand vor " + minutes + " min)");
        // The model goes before its folder does, and the engine's list starts empty for the next
        // age.
        model.reset();
        engine->clearCalls();
    }
}

// The plan outlives a failed start, so a later start can still use it. A live status makes it
// pointless: the plan is dropped, recording opens again and the stored state stays live without an
// ending.
TEST_F(AppModelFixture, AFailedStartKeepsThePlanAndALiveStatusDropsIt)
{
    TempFolder folder;
    auto store = std::make_shared<ResumeStore>(folder.path);
    ResumeState stored;
    stored.live = true;
    stored.savedAt = clock->now() - 10;
    ASSERT_TRUE(store->save(stored));
    engine->startFailure = "kaputt";
    auto s = setup({});
    s.resumeStore = store;
    auto& m = make(std::move(s));
    ASSERT_TRUE(until([&] { return m.lastError().has_value(); }));
    EXPECT_TRUE(m.pendingResume());
    SessionInfo live;
    live.live = true;
    m.applyStatus(live);
    EXPECT_FALSE(m.pendingResume());
    EXPECT_TRUE(m.resumeWritable());
    ASSERT_TRUE(store->load());
    EXPECT_TRUE(store->load()->live);
    EXPECT_FALSE(store->load()->ending);
}

// The engine never answers "stop". The limit counts from shutdown(), so 4.9 s are not enough and
// 5.0 s are. The model then reports the server as not running although stopServer was never
// called.
TEST_F(AppModelFixture, QuitEndsWithinFiveSecondsWhenTheEngineHangs)
{
    TempFolder folder;
    auto store = std::make_shared<ResumeStore>(folder.path);
    auto s = setup();
    s.resumeStore = store;
    auto& m = make(std::move(s));
    m.startServer();
    ASSERT_TRUE(until([&] { return m.serverRunning(); }));
    engine->held.insert("stop");
    bool done = false;
    m.shutdown([&] { done = true; });
    ASSERT_TRUE(until([&] { return engine->count("stop") == 1; }));
    clock->advance(4.9);
    EXPECT_FALSE(done);
    clock->advance(0.1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(m.serverRunning());
    EXPECT_EQ(m.logLines().back().message, "Beenden dauerte über 5 s, Abbruch");
    EXPECT_EQ(m.logLines().back().level, LogLevel::warning);
    ASSERT_TRUE(store->load());
    // The ending reaches the disk even though the engine hangs, so the next launch can tell a quit
    // from a crash.
    EXPECT_EQ(store->load()->ending, "quit");
    auto calls = without(engine->calls(), {"networkSettings", "audio", "interface", "output", "startServer"});
    EXPECT_EQ(calls, (std::vector<std::string>{"setListening aus -", "stopInputMonitor", "stop"}));
}

TEST_F(AppModelFixture, QuitWhileNothingRunsEndsAfterListeningAndInputAreStopped)
{
    TempFolder folder;
    auto store = std::make_shared<ResumeStore>(folder.path);
    // This flag is not part of the fixture, so it is set back below for the tests that follow.
    // While it is set, shutdown() records "update" instead of "quit".
    UpdaterRelaunch::set(true);
    auto s = setup();
    s.resumeStore = store;
    auto& m = make(std::move(s));
    bool done = false;
    m.shutdown([&] { done = true; });
    // The clock is not advanced here, so quitting cannot depend on the five-second limit.
    ASSERT_TRUE(until([&] { return done; }));
    UpdaterRelaunch::set(false);
    // Only the statistics timer is left: no quit limit waits.
    EXPECT_EQ(clock->pending(), 1u);
    EXPECT_EQ(store->load()->ending, "update");
    // Recording stays closed after the quit, so a late status cannot replace the ending just
    // written.
    EXPECT_FALSE(m.resumeWritable());
    for (const auto& line : m.logLines()) EXPECT_NE(line.message, "Beenden dauerte über 5 s, Abbruch");
}

// With an engine that answers, the session is stopped before the server that carries it. No clock
// step is needed.
TEST_F(AppModelFixture, QuitInTimeStopsSessionThenServer)
{
    auto& m = make();
    m.startServer();
    ASSERT_TRUE(until([&] { return m.serverRunning(); }));
    bool done = false;
    m.shutdown([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    auto calls = without(engine->calls(), {"networkSettings", "audio", "interface", "output", "startServer"});
    EXPECT_EQ(calls, (std::vector<std::string>{"setListening aus -", "stopInputMonitor", "stop", "stopServer"}));
    EXPECT_FALSE(m.serverRunning());
}

TEST(ResumeRules, APlanNeedsARecentLiveRecord)
{
    const double now = 1'800'000'000;
    ResumeState live;
    live.live = true;
    live.speakerMode = "auto";
    live.sourceLocked = false;
    // Ages in seconds, with both ends included: from 300 s in the future, which tolerates a clock
    // that was set back, to 21600 s, or six hours, in the past.
    const std::vector<std::pair<double, bool>> ages{
        {-301, false}, {-300, true}, {0, true}, {21600, true}, {21601, false}};
    for (const auto& [age, planned] : ages) {
        live.savedAt = now - age;
        EXPECT_EQ(ResumeRules::plan(live, now).has_value(), planned) << age;
    }
    live.savedAt = now - 30;
    auto plan = ResumeRules::plan(live, now);
    ASSERT_TRUE(plan);
    // "auto" and an unlocked source need no restoring, so the plan leaves both out.
    EXPECT_FALSE(plan->speakerMode);
    EXPECT_FALSE(plan->lockSource);
    EXPECT_EQ(plan->reason, "Absturz oder Neustart");
    live.ending = "update";
    EXPECT_EQ(ResumeRules::plan(live, now)->reason, "Update");
    // Neither a recent time nor an ending helps once the record is not live.
    live.live = false;
    EXPECT_FALSE(ResumeRules::plan(live, now));
    EXPECT_FALSE(ResumeRules::plan(std::nullopt, now));
}

// observe() returns whether it wrote. A changed state is written at once. An unchanged one is
// written again only while live and only after 60 s: not at 159, but at 160. This keeps savedAt
// fresh, as a plan depends on the record's age.
TEST(ResumeRecorder, WritesChangesAndRefreshesALiveStateEveryMinute)
{
    TempFolder folder;
    auto store = std::make_shared<ResumeStore>(folder.path);
    ResumeRecorder recorder(store);
    EXPECT_FALSE(recorder.stored());
    ResumeState state;
    state.live = true;
    EXPECT_TRUE(recorder.observe(state, 100));
    EXPECT_FALSE(recorder.observe(state, 159));
    EXPECT_TRUE(recorder.observe(state, 160));
    state.paused = true;
    EXPECT_TRUE(recorder.observe(state, 161));
    state.live = false;
    state.paused = false;
    EXPECT_TRUE(recorder.observe(state, 162));
    // 338 s have passed, but a state that is not live gets no refresh.
    EXPECT_FALSE(recorder.observe(state, 500));
    recorder.finish(state, "quit", 501);
    EXPECT_EQ(store->load()->ending, "quit");
    EXPECT_EQ(store->load()->savedAt, 501);
    // A new recorder begins with what is on disk, so it knows the last run's record.
    EXPECT_EQ(ResumeRecorder(store).stored(), store->load());
}

// load() gives nothing for unreadable text and moves the file to a name with ".broken" in it. The
// content stays available, and exactly one such copy may appear.
TEST(ResumeStore, ABrokenFileIsKeptAside)
{
    TempFolder folder;
    writeFileAtomically(folder.path / ResumeStore::fileName, "{kaputt");
    ResumeStore store(folder.path);
    EXPECT_FALSE(store.load());
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(folder.path))
        aside += entry.path().filename().string().starts_with("resume-session.json.broken");
    EXPECT_EQ(aside, 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
