#include "core/control/LiveSessionController.hpp"

#include <algorithm>

namespace kelvane {

using Bytes = LiveSessionController::Bytes;
using Path = LiveSessionController::Path;
template <class T> using Task = LiveSessionController::Task<T>;

namespace {

ControllerError unavailable(const char* text) { return ControllerError::unavailable(text); }

} // namespace

Task<void> LiveSessionController::audioHeartbeat(std::string, std::string) { co_return; }
Task<void> LiveSessionController::adminAudioHeartbeat(std::string, std::string) { co_return; }
Task<void> LiveSessionController::adminAudioSignOff(std::string, std::string) { co_return; }
Task<void> LiveSessionController::setOutputMetering(bool) { co_return; }
Task<void> LiveSessionController::setAdminInputMeter(std::string, bool) { co_return; }
Task<std::optional<std::string>> LiveSessionController::passwordStamp(Role) { co_return std::nullopt; }

Task<Bytes> LiveSessionController::audioDevicesJSON() { co_return "[]"; }
Task<Bytes> LiveSessionController::elevenLabsVoicesJSON() { co_return "[]"; }
Task<Bytes> LiveSessionController::appleVoicesJSON() { co_return "[]"; }
Task<Bytes> LiveSessionController::elevenLabsAccountJSON() { co_return "{}"; }
Task<std::optional<PCMSubscription>> LiveSessionController::pcmSubscribe(std::string) { co_return std::nullopt; }
Task<void> LiveSessionController::pcmUnsubscribe(std::string, std::string) { co_return; }
Task<Bytes> LiveSessionController::ndiSourcesJSON(double) { co_return "[]"; }

Task<Path> LiveSessionController::audioTestRecord(double)
{
    throw unavailable("Testaufnahme nicht verfügbar");
    co_return Path{};
}

Task<std::optional<Path>> LiveSessionController::audioTestRecordingURL() { co_return std::nullopt; }

Task<Bytes> LiveSessionController::listenJSON(Bytes)
{
    throw unavailable("Reinhören nicht verfügbar");
    co_return Bytes{};
}

Task<Bytes> LiveSessionController::testFilesJSON() { co_return R"({"folders":[],"files":[]})"; }

Task<void> LiveSessionController::playTestFile(std::string)
{
    throw unavailable("Testdateien nicht verfügbar");
    co_return;
}

Task<void> LiveSessionController::stopTestFile() { co_return; }

Task<void> LiveSessionController::playTestFile(std::string, std::optional<double>)
{
    throw unavailable("Testdateien nicht verfügbar");
    co_return;
}

Task<void> LiveSessionController::seekTestFile(double)
{
    throw unavailable("Testdateien nicht verfügbar");
    co_return;
}

Task<std::optional<TestPlayerStatus>> LiveSessionController::testPlayerStatus() { co_return std::nullopt; }
Task<std::optional<TestFileMedia>> LiveSessionController::testFileMedia(std::string) { co_return std::nullopt; }
Task<Bytes> LiveSessionController::costsJSON() { co_return "{}"; }
Task<Bytes> LiveSessionController::pronunciationInfoJSON() { co_return "{}"; }

Task<Bytes> LiveSessionController::pronunciationSuggest(Bytes)
{
    throw unavailable("Aussprache-Helfer nicht verfügbar");
    co_return Bytes{};
}

Task<Bytes> LiveSessionController::pronunciationPreview(Bytes)
{
    throw unavailable("Hörprobe nicht verfügbar");
    co_return Bytes{};
}

Task<std::optional<Bytes>> LiveSessionController::pronunciationPreviewAudio(std::string) { co_return std::nullopt; }
Task<std::optional<Path>> LiveSessionController::recordingsFolder() { co_return std::nullopt; }
Task<std::optional<Path>> LiveSessionController::logFolder() { co_return std::nullopt; }
Task<std::optional<std::string>> LiveSessionController::runningRecording() { co_return std::nullopt; }

Task<std::vector<LogLine>> LiveSessionController::recentLog(std::int64_t limit)
{
    auto withLog = co_await statusWithLog();
    auto& lines = withLog.log;
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    if (lines.size() > keep) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
    co_return std::move(lines);
}

Task<void> LiveSessionController::noteLine(LogLevel, std::string) { co_return; }
Task<void> LiveSessionController::playbackChanged(PlaybackStand) { co_return; }

Task<Bytes> LiveSessionController::glossarySuggestions(std::int64_t, std::int64_t)
{
    throw unavailable("Glossar-Vorschläge nicht verfügbar");
    co_return Bytes{};
}

} // namespace kelvane
