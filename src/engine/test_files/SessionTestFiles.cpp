/*
 * Replays a chosen test file as the session's input by rewriting the settings, restarting the
 * service and, once the test ends, restoring the input kind noted before. The noted kind in
 * testReturnInputKind marks a test as pending: playing sets it, endTestFile clears it. Playing
 * stops a live service first, with restarting_ raised so that this stop is not taken for the end
 * of the test, then sets the start position and starts again. Listing, status and media lookups
 * resolve files through the same folder list, and the operations run on the session's strand
 * except for the disk scan.
 */
#include "engine/test_files/SessionTestFiles.hpp"

#include <cmath>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "core/text/Text.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/BundledResources.hpp"
#include "core/util/ClearOnExit.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Listing opens every media file once per version: that waits for the disk, not the session.
asio::thread_pool& testFileScan()
{
    // One thread, so scans run one after another. The pool is never deleted, which keeps its
    // joining destructor from running at process exit.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

double tenths(double value) { return std::round(value * 10) / 10; }

// Playback never starts in the last second of a file.
double startPosition(double wanted, std::optional<double> duration)
{
    // An unknown duration leaves the wish as it is. In a 60 s file a wish of 75 becomes 59; in a
    // file of 0.5 s the inner max lifts -0.5 to 0, so playback starts at the beginning.
    if (!duration) return wanted;
    return std::min(wanted, std::max(*duration - 1, 0.0));
}

std::string mediaType(const fs::path& file)
{
    // Lowered first, so that .MOV and .mov get the same type; an extension not named here is
    // served as MP4.
    const std::string ext = text::lower(file.extension().string());
    if (ext == ".mov") return "video/quicktime";
    if (ext == ".m4v") return "video/x-m4v";
    return "video/mp4";
}

} // namespace

SessionTestFiles::SessionTestFiles(Host& host, asio::any_io_executor executor, fs::path dataFolder)
    : host_(host), executor_(std::move(executor)), dataFolder_(std::move(dataFolder))
{
}

// Built anew at each call, so a change of the settings shows in the next lookup.
std::vector<TestFiles::Folder> SessionTestFiles::folders() const
{
    return TestFiles::folders(host_.settings(), dataFolder_, BundledResources::url("testdateien"));
}

std::optional<fs::path> SessionTestFiles::currentReplayURL() const
{
    // The configuration's own input wins over the settings: while it is in force and is no replay,
    // the answer is none even if the settings name a replay file.
    if (const auto own = host_.ownInput()) {
        if (auto replay = std::dynamic_pointer_cast<ReplayInput>(own)) return replay->url();
        return std::nullopt;
    }
    const auto& s = host_.settings();
    if (s.audioInputKind == "replay" && s.replayFile && !s.replayFile->empty())
        return AppPaths::expandTilde(*s.replayFile);
    return std::nullopt;
}

std::optional<TestPlayerStatus> SessionTestFiles::playerStatus() const
{
    if (!host_.live() || host_.inputKind() != "replay") return std::nullopt;
    const auto url = currentReplayURL();
    if (!url) return std::nullopt;
    const double position = host_.replayPosition();
    const auto duration = TestFiles::duration(*url);
    TestPlayerStatus player;
    player.id = TestFiles::id(*url, folders());
    player.name = url->filename().string();
    player.position = tenths(position);
    if (duration) player.duration = tenths(*duration);
    player.video = TestFiles::isVideo(*url);
    // Judged on the unrounded values with a quarter second of slack: in a 10 s file, 9.8 counts as
    // ended and 9.7 does not. Without a known duration it stays false.
    player.ended = duration && position >= *duration - 0.25;
    return player;
}

void SessionTestFiles::endTestFile()
{
    // A copy, because the lambda below clears the field it comes from while the log line still
    // needs the text. Empty means no test is pending, so a second call changes nothing.
    const std::string kind = host_.settings().testReturnInputKind;
    if (kind.empty()) return;
    host_.saveSettings([&](AppSettings& s) {
        s.audioInputKind = kind;
        s.testReturnInputKind.clear();
    });
    host_.describeInput();
    host_.note(LogLevel::info, "Test beendet, Eingang wieder „" + kind + "“");
}

SessionTestFiles::Task<SessionTestFiles::Bytes> SessionTestFiles::testFilesJSON()
{
    KELVANE_ENTER_STRAND(executor_, testFilesJSON());
    const auto list = folders();
    // Takes its own copy of the folder list, since it runs on the pool's thread and must not touch
    // the host or the settings there.
    auto scan = [list]() -> Task<std::vector<TestFiles::File>> {
        for (const auto& folder : list)
            if (folder.id == "daten") {
                // A failure to create the folder is ignored; the listing then reports it through
                // "exists".
                std::error_code ec;
                fs::create_directories(folder.url, ec);
                break;
            }
        co_return TestFiles::files(list);
    };
    const auto files = co_await asio::co_spawn(testFileScan(), std::move(scan), asio::use_awaitable);

    // Read only after the scan, back on the strand: the settings may have changed while the
    // coroutine waited, and the current file and the player must match the present state.
    const auto& s = host_.settings();
    JSON folderList = JSON::array();
    for (const auto& folder : list) {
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
        // Compares the path text exactly as playTestFile stores it; the first match wins.
        if (current.is_null() && s.audioInputKind == "replay" && s.replayFile && file.url.string() == *s.replayFile)
            current = file.id;
    }
    JSON player = nullptr;
    if (auto status = playerStatus()) player = json::encode(*status);
    JSON document{{"folders", std::move(folderList)},
                  {"files", std::move(fileList)},
                  {"playing", host_.live() && !s.testReturnInputKind.empty()},
                  {"current", std::move(current)},
                  {"returnKind", s.testReturnInputKind},
                  {"player", std::move(player)}};
    try {
        co_return json::dump(document);
    } catch (const std::exception&) {
        co_return "{}";
    }
}

SessionTestFiles::Task<void> SessionTestFiles::playTestFile(std::string id)
{
    // Needs no strand entry of its own, since it touches no state and the overload enters the
    // strand. No position means the start of the file.
    co_await playTestFile(std::move(id), std::nullopt);
}

SessionTestFiles::Task<void> SessionTestFiles::playTestFile(std::string id, std::optional<double> from)
{
    KELVANE_ENTER_STRAND(executor_, playTestFile(std::move(id), from));
    const auto file = TestFiles::file(id, folders());
    if (!file) throw ControllerError::badRequest("Testdatei nicht gefunden");
    // Checked before the settings are touched, so a refused request leaves the input and a running
    // service alone. NaN needs the isfinite test because NaN < 0 is false.
    if (from && (!std::isfinite(*from) || *from < 0)) throw ControllerError::badRequest("from: Sekunden ab 0");

    // A series of test files keeps the input that was set before the first.
    host_.saveSettings([&](AppSettings& s) {
        // From "device", the first file notes "device" and switches to "replay"; a second file
        // finds the note filled and leaves it. Without the check it would note "replay" and the
        // live input would be lost.
        if (s.testReturnInputKind.empty()) s.testReturnInputKind = s.audioInputKind;
        s.audioInputKind = "replay";
        s.replayFile = file->url.string();
    });
    host_.takeSettingsInput();

    if (host_.live()) {
        host_.note(LogLevel::info, "Testdatei: Sitzung wird neu gestartet");
        // Must be up for the whole stop, because the session asks restarting() there. The guard
        // lowers it at the end of this block, also when the stop throws, so later stops end the
        // test as usual.
        restarting_ = true;
        ClearOnExit clear{restarting_};
        co_await host_.stop();
    }
    const double start = startPosition(from.value_or(0), file->seconds);
    // Has to precede start, which begins the replay at this position.
    host_.setReplayFrom(start);
    std::string line = "Testdatei abspielen: " + file->name;
    if (start > 0) line += " ab " + TestFiles::formatTime(start);
    host_.note(LogLevel::info, std::move(line));
    co_await host_.start();
}

SessionTestFiles::Task<void> SessionTestFiles::stopTestFile()
{
    KELVANE_ENTER_STRAND(executor_, stopTestFile());
    // A live service ends the test through its own stop, which calls endTestFile; with nothing
    // running, the input is given back directly.
    if (host_.live())
        co_await host_.stop();
    else
        endTestFile();
}

SessionTestFiles::Task<void> SessionTestFiles::seekTestFile(double seconds)
{
    KELVANE_ENTER_STRAND(executor_, seekTestFile(seconds));
    if (!std::isfinite(seconds) || seconds < 0) throw ControllerError::badRequest("seconds: Sekunden ab 0");
    const auto url = currentReplayURL();
    // The host must be live, on a replay input and with a known file: a replay that is merely set
    // in the settings cannot be seeked.
    if (!host_.live() || host_.inputKind() != "replay" || !url)
        throw ControllerError::badRequest("Keine Testdatei läuft – erst „Abspielen“");
    // Limited like a start, so 100 in a 60 s file lands on 59. The direction of the jump is then
    // judged from this limited target, before the restart moves the replay position.
    const double target = startPosition(seconds, TestFiles::duration(*url));
    // The requests in flight and the cues on air belong to the place left.
    host_.cuesSeek(target < host_.replayPosition());
    co_await host_.restartPipeline(target);
    host_.note(LogLevel::info, "Testdatei: gesprungen auf " + TestFiles::formatTime(target));
}

SessionTestFiles::Task<std::optional<TestPlayerStatus>> SessionTestFiles::testPlayerStatus()
{
    KELVANE_ENTER_STRAND(executor_, testPlayerStatus());
    co_return playerStatus();
}

SessionTestFiles::Task<std::optional<TestFileMedia>> SessionTestFiles::testFileMedia(std::string id)
{
    KELVANE_ENTER_STRAND(executor_, testFileMedia(std::move(id)));
    const auto file = TestFiles::file(id, folders());
    // An unknown id and a file without video both give none, not an error as in playTestFile.
    if (!file || !TestFiles::isVideo(file->url)) co_return std::nullopt;
    TestFileMedia media;
    media.url = file->url;
    media.contentType = mediaType(file->url);
    co_return media;
}

} // namespace kelvane
