// The diagnostics upload of the admin page: the files gathered for the maker's support and
// their upload's progress.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include "core/settings/AdminSettings.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSONSlashes.hpp"
#include "engine/LiveSession.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

constexpr double diagnosticsCutOff = 604'800;

const char* const diagnosticsDataFiles[] = {
    "glossary.json",       "speakers.json", "elevenlabs-credits.json",  "elevenlabs-usage.json",
    "claude-minutes.json", "tokens.json",   "propresenter-mapping.json"};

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
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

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

std::string machineName()
{
    char name[256] = {};
    std::string raw = ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
    if (raw.empty()) raw = "Mac";
    for (auto& c : raw) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!kept) c = '-';
    }
    return raw;
}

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

std::string LiveSession::diagnosticsSettingsCopy(const AppSettings& settings)
{
    JSON document = JSON::parse(AdminSettings::data(settings));
    document.erase("tokens");
    document.erase("passwords");
    if (auto regie = document.find("regie"); regie != document.end() && regie->is_object()) regie->erase("remoteToken");
    return json::withEscapedSlashes(document.dump(2));
}

std::vector<DiagnosticsFile> LiveSession::diagnosticsFiles(const fs::path& staging, double at)
{
    assertOnStrand();
    std::vector<DiagnosticsFile> files;
    const double cutOff = at - diagnosticsCutOff;

    std::string recent;
    for (const auto& line : logTail(static_cast<int>(logLimit))) {
        if (!recent.empty()) recent += '\n';
        recent += isotime::format(line.t) + " [" + std::string(toString(line.level)) + "] " + line.message;
    }
    if (writeStaged(staging / "log-aktuell.txt", recent))
        files.push_back({staging / "log-aktuell.txt", "log/log-aktuell.txt"});

    const fs::path logs = config_.diagnosticsLogFolder ? *config_.diagnosticsLogFolder : AppPaths::current().logs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logs, ec))
        if (isPlainFile(entry.path()) && isRecent(entry.path(), cutOff))
            files.push_back({entry.path(), "log/" + entry.path().filename().string()});

    if (writeStaged(staging / "settings-ohne-geheimnisse.json", diagnosticsSettingsCopy(settings())))
        files.push_back({staging / "settings-ohne-geheimnisse.json", "daten/settings-ohne-geheimnisse.json"});

    const fs::path data = config_.settingsURL.parent_path();
    for (const char* name : diagnosticsDataFiles)
        if (isPlainFile(data / name)) files.push_back({data / name, std::string("daten/") + name});

    // Recordings last, so the size cap leaves out recordings before anything else.
    for (const auto& folder : fs::directory_iterator(settings().recordingFolderPath(), ec)) {
        if (!isPlainFolder(folder.path()) || !isRecent(folder.path(), cutOff) || !looksLikeRecording(folder.path()))
            continue;
        std::error_code inner;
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
        if (total + size > diagnosticsUploadLimit) continue;
        total += size;
        kept.push_back(std::move(f));
    }
    return kept;
}

LiveSession::Task<LiveSession::Bytes> LiveSession::startDiagnosticsUpload()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::startDiagnosticsUpload);
    const double at = now();
    const std::string stamp = isotime::formatLocalMinute(at);
    const std::string folder = stamp + "_" + machineName();

    // A private folder of its own (0700, a name nobody can guess), removed after the run.
    std::string pattern = (fs::temp_directory_path() / ("kelvanelive-upload-" + stamp + "-XXXXXX")).string();
    std::vector<DiagnosticsFile> files;
    std::function<void()> cleanUp;
    if (::mkdtemp(pattern.data())) {
        const fs::path staging(pattern);
        files = diagnosticsFiles(staging, at);
        cleanUp = [staging] {
            std::error_code ec;
            fs::remove_all(staging, ec);
        };
    }
    auto info = postingLog(LogLevel::info);
    auto warning = postingLog(LogLevel::warning);
    auto error = postingLog(LogLevel::error);
    const auto progress = diagnosticsUploader()->start(
        folder, std::move(files),
        [info, warning, error](const std::string& message, LogLevel level) {
            (level == LogLevel::info ? info : level == LogLevel::warning ? warning : error)(message);
        },
        std::move(cleanUp));
    co_return json::encode(progress).dump();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::diagnosticsUploadJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::diagnosticsUploadJSON);
    co_return json::encode(diagnosticsUploader()->current()).dump();
}

const DiagnosticsUploaderPtr& LiveSession::diagnosticsUploader()
{
    if (!control_.diagnosticsUploader)
        control_.diagnosticsUploader = DiagnosticsUploader::create(config_.diagnosticsUpload);
    return control_.diagnosticsUploader;
}

} // namespace kelvane
