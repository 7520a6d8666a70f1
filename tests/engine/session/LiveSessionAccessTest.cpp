/*
 * Builds live sessions from short settings texts and checks who gets in with a password or token,
 * how long a login lasts, and where and when a service is recorded. Controller calls go through
 * session->roles() inside await, while probe() reaches session internals from onSession, so both
 * run on the session before a test reads the outcome. The recording tests put a FakeRecorder or a
 * real folder recorder behind the makeRecorder hook before the service starts. They then compare
 * the stored setting, the emitted events, the status snapshot and the exact log lines.
 */
#include <gtest/gtest.h>

#include "core/control/AccessController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SettingsController.hpp"
#include "engine/FakeRecorder.hpp"
#include "engine/SessionRig.hpp"
#include "engine/recording/ServiceFolderRecorder.hpp"
#include "engine/session/LiveSession.hpp"
#include "server/LoginStore.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;
using test::SessionRig;

// The answer leaves the coroutine through the captured local. Capturing it by reference works
// because await comes back after the coroutine has finished. An empty optional means that the
// password matched no role.
std::optional<Role> passwordRole(SessionRig& rig, const std::string& password)
{
    std::optional<Role> role;
    rig.await([&]() -> boost::asio::awaitable<void> {
        role = co_await rig.session->roles().get<AccessController>()->checkPassword(password);
    });
    return role;
}

// Same path as passwordRole, but through checkToken. Keeping the two apart lets the table show
// that a password is not accepted as a token, nor a token as a password.
std::optional<Role> tokenRole(SessionRig& rig, const std::string& token)
{
    std::optional<Role> role;
    rig.await([&]() -> boost::asio::awaitable<void> {
        role = co_await rig.session->roles().get<AccessController>()->checkToken(token);
    });
    return role;
}

TEST(LiveSessionAccess, PasswordsAndTokensGiveTheirRoles)
{
    // One given text goes through both checks, so a row that expects a role in one column also
    // proves that the other check refuses it. For example, "pult" is the technician's password and
    // no token.
    struct Case {
        std::string settings, given;
        std::optional<Role> password, token;
    };
    // "Gr\u00fc\u00df" and "Gru\u0308\u00df" are the same text, written two ways.
    const std::vector<Case> cases{
        {R"({"adminPassword": "", "technikPassword": ""})", "", std::nullopt, std::nullopt},
        {R"({"adminPassword": "", "technikPassword": "pult"})", "", std::nullopt, std::nullopt},
        {R"({"adminPassword": "", "technikPassword": "pult"})", "pult", Role::technician, std::nullopt},
        {R"({"adminPassword": "gleich", "technikPassword": "gleich"})", "gleich", Role::admin, std::nullopt},
        {R"({"adminPassword": "Gr\u00fc\u00df"})", "Gru\u0308\u00df", Role::admin, std::nullopt},
        {R"({"adminPassword": "geheim"})", "geheim2", std::nullopt, std::nullopt},
        {R"({"adminToken": "a1", "controlToken": "c1", "readToken": "r1"})", "c1", std::nullopt, Role::technician},
        {R"({"adminToken": "a1", "controlToken": "c1", "readToken": "r1"})", "r1", std::nullopt, Role::read},
        {R"({"adminToken": "x", "controlToken": "x", "readToken": "x"})", "x", std::nullopt, Role::admin},
        {R"({"adminToken": "", "controlToken": "", "readToken": ""})", "", std::nullopt, std::nullopt},
    };
    // A fresh rig for each row keeps the settings of one row out of the next. Where one text is
    // set for several roles the highest wins: "gleich" for both passwords gives admin, and "x" for
    // the three tokens gives admin too. "geheim2" against "geheim" shows that a matching beginning
    // is not enough.
    for (const auto& c : cases) {
        SessionRig rig;
        rig.build(c.settings);
        EXPECT_EQ(passwordRole(rig, c.given), c.password) << c.settings << " / " << c.given;
        EXPECT_EQ(tokenRole(rig, c.given), c.token) << c.settings << " / " << c.given;
    }
}

// Reads the stamp that stands for a role's current password. A login keeps the stamp it was
// created with, so comparing it with a newly read one tells whether the password has changed
// since.
std::optional<std::string> stampOf(SessionRig& rig, Role role)
{
    std::optional<std::string> stamp;
    rig.await([&]() -> boost::asio::awaitable<void> {
        stamp = co_await rig.session->roles().get<AccessController>()->passwordStamp(role);
    });
    return stamp;
}

// The login sessions of a role end when its password changes or is cleared, as the server
// finds on the next request that presents one of them.
TEST(LiveSessionAccess, AChangedPasswordEndsThatRolesLoginSessions)
{
    SessionRig rig;
    rig.build(R"({"adminPassword": "alt-admin", "technikPassword": "alt-technik"})");
    // The store lives beside the session and gets stamps handed in, so nothing ends a login until
    // checkStamp is called with a current stamp.
    auto store = LoginStore::create(std::nullopt, rig.io.get_executor());
    // Plays the server's part on a request: it reads the role's stamp now and hands it to the
    // store. The result is true when the stamp differs and logins of that role were ended. value()
    // throws if the role has no stamp, which fails the test.
    const auto notice = [&](Role role) { return store->checkStamp(role, stampOf(rig, role).value()); };
    // Both logins have to exist before the settings change, because they must carry the stamps of
    // the old passwords.
    const std::string technician = store->create(Role::technician, stampOf(rig, Role::technician));
    const std::string admin = store->create(Role::admin, stampOf(rig, Role::admin));

    rig.await([&]() -> boost::asio::awaitable<void> {
        co_await rig.session->roles().get<SettingsController>()->updateSettings(R"({"online": {"enabled": true}})");
    });
    EXPECT_FALSE(notice(Role::technician)) << "another setting leaves the logins alone";
    EXPECT_FALSE(notice(Role::admin));

    // Only the technician's password changes here, so the technician's stamp moves and the admin's
    // stays. The checks below prove that the store drops logins by role and not as a whole.
    rig.await([&]() -> boost::asio::awaitable<void> {
        co_await rig.session->roles().get<SettingsController>()->updateSettings(
            R"({"passwords": {"technik": "neu-technik"}})");
    });
    EXPECT_TRUE(notice(Role::technician));
    EXPECT_FALSE(notice(Role::admin));
    EXPECT_EQ(store->role(technician), std::nullopt);
    EXPECT_EQ(store->role(admin), Role::admin);
    // A login with the new password lasts.
    const std::string again = store->create(Role::technician, stampOf(rig, Role::technician));
    // The store has taken over the new stamp, so checking it again ends nothing and the login made
    // with it survives.
    EXPECT_FALSE(notice(Role::technician));
    EXPECT_EQ(store->role(again), Role::technician);

    // This clears the password through saveSettings on the session, not through the settings
    // controller, so the stamp must follow the stored settings whichever way they were changed. A
    // cleared password still has a stamp, the empty string. It differs from the one in the admin's
    // login and therefore ends that login.
    rig.onSession([&] { rig.probe().saveSettings([](AppSettings& s) { s.adminPassword.clear(); }); });
    EXPECT_EQ(stampOf(rig, Role::admin), std::string());
    EXPECT_TRUE(notice(Role::admin));
    EXPECT_EQ(store->role(admin), std::nullopt);
    EXPECT_EQ(store->role(again), Role::technician);
}

TEST(LiveSessionAccess, ResetAdminPasswordGoesBackToTheDefault)
{
    SessionRig rig;
    rig.build(R"({"adminPassword": "anders"})");
    rig.onSession([&] { rig.probe().resetAdminPassword(); });
    // Comparing with a default AppSettings instead of a literal keeps the test valid when the
    // default changes.
    EXPECT_EQ(rig.session->settings().adminPassword, AppSettings().adminPassword);
    EXPECT_TRUE(rig.logged("Admin-Passwort auf Voreinstellung zurückgesetzt"));
    // A second store reads the file again, which proves that the reset reached the disk and not
    // just the settings in memory.
    SettingsStore reread(rig.dir / "settings.json");
    reread.load();
    EXPECT_EQ(reread.settings().adminPassword, AppSettings().adminPassword);
}

// One row of the switch table: the state before the call, the value passed to setRecording, and
// what must come out of it.
struct RecordingCase {
    const char* name;
    bool live;
    // Stands for the command line's choice. Without a value the switch decides; false keeps
    // recording off whatever the switch says.
    std::optional<bool> override;
    bool recorderAvailable;
    // Both the value handed to setRecording and the value the settings must hold afterwards, even
    // when the override refuses to record.
    bool on;
    // The value of the last Recording event. It tells whether recording is on in effect, so it is
    // false in the refused case although the setting is stored as true.
    bool emitted;
    // The exact messages that setRecording adds to the log, in order. A line too many fails the
    // row as well.
    std::vector<std::string> lines;
};

class LiveSessionRecordingSwitch : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(LiveSessionRecordingSwitch, Table)
{
    const auto& c = GetParam();
    IdleService s;
    auto recorder = std::make_shared<test::FakeRecorder>();
    s.setUp(R"({"recordingEnabled": false, "recordingFolder": "~/Aufnahmen"})", 0,
            [&](LiveSessionConfig& config) { config.recordingOverride = c.override; });
    // The hook must be in place before a service starts or the switch is used, since the recorder
    // is made through it. It hands out the shared fake, whatever folder is asked for.
    if (c.recorderAvailable)
        s.onSession([&] {
            s.probe().extensions().makeRecorder = [recorder](const std::filesystem::path&, double) { return recorder; };
        });
    if (c.live) {
        s.await([&] { return s.session->start(); });
        // The log line gives whole seconds, so 75.4 s after the start appears there as 75 s.
        s.clock->advance(75.4);
    }
    // Remembers where the log ends, so that lines written by the setup and the start are left out
    // of the comparison below.
    const auto before = s.session->service().log.size();
    s.await([&] { return s.session->setRecording(c.on); });
    // Lets events that are still queued reach the collected list before it is read.
    s.runFor(std::chrono::milliseconds(5));
    EXPECT_EQ(s.session->settings().recordingEnabled, c.on);
    ASSERT_FALSE(s.all<PipelineEvent::Recording>().empty());
    EXPECT_EQ(s.all<PipelineEvent::Recording>().back().value, c.emitted);
    std::vector<std::string> lines;
    const auto& log = s.session->service().log;
    for (auto i = before; i < log.size(); ++i) lines.push_back(log[i].message);
    EXPECT_EQ(lines, c.lines);
}

// The first row starts the recorder in the middle of a service, so the log must say how much is
// missing. In the refused row the reason comes first and the effective state last. Without a
// service there is nothing to start, and a single line reports the switch. The folder is logged as
// the settings write it, with its "~".
INSTANTIATE_TEST_SUITE_P(
    Table, LiveSessionRecordingSwitch,
    ::testing::Values(
        RecordingCase{"OnDuringAServiceStartsTheRecorderLate",
                      true,
                      std::nullopt,
                      true,
                      true,
                      true,
                      {"Aufzeichnung läuft ab jetzt (75 s nach Sitzungsstart fehlen): ~/Aufnahmen", "Aufzeichnung an"}},
        RecordingCase{"OverrideOffRefuses",
                      true,
                      false,
                      true,
                      true,
                      false,
                      {"Aufzeichnung per Kommandozeile abgeschaltet, Schalter ohne Wirkung",
                       "Aufzeichnung nicht an: kein Aufzeichnungsordner in dieser Sitzung", "Aufzeichnung aus"}},
        RecordingCase{
            "OnWithoutAServiceOnlyStoresTheSwitch", false, std::nullopt, true, true, true, {"Aufzeichnung an"}},
        RecordingCase{
            "OffWithoutAServiceStoresTheSwitch", false, std::nullopt, true, false, false, {"Aufzeichnung aus"}}),
    [](const ::testing::TestParamInfo<RecordingCase>& info) { return std::string(info.param.name); });

// Switching off during a service must not end the recorder: the same object gets one false through
// its switch. The settings name no folder, so the log line expects "recordings" below the data
// folder.
TEST(LiveSessionRecording, OffDuringAServiceKeepsTheRecorderAndSwitchesIt)
{
    IdleService s;
    auto recorder = std::make_shared<test::FakeRecorder>();
    s.setUp(R"({"recordingEnabled": true})");
    s.onSession([&] {
        s.probe().extensions().makeRecorder = [recorder](const std::filesystem::path&, double) { return recorder; };
    });
    s.await([&] { return s.session->start(); });
    ASSERT_TRUE(s.session->service().recorder);
    EXPECT_TRUE(s.logged("Aufzeichnung läuft: " + (s.dir / "recordings").string()));
    s.await([&] { return s.session->setRecording(false); });
    EXPECT_EQ(recorder->switches, std::vector<bool>{false});
    // The session keeps the switch state as well, and it must agree with what the recorder was
    // told.
    EXPECT_FALSE(s.probe().control().recorderSwitch);
    EXPECT_TRUE(s.logged("Aufzeichnung aus"));
}

// An audio file that takes the first write and then finds the disk full.
class FillingAudioFile final : public RecordingAudioFile {
public:
    void write(std::span<const std::int16_t>) override
    {
        // The counter is compared before it goes up: the first call sees 0 and passes, the second
        // sees 1 and throws. It belongs to the object, so a newly opened file accepts one write
        // again.
        if (writes++ > 0) throw RecordingAudioError("Schreiben: Datenplatte voll");
    }
    void close() override {}
    double secondsOnDisk() const override { return 0; }

private:
    int writes = 0;
};

// A recording the disk cannot hold any more is the technician's to know at once: the log page
// and the status say so, not only the recording's own log, which may not reach the disk either;
// a recording that starts again begins without the old hint.
TEST(LiveSessionRecording, AFailedRecordingWriteIsAWarningAndAStatusHint)
{
    IdleService s;
    ServiceRecorderOptions options;
    options.clock = s.clock;
    options.openAudio = [](const std::filesystem::path&, int, int) -> std::unique_ptr<RecordingAudioFile> {
        return std::make_unique<FillingAudioFile>();
    };
    // The real folder recorder runs here with only its audio file replaced, so the error takes the
    // recorder's own way to the session.
    s.setUp(R"({"recordingEnabled": true, "soundGate": false})", 0,
            [&](LiveSessionConfig& config) { config.makeRecorder = ServiceFolderRecorder::factory(options); });
    s.goLive();
    s.await([&] { return s.session->setScene(Scene::sermon); });
    // Takes the snapshot on the session and copies the hints out, so the test compares a copy and
    // not session state.
    auto hints = [&] {
        std::vector<std::string> out;
        s.onSession([&] { out = s.probe().statusSnapshot().systemHints; });
        return out;
    };
    // 1600 samples at 16000 Hz are 0.1 s, so the chunks at 0, 0.1 and 0.2 s join without a gap.
    // Three of them give the audio file more than the one write it accepts.
    for (int i = 0; i < 3; ++i) {
        AudioChunk chunk;
        chunk.sampleRate = 16000;
        chunk.time = i * 0.1;
        chunk.samples.assign(1600, 100);
        s.source->push(std::move(chunk));
        s.runFor(std::chrono::milliseconds(5));
    }
    // The recorder works on a thread of its own: its report arrives a moment later.
    for (int i = 0; i < 400 && hints().empty(); ++i) s.runFor(std::chrono::milliseconds(5));
    const auto shown = hints();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Aufnahme: audio.m4a nicht geschrieben (Schreiben: Datenplatte voll)"))
        << shown[0];
    // The log must hold the very text of the hint, as a warning and exactly once, so one broken
    // file does not fill the log page.
    int warnings = 0;
    for (const auto& line : s.session->service().log)
        warnings += line.level == LogLevel::warning && line.message == shown[0];
    EXPECT_EQ(warnings, 1);

    s.await([&] { return s.session->stop(); });
    // The second service runs on the same session and has received no audio yet, so a hint found
    // here could only be left over from the first.
    s.goLive();
    EXPECT_EQ(hints(), std::vector<std::string>{});
}

struct DataFolderRecordingCase {
    const char* name;
    // Empty: no settings file; "%d" stands for the data folder.
    std::string settings;
    // Below the data folder when relative.
    std::filesystem::path folder;
};

class LiveSessionDataFolderRecording : public ::testing::TestWithParam<DataFolderRecordingCase> {};

// A session over a data folder records as the switch says, into the folder's own recordings
// unless its settings name another folder.
TEST_P(LiveSessionDataFolderRecording, RecordsWhereTheSettingsSay)
{
    const auto& c = GetParam();
    IdleService s;
    // An absolute folder is expected as it stands, a relative one below this run's data folder,
    // whose path is not known when the table is written.
    const auto expected = c.folder.is_absolute() ? c.folder : s.dir.path() / c.folder;
    std::filesystem::path used;
    auto settings = c.settings;
    // Replaces the first "%d" and leaves a text without one unchanged. "%d/eigene" thus becomes an
    // absolute path inside the data folder, which matches the relative "eigene" the row expects.
    if (auto at = settings.find("%d"); at != std::string::npos) settings.replace(at, 2, s.dir.path().string());
    // The recorder keeps to the session's clock: its retention would otherwise take a service
    // of the manual clock's 1970 for an old one.
    ServiceRecorderOptions options;
    options.clock = s.clock;
    s.setUp(settings, 0, [&](LiveSessionConfig& config) {
        // Notes the folder the session asks for, then lets the real factory make the recorder. The
        // factory is held by value because this hook outlives the configuration callback; `used`
        // is held by reference and outlives the service.
        config.makeRecorder = [&, real = ServiceFolderRecorder::factory(options)](const std::filesystem::path& folder,
                                                                                  double at) {
            used = folder;
            return real(folder, at);
        };
    });
    s.goLive();
    ASSERT_TRUE(s.session->service().recorder);
    EXPECT_EQ(used, expected);
    bool recording = false;
    s.onSession([&] { recording = s.probe().statusSnapshot().recording; });
    EXPECT_TRUE(recording);
    // Has to come before the count, since a directory_iterator on a missing folder throws.
    ASSERT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(expected), std::filesystem::directory_iterator()), 1)
        << "the service's folder";
    std::optional<std::filesystem::path> answered;
    s.await([&]() -> boost::asio::awaitable<void> {
        // The controller's answer must be the folder the recorder really used, or a caller would
        // look in the wrong place.
        answered = co_await s.session->roles().get<SessionLogController>()->recordingsFolder();
    });
    EXPECT_EQ(answered, expected);
    // Ends the service while the session and its data folder still exist, so the real recorder can
    // finish its files.
    s.await([&] { return s.session->stop(); });
}

// The row with a folder of its own does not mention recordingEnabled and still expects a recorder,
// which pins the default to on.
INSTANTIATE_TEST_SUITE_P(Table, LiveSessionDataFolderRecording,
                         ::testing::Values(DataFolderRecordingCase{"FreshFolder", "", "recordings"},
                                           DataFolderRecordingCase{"SettingsWithoutAFolder",
                                                                   R"({"recordingEnabled": true})", "recordings"},
                                           DataFolderRecordingCase{"SettingsNamingAnother",
                                                                   R"({"recordingFolder": "%d/eigene"})", "eigene"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiveSessionRecording, TheRecorderStartsInTheFolderAndHearsEnginesSceneAndListeners)
{
    IdleService s;
    auto recorder = std::make_shared<test::FakeRecorder>();
    std::filesystem::path folder;
    std::optional<double> started;
    s.setUp(R"({"recordingEnabled": true, "recordingFolder": "/srv/Aufnahmen", "retentionDays": 30})");
    s.onSession([&] {
        // Catches both arguments of the hook, to compare them with the settings and with the
        // service's start time.
        s.probe().extensions().makeRecorder = [&, recorder](const std::filesystem::path& f, double t) {
            folder = f;
            started = t;
            return recorder;
        };
    });
    s.goLive();
    EXPECT_EQ(folder, "/srv/Aufnahmen");
    EXPECT_EQ(started, s.session->service().sessionStart);
    // Going live must report the engine and the scene once each, so that a recording knows its
    // starting state without waiting for a change.
    ASSERT_EQ(recorder->engines.size(), 1u);
    EXPECT_EQ(recorder->engines[0].first, s.session->settings().translatorEngine);
    EXPECT_EQ(recorder->scenes.size(), 1u);
    // The retention from the settings reaches the recorder as one purge with that number of days.
    EXPECT_EQ(recorder->purgedDays, std::vector<std::int64_t>{30});
    // Five ticks leave one entry, so a tick by itself does not mean a new listener report.
    for (int i = 0; i < 5; ++i) s.await([&] { return s.probe().listenerTick(); });
    EXPECT_EQ(recorder->listeners.size(), 1u);
    s.await([&] { return s.session->stop(); });
    EXPECT_TRUE(recorder->finished);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
