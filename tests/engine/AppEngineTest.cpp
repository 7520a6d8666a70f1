#include "engine/AppEngine.hpp"

#include <cstdlib>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/pipeline/Language.hpp"
#include "engine/AppLog.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// An engine with only the operations every engine must have: what it leaves to the
// interface answers as an engine without the feature.
class BareEngine final : public AppEngine {
public:
    Task<void> startServer(int) override { co_return; }
    Task<void> stopServer() override { co_return; }
    AsyncStream<SessionInfo> statusStream() override { return AsyncStream<SessionInfo>::makeStream().first; }
    AsyncStream<AppLogLine> logStream() override { return AsyncStream<AppLogLine>::makeStream().first; }
    AsyncStream<PipelineEvent> events() override { return AsyncStream<PipelineEvent>::makeStream().first; }
    Task<AppNetworkSettings> networkSettings() override { co_return AppNetworkSettings{}; }
    Task<void> saveNetworkSettings(AppNetworkSettings) override { co_return; }
    Task<void> resetAdminPassword() override { co_return; }
    Task<SessionInfo> status() override { co_return SessionInfo{}; }
    Task<void> start() override { co_return; }
    Task<void> pause() override { co_return; }
    Task<void> resume() override { co_return; }
    Task<void> stop() override { co_return; }
    Task<void> setScene(Scene) override { co_return; }
    Task<LatencyReport> latencyReport() override { co_return LatencyReport{}; }
    Task<std::vector<AudioDeviceInfo>> audioDevices() override { co_return std::vector<AudioDeviceInfo>{}; }
    Task<std::vector<NDISourceInfo>> ndiSources() override { co_return std::vector<NDISourceInfo>{}; }
    Task<AppAudioSettings> audioSettings() override { co_return AppAudioSettings{}; }
    Task<void> saveAudioSettings(AppAudioSettings) override { co_return; }
    Task<void> startInputMonitor() override { co_return; }
    Task<void> stopInputMonitor() override { co_return; }
};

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
    BareEngine engine;
    const auto listen = awaited(engine.setListening(true, 0.3, std::string("en")));
    EXPECT_FALSE(listen.on);
    EXPECT_EQ(listen.volume, 0.8);
    EXPECT_EQ(listen.error, "Reinhören nicht verfügbar");
    EXPECT_EQ(listen.source, "input");
    EXPECT_EQ(listen, awaited(engine.setListening(true, 0.3)));

    const auto voices = awaited(engine.voiceSetup());
    EXPECT_EQ(voices.languages.size(), Language::defaults().size());
    EXPECT_EQ(voices.languages.front(), Language::defaults().front().code);
    EXPECT_EQ(voices.plan.macMale, "M4");
    EXPECT_TRUE(voices.plan.rules.empty() && voices.plan.elevenMale.empty());

    EXPECT_EQ(awaited(engine.mcpStand()), (AppMCPStand{false, 8080}));
    EXPECT_EQ(awaited(engine.kopplungsPasswortSetzen(std::string("geheim123"))), "Kopplung nicht verfügbar");
    EXPECT_EQ(awaited(engine.rueckgaengig()), (AppVerlaufErgebnis{false, "Nichts zum Rückgängigmachen", std::nullopt}));
    EXPECT_EQ(awaited(engine.wiederholen()).hinweis, "Nichts zum Wiederholen");
    EXPECT_EQ(awaited(engine.sprecherLoeschen("k1")), AppAntwort::mitFehler("Nicht verfügbar"));
    const auto aufnahme = awaited(engine.sampleAufnahme());
    EXPECT_EQ(aufnahme.ohneEingang, "Aufnahme nicht verfügbar");
    EXPECT_FALSE(aufnahme.laeuft);
    EXPECT_EQ(awaited(engine.sampleAufnahmeStarten()).fehler, "Aufnahme nicht verfügbar");
    EXPECT_EQ(awaited(engine.sampleAufnahmeBeenden()), aufnahme);
    EXPECT_FALSE(awaited(engine.reloadVisitors()));
    EXPECT_EQ(awaited(engine.interfaceOutputSettings()), InterfaceOutputSettings{});

    auto history = awaited(engine.verlaufBeobachten());
    EXPECT_FALSE(awaited(history.next()));
}

TEST(AppEngineRecords, TwoLogLinesOfOneRecordDiffer)
{
    const LogLine record{1741508130, LogLevel::info, "x"};
    EXPECT_NE(AppLogLine::from(record), AppLogLine::from(record));
}

TEST(AppLog, TheSwitchAlsoTakesAnEmptyValue)
{
    ::setenv("KELVANELIVE_NO_DISK_LOG", "", 1);
    EXPECT_FALSE(AppLog::isEnabled());
    ::unsetenv("KELVANELIVE_NO_DISK_LOG");
    EXPECT_TRUE(AppLog::isEnabled());
    ::setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
}

TEST(AppLog, OneFilePerLocalDayAppendedLineByLine)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 23:30 UTC on the 8th is already the 9th in Berlin; the stamp stays in UTC.
    const double lateEvening = 1741476600;
    EXPECT_EQ(AppLog::fileName(lateEvening), "app-2025-03-09.log");
    EXPECT_EQ(AppLog::fileName(lateEvening - 3600), "app-2025-03-08.log");
    test::TempDir dir;
    AppLog::write(dir.path(), LogLevel::info, "eins", lateEvening);
    AppLog::write(dir.path(), LogLevel::error, "zwei\r\nZeilen", lateEvening + 1);
    EXPECT_EQ(test::readText(dir / "app-2025-03-09.log"),
              "2025-03-08T23:30:00Z [info] eins\n2025-03-08T23:30:01Z [error] zwei\\r\\nZeilen\n");
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
