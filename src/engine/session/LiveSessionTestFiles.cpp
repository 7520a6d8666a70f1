// Rehearsing with recorded services: the test files are replayed as the session's input
// instead of the live one; when the test ends, the input that was set before comes back.

#include <cmath>

#include <boost/asio/thread_pool.hpp>

#include "core/cues/CueCoordinator.hpp"
#include "core/text/Text.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/JSON.hpp"
#include "engine/session/LiveSession.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Listing opens every media file once per version: that waits for the disk, not the session.
asio::thread_pool& testFileScan()
{
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

double tenths(double value) { return std::round(value * 10) / 10; }

// Playback never starts in the last second of a file.
double startPosition(double wanted, std::optional<double> duration)
{
    if (!duration) return wanted;
    return std::min(wanted, std::max(*duration - 1, 0.0));
}

std::string mediaType(const fs::path& file)
{
    const std::string ext = text::lower(file.extension().string());
    if (ext == ".mov") return "video/quicktime";
    if (ext == ".m4v") return "video/x-m4v";
    return "video/mp4";
}

} // namespace

std::vector<TestFiles::Folder> LiveSession::testFolders() const
{
    return TestFiles::folders(settings(), config_.settingsURL.parent_path(), BundledResources::url("testdateien"));
}

std::optional<fs::path> LiveSession::currentReplayURL() const
{
    if (config_.audioSource && !pipeline_.startSourceOverridden) {
        if (auto replay = std::dynamic_pointer_cast<ReplayInput>(config_.audioSource)) return replay->url();
        return std::nullopt;
    }
    const auto& s = settings();
    if (s.audioInputKind == "replay" && s.replayFile && !s.replayFile->empty())
        return AppPaths::expandTilde(*s.replayFile);
    return std::nullopt;
}

std::optional<TestPlayerStatus> LiveSession::makeTestPlayerStatus() const
{
    if (!service_.live || inputKind() != "replay") return std::nullopt;
    const auto url = currentReplayURL();
    if (!url) return std::nullopt;
    const double position = pipeline_.replayFrom + std::max(0.0, pipeline_.lastChunkAudioEnd - pipeline_.timeBase);
    const auto duration = TestFiles::duration(*url);
    TestPlayerStatus player;
    player.id = TestFiles::id(*url, testFolders());
    player.name = url->filename().string();
    player.position = tenths(position);
    if (duration) player.duration = tenths(*duration);
    player.video = TestFiles::isVideo(*url);
    player.ended = duration && position >= *duration - 0.25;
    return player;
}

void LiveSession::endTestFile()
{
    assertOnStrand();
    const std::string kind = settings().testReturnInputKind;
    if (kind.empty()) return;
    saveSettings([&](AppSettings& s) {
        s.audioInputKind = kind;
        s.testReturnInputKind.clear();
    });
    pipeline_.audioInputDescription = describeInput();
    note(LogLevel::info, "Test beendet, Eingang wieder „" + kind + "“");
}

LiveSession::Task<LiveSession::Bytes> LiveSession::testFilesJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::testFilesJSON);
    const auto folders = testFolders();
    auto scan = [folders]() -> Task<std::vector<TestFiles::File>> {
        for (const auto& folder : folders)
            if (folder.id == "daten") {
                std::error_code ec;
                fs::create_directories(folder.url, ec);
                break;
            }
        co_return TestFiles::files(folders);
    };
    const auto files = co_await asio::co_spawn(testFileScan(), std::move(scan), asio::use_awaitable);

    const auto& s = settings();
    JSON folderList = JSON::array();
    for (const auto& folder : folders) {
        std::error_code ec;
        folderList.push_back(JSON{{"id", folder.id},
                                  {"label", folder.label},
                                  {"path", fs::absolute(folder.url, ec).string()},
                                  {"exists", fs::exists(folder.url, ec)}});
    }
    JSON fileList = JSON::array();
    JSON current = nullptr;
    for (const auto& file : files) {
        JSON entry{{"id", file.id}, {"name", file.name}, {"folder", file.folder}, {"bytes", file.bytes}};
        if (file.seconds) entry["seconds"] = tenths(*file.seconds);
        if (TestFiles::isVideo(file.url)) entry["video"] = true;
        fileList.push_back(std::move(entry));
        if (current.is_null() && s.audioInputKind == "replay" && s.replayFile && file.url.string() == *s.replayFile)
            current = file.id;
    }
    JSON player = nullptr;
    if (auto status = makeTestPlayerStatus()) player = json::encode(*status);
    JSON document{{"folders", std::move(folderList)},
                  {"files", std::move(fileList)},
                  {"playing", service_.live && !s.testReturnInputKind.empty()},
                  {"current", std::move(current)},
                  {"returnKind", s.testReturnInputKind},
                  {"player", std::move(player)}};
    try {
        co_return json::dump(document);
    } catch (const std::exception&) {
        co_return "{}";
    }
}

LiveSession::Task<void> LiveSession::playTestFile(std::string id)
{
    co_await playTestFile(std::move(id), std::nullopt);
}

LiveSession::Task<void> LiveSession::playTestFile(std::string id, std::optional<double> from)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) {
        auto op = playTestFile(std::move(id), from);
        co_return co_await enter(std::move(op));
    }
    const auto file = TestFiles::file(id, testFolders());
    if (!file) throw ControllerError::badRequest("Testdatei nicht gefunden");
    if (from && (!std::isfinite(*from) || *from < 0)) throw ControllerError::badRequest("from: Sekunden ab 0");

    // A series of test files keeps the input that was set before the first.
    saveSettings([&](AppSettings& s) {
        if (s.testReturnInputKind.empty()) s.testReturnInputKind = s.audioInputKind;
        s.audioInputKind = "replay";
        s.replayFile = file->url.string();
    });
    pipeline_.startSourceOverridden = true;
    pipeline_.audioInputDescription = describeInput();

    if (service_.live) {
        note(LogLevel::info, "Testdatei: Sitzung wird neu gestartet");
        testFiles_.restarting = true;
        ClearOnExit clear{testFiles_.restarting};
        co_await stop();
    }
    const double start = startPosition(from.value_or(0), file->seconds);
    pipeline_.replayFrom = start;
    std::string line = "Testdatei abspielen: " + file->name;
    if (start > 0) line += " ab " + TestFiles::formatTime(start);
    note(LogLevel::info, std::move(line));
    co_await this->start();
}

LiveSession::Task<void> LiveSession::stopTestFile()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::stopTestFile);
    if (service_.live)
        co_await stop();
    else
        endTestFile();
}

LiveSession::Task<void> LiveSession::seekTestFile(double seconds)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::seekTestFile, seconds);
    if (!std::isfinite(seconds) || seconds < 0) throw ControllerError::badRequest("seconds: Sekunden ab 0");
    const auto url = currentReplayURL();
    if (!service_.live || inputKind() != "replay" || !url)
        throw ControllerError::badRequest("Keine Testdatei läuft – erst „Abspielen“");
    const double target = startPosition(seconds, TestFiles::duration(*url));
    // The requests in flight and the cues on air belong to the place left.
    const double position = pipeline_.replayFrom + std::max(0.0, pipeline_.lastChunkAudioEnd - pipeline_.timeBase);
    if (auto cues = cueCoordinator()) cues->seek(target < position);
    co_await restartPipeline(target);
    note(LogLevel::info, "Testdatei: gesprungen auf " + TestFiles::formatTime(target));
}

LiveSession::Task<std::optional<TestPlayerStatus>> LiveSession::testPlayerStatus()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::testPlayerStatus);
    co_return makeTestPlayerStatus();
}

LiveSession::Task<std::optional<TestFileMedia>> LiveSession::testFileMedia(std::string id)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::testFileMedia, std::move(id));
    const auto file = TestFiles::file(id, testFolders());
    if (!file || !TestFiles::isVideo(file->url)) co_return std::nullopt;
    TestFileMedia media;
    media.url = file->url;
    media.contentType = mediaType(file->url);
    co_return media;
}

} // namespace kelvane
