#include "core/control/LiveSessionController.hpp"

#include <algorithm>

#include "core/cues/DenkFeed.hpp"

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
Task<void> LiveSessionController::setSourceAuto(bool) { co_return; }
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

Task<Bytes> LiveSessionController::interfaceOutputJSON()
{
    co_return R"({"settings":null,"status":null,"devices":[],"languages":[]})";
}

Task<Bytes> LiveSessionController::setInterfaceOutput(Bytes)
{
    throw unavailable("Ausgang zum Interface nicht verfügbar");
    co_return Bytes{};
}

Task<Bytes> LiveSessionController::videoSprecherJSON()
{
    co_return R"({"settings":null,"status":null,"ndiAvailable":false})";
}

Task<Bytes> LiveSessionController::setVideoSprecher(Bytes)
{
    throw unavailable("Sprecher über das Bild nicht verfügbar");
    co_return Bytes{};
}

Task<std::optional<VideoVorschauBild>> LiveSessionController::videoVorschau() { co_return std::nullopt; }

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
Task<std::shared_ptr<DenkFeed>> LiveSessionController::denkFeed() { co_return nullptr; }
Task<Bytes> LiveSessionController::speakersJSON() { co_return R"({"profiles":[]})"; }

namespace {

Task<Bytes> failUnavailable(const char* text)
{
    throw unavailable(text);
    co_return Bytes{};
}

constexpr const char* speakersMissing = "Sprecherkarten nicht verfügbar";
constexpr const char* cloneMissing = "Stimme klonen nicht verfügbar";

} // namespace

Task<Bytes> LiveSessionController::saveSpeaker(Bytes) { co_return co_await failUnavailable(speakersMissing); }
Task<Bytes> LiveSessionController::deleteSpeaker(std::string) { co_return co_await failUnavailable(speakersMissing); }
Task<Bytes> LiveSessionController::setSpeakerMode(std::string) { co_return co_await failUnavailable(speakersMissing); }
Task<Bytes> LiveSessionController::enrollSpeaker(std::string, Bytes, std::string)
{
    co_return co_await failUnavailable(speakersMissing);
}
Task<Bytes> LiveSessionController::enrollSpeakerLive(std::string, double)
{
    co_return co_await failUnavailable(speakersMissing);
}
Task<Bytes> LiveSessionController::cloneSpeakerVoice(std::string, Bytes, std::string, bool, bool, std::optional<double>,
                                                     std::optional<double>)
{
    co_return co_await failUnavailable(cloneMissing);
}
Task<Bytes> LiveSessionController::checkCloneSample(std::string, Bytes, std::string, std::optional<double>,
                                                    std::optional<double>)
{
    co_return co_await failUnavailable(cloneMissing);
}
Task<Bytes> LiveSessionController::deleteSpeakerClone(std::string, std::string)
{
    co_return co_await failUnavailable(cloneMissing);
}
Task<Bytes> LiveSessionController::setSpeakerPhoto(std::string, Bytes)
{
    co_return co_await failUnavailable(speakersMissing);
}
Task<Bytes> LiveSessionController::deleteSpeakerPhoto(std::string)
{
    co_return co_await failUnavailable(speakersMissing);
}
Task<std::optional<Path>> LiveSessionController::speakerPhotoFile(std::string) { co_return std::nullopt; }
Task<Bytes> LiveSessionController::importSpeakers(Bytes) { co_return co_await failUnavailable(speakersMissing); }
Task<Bytes> LiveSessionController::speakerCardsJSON() { co_return "[]"; }

Task<std::string> LiveSessionController::remoteToken() { co_return std::string{}; }
Task<std::string> LiveSessionController::regenerateRemoteToken() { co_return std::string{}; }

Task<Bytes> LiveSessionController::remote(std::string, std::optional<std::string>)
{
    throw unavailable("Vuvezivir-Steuerung nicht verfügbar");
    co_return Bytes{};
}

Task<std::optional<ProPresenterStatus>> LiveSessionController::propresenterStatus() { co_return std::nullopt; }

Task<ProPresenterTestResult> LiveSessionController::propresenterTest(std::string, int)
{
    ProPresenterTestResult result;
    result.ok = false;
    result.error = "ProPresenter nicht verfügbar";
    co_return result;
}

Task<std::vector<ProPresenterPlaylist>> LiveSessionController::propresenterPlaylists(bool)
{
    throw unavailable("ProPresenter nicht eingerichtet");
    co_return std::vector<ProPresenterPlaylist>{};
}

Task<PlaylistMapping> LiveSessionController::propresenterMapping() { co_return PlaylistMapping{}; }

Task<PlaylistMapping> LiveSessionController::setPropresenterMapping(Bytes)
{
    throw unavailable("ProPresenter nicht eingerichtet");
    co_return PlaylistMapping{};
}

Task<SlideContext> LiveSessionController::propresenterRefresh()
{
    throw unavailable("ProPresenter nicht eingerichtet");
    co_return SlideContext{};
}

Task<std::optional<SlideContext>> LiveSessionController::propresenterContext() { co_return std::nullopt; }

Task<Bytes> LiveSessionController::propresenterThumbnail(std::int64_t)
{
    throw unavailable("ProPresenter nicht eingerichtet");
    co_return Bytes{};
}

Task<std::vector<GlossarySuggestion>> LiveSessionController::propresenterSuggestions()
{
    co_return std::vector<GlossarySuggestion>{};
}

Task<Bytes> LiveSessionController::pronunciationInfoJSON() { co_return "{}"; }
Task<Bytes> LiveSessionController::startDiagnosticsUpload()
{
    co_return R"({"state":"error","error":"nicht verfügbar"})";
}
Task<Bytes> LiveSessionController::diagnosticsUploadJSON() { co_return R"({"state":"idle"})"; }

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
Task<std::vector<Cue>> LiveSessionController::recentCues(std::int64_t, std::optional<double>)
{
    co_return std::vector<Cue>{};
}
Task<VorausschauPause> LiveSessionController::vorausschauPause() { co_return VorausschauPause{}; }
Task<VorausschauPause> LiveSessionController::setVorausschauPause(bool, std::optional<std::string>)
{
    co_return VorausschauPause{};
}

Task<Ablauf> LiveSessionController::ablauf() { co_return Ablauf{}; }
Task<LiveSessionController::AblaufGesetzt> LiveSessionController::setAblauf(Bytes)
{
    throw ControllerError::unavailable("Ablauf nicht verfügbar");
    co_return AblaufGesetzt{};
}
Task<std::vector<std::string>> LiveSessionController::ablaufGezeigt(std::string, std::optional<std::string>,
                                                                    std::optional<double>)
{
    throw ControllerError::unavailable("Ablauf nicht verfügbar");
    co_return std::vector<std::string>{};
}
Task<std::vector<std::string>> LiveSessionController::ablaufGezeigtListe() { co_return std::vector<std::string>{}; }
Task<std::vector<std::string>> LiveSessionController::ablaufWarnungen() { co_return std::vector<std::string>{}; }

Task<Bytes> LiveSessionController::glossarySuggestions(std::int64_t, std::int64_t)
{
    throw unavailable("Glossar-Vorschläge nicht verfügbar");
    co_return Bytes{};
}

} // namespace kelvane
