/*
 * Gathers the files of a diagnostics package, hands them to the uploader and answers its progress
 * record. A start writes two texts, the recent log and the reduced settings, into a private
 * temporary folder, lists them with log, data and recording files from disk, and trims that list
 * to the size limit. The uploader receives the list together with a log callback and a clean-up
 * callback, so the temporary folder must stay until the uploader calls the latter. The JSON entry
 * points switch to the strand first, because gathering reads the host.
 */
#include "engine/diagnostics/SessionDiagnostics.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <stdlib.h>

#include "core/settings/AdminSettings.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/JSONSlashes.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/diagnostics/DiagnosticsUploader.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// Seconds in seven days (7 × 86,400), subtracted from the start time to get the oldest change time
// still accepted.
constexpr double diagnosticsCutOff = 604'800;

const char* const diagnosticsDataFiles[] = {
    "glossary.json",       "speakers.json", "elevenlabs-credits.json",  "elevenlabs-usage.json",
    "claude-minutes.json", "tokens.json",   "propresenter-mapping.json"};

// symlink_status looks at the link itself, so a symbolic link is not a plain file and whatever it
// points to stays out of the package. A missing path gives false rather than an exception.
bool isPlainFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool isPlainFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// Seconds since 1970 of the last change; none when unknown, which counts as infinitely old.
std::optional<double> modified(const fs::path& path)
{
    // lstat does not follow links, in keeping with the two checks above.
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

// A change exactly at the cut-off still counts as recent, and an unknown time does not.
bool isRecent(const fs::path& path, double cutOff)
{
    const auto t = modified(path);
    return t && *t >= cutOff;
}

// What the session recorder leaves in each of its folders.
bool looksLikeRecording(const fs::path& folder)
{
    return isPlainFile(folder / "session.json") || isPlainFile(folder / "transcript.json");
}

// Turns the host name into a part of the upload folder's name. Each byte outside letters, digits
// and the hyphen becomes one hyphen: "studio.local" gives "studio-local", and a two-byte UTF-8
// letter gives two hyphens.
std::string machineName()
{
    // Zero-filled and passed one byte short, so the name stays terminated even when gethostname
    // cuts it.
    char name[256] = {};
    std::string raw = ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
    if (raw.empty()) raw = "Mac";
    for (auto& c : raw) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!kept) c = '-';
    }
    return raw;
}

// False on a FileError makes the caller leave that one text out, and the rest of the package still
// goes ahead.
bool writeStaged(const fs::path& file, const std::string& text)
{
    try {
        writeFileAtomically(file, text, 0600, 0700);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

} // namespace

SessionDiagnostics::Task<SessionDiagnostics::Bytes> SessionDiagnostics::startDiagnosticsUpload()
{
    KELVANE_ENTER_STRAND(strand_, startDiagnosticsUpload());
    co_return json::encode(start()).dump();
}

SessionDiagnostics::Task<SessionDiagnostics::Bytes> SessionDiagnostics::diagnosticsUploadJSON()
{
    KELVANE_ENTER_STRAND(strand_, diagnosticsUploadJSON());
    co_return json::encode(progress()).dump();
}

std::shared_ptr<SessionDiagnostics> SessionDiagnostics::create(Host& host, boost::asio::any_io_executor strand,
                                                               const DiagnosticsUploaderOptions& upload,
                                                               Folders folders)
{
    return std::make_shared<SessionDiagnostics>(Private{}, host, std::move(strand), upload, std::move(folders));
}

// The uploader is made once and kept, so progress() still answers for the last run after it has
// ended.
SessionDiagnostics::SessionDiagnostics(Private, Host& host, boost::asio::any_io_executor strand,
                                       const DiagnosticsUploaderOptions& upload, Folders folders)
    : host_(host), strand_(std::move(strand)), folders_(std::move(folders)),
      uploader_(DiagnosticsUploader::create(upload))
{
}

std::string SessionDiagnostics::settingsCopy(const AppSettings& settings)
{
    JSON document = JSON::parse(AdminSettings::data(settings));
    document.erase("tokens");
    document.erase("passwords");
    // The remote token sits one level down, where the erasures above do not reach it. The type
    // check keeps the erase by key away from a value that is not an object.
    if (auto cueDirector = document.find("regie"); cueDirector != document.end() && cueDirector->is_object())
        cueDirector->erase("remoteToken");
    return json::withEscapedSlashes(document.dump(2));
}

// Lists candidates in order of importance, then keeps those that fit under uploadLimit. The order
// matters, since earlier files claim the space first. Files that are missing or unreadable at this
// stage are dropped without an error.
std::vector<DiagnosticsFile> SessionDiagnostics::files(const fs::path& staging, double at) const
{
    std::vector<DiagnosticsFile> files;
    const double cutOff = at - diagnosticsCutOff;

    std::string recent;
    for (const auto& line : host_.recentLog()) {
        if (!recent.empty()) recent += '\n';
        recent += isotime::format(line.t) + " [" + std::string(toString(line.level)) + "] " + line.message;
    }
    if (writeStaged(staging / "log-aktuell.txt", recent))
        files.push_back({staging / "log-aktuell.txt", "log/log-aktuell.txt"});

    const fs::path logs = folders_.logs ? *folders_.logs : AppPaths::current().logs;
    // With an error code, a log folder that cannot be opened yields an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logs, ec))
        if (isPlainFile(entry.path()) && isRecent(entry.path(), cutOff))
            files.push_back({entry.path(), "log/" + entry.path().filename().string()});

    if (writeStaged(staging / "settings-ohne-geheimnisse.json", settingsCopy(host_.settings())))
        files.push_back({staging / "settings-ohne-geheimnisse.json", "daten/settings-ohne-geheimnisse.json"});

    const fs::path& data = folders_.data;
    // Data files carry no age limit, unlike logs and recordings.
    for (const char* name : diagnosticsDataFiles)
        if (isPlainFile(data / name)) files.push_back({data / name, std::string("daten/") + name});

    // Recordings last, so the size cap leaves out recordings before anything else.
    for (const auto& folder : fs::directory_iterator(host_.settings().recordingFolderPath(), ec)) {
        // The age is that of the folder, which changes when entries are added, removed or renamed,
        // not when a file inside is rewritten. Once a folder passes, its files are taken whatever
        // their own age.
        if (!isPlainFolder(folder.path()) || !isRecent(folder.path(), cutOff) || !looksLikeRecording(folder.path()))
            continue;
        std::error_code inner;
        // Only the files directly in the folder are taken; subfolders are not entered.
        for (const auto& entry : fs::directory_iterator(folder.path(), inner))
            if (isPlainFile(entry.path()))
                files.push_back({entry.path(), "aufnahmen/" + folder.path().filename().string() + "/" +
                                                   entry.path().filename().string()});
    }

    std::uint64_t total = 0;
    std::vector<DiagnosticsFile> kept;
    for (auto& f : files) {
        std::error_code sizeError;
        const auto size = fs::file_size(f.local, sizeError);
        if (sizeError) continue;
        // A file that does not fit is skipped, but the loop goes on, so a smaller one behind it
        // may still get in. With 1,000,000,000 bytes kept, a file of 100,000,000 is left out and a
        // following one of 50,000,000 is taken.
        if (total + size > uploadLimit) continue;
        total += size;
        kept.push_back(std::move(f));
    }
    return kept;
}

DiagnosticsProgress SessionDiagnostics::start()
{
    // One reading of the clock serves both the folder name and the age limit.
    const double at = host_.now();
    const std::string stamp = isotime::formatLocalMinute(at);
    const std::string folder = stamp + "_" + machineName();

    // A private folder of its own (0700, a name nobody can guess), removed after the run.
    std::string pattern = (fs::temp_directory_path() / ("kelvanelive-upload-" + stamp + "-XXXXXX")).string();
    std::vector<DiagnosticsFile> staged;
    std::function<void()> cleanUp;
    // mkdtemp writes the chosen name over the X characters in place, so `pattern` holds the real
    // path from here on.
    if (::mkdtemp(pattern.data())) {
        const fs::path staging(pattern);
        staged = files(staging, at);
        // Holds the path by value, because it runs after this function has returned.
        cleanUp = [staging] {
            std::error_code ec;
            fs::remove_all(staging, ec);
        };
    }
    // The uploader logs from its own threads: every line goes back to the strand.
    std::weak_ptr<SessionDiagnostics> weak = weak_from_this();
    auto log = [weak, strand = strand_](const std::string& message, LogLevel level) {
        // Info and warning pass through; any other level is noted as an error.
        const LogLevel shown = level == LogLevel::info || level == LogLevel::warning ? level : LogLevel::error;
        // The message is copied into the posted task, since the reference may be gone by the time
        // the strand runs it. If the area has been destroyed by then, the line is dropped.
        boost::asio::post(strand, [weak, shown, message] {
            if (auto self = weak.lock()) self->host_.note(shown, message);
        });
    };
    return uploader_->start(folder, std::move(staged), std::move(log), std::move(cleanUp));
}

DiagnosticsProgress SessionDiagnostics::progress() const { return uploader_->current(); }

} // namespace kelvane
