/*
 * Pins down three things: what the engine roles answer when nothing optional is overridden, how
 * AppEngine hands out its roles, and how AppLog names and writes its files. Roles with required
 * operations are tested through the small Bare classes, the others as they are. awaited() drives
 * each coroutine on its own io_context, so no session or server is involved. The role accessors
 * are checked at compile time. The AppLog tests change environment variables of the whole process,
 * so the time zone test puts TZ back before it ends.
 */
#include "engine/window/AppEngine.hpp"

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/records/Language.hpp"
#include "engine/log/AppLog.hpp"
#include "engine/window/AllRolesEngine.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Each role with only the operations it requires: what it leaves to the role answers as an
// engine without the feature. A role with no required operation is used as it is.
class BareAudio final : public AudioEngine {
public:
    Task<std::vector<AudioDeviceInfo>> audioDevices() override { co_return std::vector<AudioDeviceInfo>{}; }
    Task<std::vector<NDISourceInfo>> ndiSources() override { co_return std::vector<NDISourceInfo>{}; }
    Task<AppAudioSettings> audioSettings() override { co_return AppAudioSettings{}; }
    Task<void> saveAudioSettings(AppAudioSettings) override { co_return; }
    Task<void> startInputMonitor() override { co_return; }
    Task<void> stopInputMonitor() override { co_return; }
};

class BareStatus final : public StatusEngine {
public:
    // makeStream() gives a pair, of which the reading end is returned; the other half is dropped
    // with the temporary pair.
    AsyncStream<SessionInfo> statusStream() override { return AsyncStream<SessionInfo>::makeStream().first; }
    AsyncStream<AppLogLine> logStream() override { return AsyncStream<AppLogLine>::makeStream().first; }
    AsyncStream<PipelineEvent> events() override { return AsyncStream<PipelineEvent>::makeStream().first; }
    Task<SessionInfo> status() override { co_return SessionInfo{}; }
    Task<LatencyReport> latencyReport() override { co_return LatencyReport{}; }
};

// Runs one operation to its end on a private io_context and returns its value. A failure is
// rethrown from the completion handler, leaves through io.run() and so fails the calling test. The
// operation has to complete on this context alone, since the optional is read without a check
// after run() returns.
template <class T> T awaited(asio::awaitable<T> op)
{
    asio::io_context io;
    std::optional<T> out;
    asio::co_spawn(io, std::move(op), [&](std::exception_ptr e, T value) {
        if (e) std::rethrow_exception(e);
        out = std::move(value);
    });
    io.run();
    return std::move(*out);
}

TEST(AppEngineDefaults, AnswerAsAnEngineWithoutTheFeature)
{
    BareAudio audio;
    const auto listen = awaited(audio.setListening(true, 0.3, std::string("en")));
    EXPECT_FALSE(listen.on);
    // The request asked for 0.3, but the default answer carries its own 0.8: nothing of the
    // request is echoed.
    EXPECT_EQ(listen.volume, 0.8);
    EXPECT_EQ(listen.error, "Reinhören nicht verfügbar");
    EXPECT_EQ(listen.source, "input");
    // Leaving out the language gives the same answer as naming one.
    EXPECT_EQ(listen, awaited(audio.setListening(true, 0.3)));
    EXPECT_EQ(awaited(audio.interfaceOutputSettings()), InterfaceOutputSettings{});
    EXPECT_TRUE(awaited(audio.outputDevices()).empty());
    EXPECT_FALSE(awaited(audio.saveInterfaceOutput(InterfaceOutputSettings{})));

    BareStatus status;
    const auto voices = awaited(status.voiceSetup());
    EXPECT_EQ(voices.languages.size(), Language::defaults().size());
    EXPECT_EQ(voices.languages.front(), Language::defaults().front().code);
    EXPECT_EQ(voices.plan.macMale, "M4");
    EXPECT_TRUE(voices.plan.rules.empty() && voices.plan.elevenMale.empty());
    EXPECT_FALSE(awaited(status.reloadVisitors()));

    CouplingEngine coupling;
    EXPECT_EQ(awaited(coupling.mcpState()), (AppMCPState{false, 8080}));
    EXPECT_EQ(awaited(coupling.couplingPasswordSet(std::string("geheim123"))), "Kopplung nicht verfügbar");

    HistoryEngine historyRole;
    EXPECT_EQ(awaited(historyRole.undo()), (AppHistoryResult{false, "Nichts zum Rückgängigmachen", std::nullopt}));
    EXPECT_EQ(awaited(historyRole.repeat()).hint, "Nichts zum Wiederholen");
    auto history = awaited(historyRole.historyWatch());
    // The default watch is a stream that has already ended: next() gives an empty optional, which
    // a reader's while loop takes as its end.
    EXPECT_FALSE(awaited(history.next()));

    SpeakerEngine speaker;
    EXPECT_EQ(awaited(speaker.speakerDelete("k1")), AppAnswer::withError("Nicht verfügbar"));
    const auto recording = awaited(speaker.sampleRecording());
    EXPECT_EQ(recording.missingInput, "Aufnahme nicht verfügbar");
    EXPECT_FALSE(recording.running);
    EXPECT_EQ(awaited(speaker.startSampleRecording()).error, "Aufnahme nicht verfügbar");
    EXPECT_EQ(awaited(speaker.stopSampleRecording()), recording);

    // The temporary role lives until the end of the whole expression, so it is still there while
    // awaited() runs the coroutine.
    EXPECT_FALSE(awaited(AccountEngine{}.accountState()));
    EXPECT_FALSE(awaited(OnlineEngine{}.onlineView()));
    EXPECT_FALSE(awaited(VideoSpeakerEngine{}.videoSpeaker()));
    EXPECT_EQ(awaited(SpeechModelEngine{}.installSpeechModel("tiny")), "Sprachmodelle nicht verfügbar");
}

// Code that wants everything holds the engine and asks it for a role; an engine that is one
// object playing every role answers itself for each.
template <class Role, auto accessor> constexpr bool handsOut =
    std::is_same_v<decltype((std::declval<AppEngine&>().*accessor)()), Role&> &&
    std::is_base_of_v<Role, AllRolesEngine>;
// AppEngine is not itself a role; a caller has to go through an accessor to get one.
static_assert(!std::is_base_of_v<ServerEngine, AppEngine> && !std::is_base_of_v<SettingsEngine, AppEngine>);
// Each accessor must return exactly Role&, so a copy or a const reference would not compile here,
// and AllRolesEngine must derive from that role to be able to answer itself.
static_assert(handsOut<ServerEngine, &AppEngine::serverEngine> && handsOut<StatusEngine, &AppEngine::statusEngine> &&
              handsOut<ServiceEngine, &AppEngine::serviceEngine> && handsOut<AudioEngine, &AppEngine::audioEngine> &&
              handsOut<HistoryEngine, &AppEngine::historyEngine> &&
              handsOut<VideoSpeakerEngine, &AppEngine::videoSpeakerEngine> &&
              handsOut<SpeakerEngine, &AppEngine::speakerEngine> &&
              handsOut<AccountEngine, &AppEngine::accountEngine> && handsOut<OnlineEngine, &AppEngine::onlineEngine> &&
              handsOut<CouplingEngine, &AppEngine::couplingEngine> &&
              handsOut<SpeechModelEngine, &AppEngine::speechModelEngine> &&
              handsOut<SettingsEngine, &AppEngine::settingsEngine>);

TEST(AppEngineRecords, TwoLogLinesOfOneRecordDiffer)
{
    const LogLine record{1741508130, LogLevel::info, "x"};
    // One record converted twice must compare unequal, so two lines with the same time, level and
    // text stay separate entries.
    EXPECT_NE(AppLogLine::from(record), AppLogLine::from(record));
}

TEST(AppLog, TheSwitchAlsoTakesAnEmptyValue)
{
    ::setenv("KELVANELIVE_NO_DISK_LOG", "", 1);
    EXPECT_FALSE(AppLog::isEnabled());
    ::unsetenv("KELVANELIVE_NO_DISK_LOG");
    // The answer follows the variable within one process, so it is not cached from the first call.
    // The test ends with the switch set to 1, which leaves isEnabled() false for what runs after
    // it.
    EXPECT_TRUE(AppLog::isEnabled());
    ::setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
}

TEST(AppLog, OneFilePerLocalDayAppendedLineByLine)
{
    const char* before = std::getenv("TZ");
    // Copied before setenv(), which may invalidate the pointer getenv() returned. Afterwards the
    // pointer serves only to tell whether TZ was set at all.
    const std::string saved = before ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 23:30 UTC on the 8th is already the 9th in Berlin; the stamp stays in UTC.
    const double lateEvening = 1741476600;
    EXPECT_EQ(AppLog::fileName(lateEvening), "app-2025-03-09.log");
    // An hour earlier is 22:30 UTC, 23:30 in Berlin at UTC+1, and so still the 8th.
    EXPECT_EQ(AppLog::fileName(lateEvening - 3600), "app-2025-03-08.log");
    test::TempDir dir;
    AppLog::write(dir.path(), LogLevel::info, "eins", lateEvening);
    AppLog::write(dir.path(), LogLevel::error, "zwei\r\nZeilen", lateEvening + 1);
    // Carriage return and line feed are written as visible escapes, so a message of two lines
    // stays one line of the file. Both stamps show the 8th although the file is named for the 9th.
    EXPECT_EQ(test::readText(dir / "app-2025-03-09.log"),
              "2025-03-08T23:30:00Z [info] eins\n2025-03-08T23:30:01Z [error] zwei\\r\\nZeilen\n");
    // An unset TZ and an empty one are different things, so a variable that was absent is removed
    // rather than set to an empty string.
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
