/*
 * Sends a list of local files to an HTTP service by PUT and keeps a progress record that callers
 * can read meanwhile. start() claims the record, which allows one run per uploader, and hands the
 * files to run() on a pool thread. There upload() sends a file whole or in numbered parts, and
 * put() carries each body through up to three attempts. A failed file is noted and the run goes on
 * to the next. The finished callback is also called when start() turns a request down, so a caller
 * can tie its clean-up to it.
 */
#include "engine/diagnostics/DiagnosticsUploader.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/http/HTTPError.hpp"
#include "core/secrets/EmbeddedKeys.hpp"
#include "core/secrets/KeychainOneShotReader.hpp"
#include "core/secrets/KeychainRule.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// One table serves writing and reading, so changing a name here changes the JSON key in both
// directions.
const auto diagnosticsProgressFields = std::make_tuple(
    json::field("state", &DiagnosticsProgress::state), json::field("folder", &DiagnosticsProgress::folder),
    json::field("filesDone", &DiagnosticsProgress::filesDone),
    json::field("filesTotal", &DiagnosticsProgress::filesTotal),
    json::field("bytesDone", &DiagnosticsProgress::bytesDone),
    json::field("bytesTotal", &DiagnosticsProgress::bytesTotal), json::field("error", &DiagnosticsProgress::error),
    json::field("failed", &DiagnosticsProgress::failed));

// The runs of every uploader; one thread, so blocks go out strictly one at a time. Never
// destroyed: a run may still end while the program winds down.
asio::thread_pool& uploadPool()
{
    // The thread is created at the first upload, not at program start.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

// The file's size, not following a symbolic link; none when it cannot be read.
std::optional<std::uint64_t> regularFileSize(const fs::path& path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link is not a regular file here and gives
    // none, as a folder does. The error_code forms keep an unreadable path from throwing.
    const auto status = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(status)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

// Up to `size` bytes from `offset`; none when the file cannot be read there.
std::optional<std::string> readBlock(const fs::path& path, std::uint64_t offset, std::uint64_t size)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) return std::nullopt;
    std::string block(size, '\0');
    in.read(block.data(), static_cast<std::streamsize>(size));
    // Reaching the end of the file sets eof and fail but not bad, so a short read is a normal
    // result. From a 10-byte file, offset 8 and size 4 give 2 bytes; offset 10 gives an empty
    // string, which upload() takes as the end, as distinct from none.
    if (in.bad()) return std::nullopt;
    block.resize(static_cast<std::size_t>(in.gcount()));
    return block;
}

} // namespace

void to_json(JSON& j, const DiagnosticsProgress& p) { json::putFields(j, p, diagnosticsProgressFields); }
void from_json(const JSON& j, DiagnosticsProgress& p) { p = json::readFields(j, diagnosticsProgressFields); }

std::shared_ptr<DiagnosticsUploader> DiagnosticsUploader::create(Options options)
{
    // run() calls shared_from_this(), which needs an object owned by a shared_ptr.
    return std::make_shared<DiagnosticsUploader>(Private{}, std::move(options));
}

DiagnosticsUploader::DiagnosticsUploader(Private, Options options)
    : options_(std::move(options)), client_(options_.http)
{
}

DiagnosticsUploader::Progress DiagnosticsUploader::current() const
{
    // The whole record is copied under the lock, so counts, state and error belong to the same
    // moment.
    std::lock_guard lock(mutex_);
    return progress_;
}

std::optional<std::string> DiagnosticsUploader::token()
{
    // The first source with a value wins: the environment, then the stored key if the rule allows
    // reading it, then the embedded one. An empty variable, or a stored value of nothing but white
    // space, counts as not set.
    if (const char* value = std::getenv("KELVANELIVE_UPLOAD_TOKEN"); value && *value) return std::string(value);
    if (KeychainRule::kelvaneAllowed()) {
        if (auto stored = ServiceKeys::shared().reader(keychainService).read()) {
            std::string trimmed(text::trim(*stored));
            if (!trimmed.empty()) return trimmed;
        }
    }
    return EmbeddedKeys::uploadToken();
}

std::string DiagnosticsUploader::defaultBaseURL()
{
    if (const char* value = std::getenv("KELVANELIVE_UPLOAD_URL"); value && *value) return value;
    return "https://upload.kelvanelive.invalid/translation/api/upload/";
}

// Cleans each part between slashes on its own and leaves out empty ones, so leading, doubled and
// trailing slashes vanish: "/Übung 1//a.txt" becomes "_bung_1/a.txt".
std::string DiagnosticsUploader::remotePath(std::string_view path)
{
    std::string out;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        std::string clean;
        // One "_" per character, also for one written in several bytes.
        const std::string valid = text::toValidUTF8(part);
        for (const auto character : text::graphemes(valid)) {
            // A character of several bytes becomes '\0', which the test below does not keep, so it
            // ends up as a single "_".
            const char c = character.size() == 1 ? character[0] : '\0';
            const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '_' || c == '-';
            clean += kept ? c : '_';
        }
        // A "." or ".." part would climb the service's folders.
        if (clean == "." || clean == "..") clean = "_";
        if (!out.empty()) out += '/';
        out += clean;
    }
    return out;
}

// Units are decimal, not powers of 1024: 1,536,000 bytes are 1.536 MB, printed as "1.5 MB" and
// returned as "1,5 MB".
std::string DiagnosticsUploader::byteText(std::uint64_t bytes)
{
    char text[64];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%llu Byte", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1'000'000) {
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1e3);
    } else if (bytes < 1'000'000'000) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    }
    std::string out(text);
    for (auto& c : out)
        if (c == '.') c = ',';
    return out;
}

DiagnosticsUploader::Progress DiagnosticsUploader::start(std::string folder, std::vector<File> files, Log log,
                                                         std::function<void()> finished)
{
    const auto tokenValue = options_.token ? options_.token() : token();
    if (!tokenValue) {
        Progress answer;
        {
            std::lock_guard lock(mutex_);
            // A run that is going keeps its record: it still counts its files into it.
            if (progress_.state != "running") {
                progress_ = Progress{"error", folder, 0, 0, 0, 0, std::string(missingToken), {}};
            }
            answer = progress_;
        }
        // Called after the lock is released, so the callback may itself ask current().
        if (finished) finished();
        return answer;
    }
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const auto& f : files) {
        // A file that cannot be measured counts as 0 bytes but stays in the list; upload()
        // measures it again and decides whether it fails.
        sizes.push_back(regularFileSize(f.local).value_or(0));
        total += sizes.back();
    }
    bool started = false;
    Progress answer;
    {
        std::lock_guard lock(mutex_);
        // Test and claim happen under one lock, so of two simultaneous calls only one can start a
        // run.
        if (progress_.state != "running") {
            progress_ = Progress{
                "running", folder, 0, static_cast<std::int64_t>(files.size()), 0, static_cast<std::int64_t>(total),
                "",        {}};
            started = true;
        }
        // Copied before the run is launched, so a caller whose request was accepted sees the
        // record at zero files done. A caller turned down sees the run that is already going.
        answer = progress_;
    }
    if (!started) {
        if (finished) finished();
        return answer;
    }
    if (log)
        log("Daten-Upload gestartet: " + std::to_string(files.size()) + " Dateien, " + byteText(total), LogLevel::info);
    asio::co_spawn(
        uploadPool(),
        run(std::move(folder), std::move(files), std::move(sizes), *tokenValue, std::move(log), std::move(finished)),
        asio::detached);
    return answer;
}

asio::awaitable<void> DiagnosticsUploader::run(std::string folder, std::vector<File> files,
                                               std::vector<std::uint64_t> sizes, std::string token, Log log,
                                               std::function<void()> finished)
{
    auto self = shared_from_this();
    for (std::size_t i = 0; i < files.size(); ++i) {
        bool ok = false;
        try {
            ok = co_await upload(files[i], folder + "/" + files[i].name, token);
        } catch (const std::exception&) {
            // One file's exception must not end the loop, or the files after it would never be
            // tried.
            ok = false;
        }
        // Taken only after the await and released at the end of the pass. Held across the upload,
        // it would block current() for as long as the network takes.
        std::lock_guard lock(mutex_);
        if (!ok) progress_.failed.push_back(files[i].name);
        ++progress_.filesDone;
        // The size measured at the start is added for failed files too, so the bar always reaches
        // its end: with files of 10, 20 and 30 bytes and the second failing, the record ends at 3
        // files and 60 of 60 bytes, with one name in failed.
        progress_.bytesDone += static_cast<std::int64_t>(sizes[i]);
    }
    std::size_t failed = 0;
    std::int64_t done = 0, total = 0;
    {
        // The numbers are copied out so that the callback and the log run without the lock.
        std::lock_guard lock(mutex_);
        failed = progress_.failed.size();
        done = progress_.filesDone;
        total = progress_.filesTotal;
    }
    // No file is read any more: the staging folder goes first. The closing log line comes
    // before the end state is published, so whoever sees the run ended finds its line.
    if (finished) finished();
    if (log) {
        if (failed > 0)
            log("Daten-Upload: " + std::to_string(failed) + " von " + std::to_string(total) + " Dateien fehlgeschlagen",
                LogLevel::warning);
        else
            log("Daten-Upload fertig: " + std::to_string(done) + " Dateien in " + folder, LogLevel::info);
    }
    {
        // Leaving "running" is the last step, because from then on start() accepts a new run; by
        // now the callback of this one has returned.
        std::lock_guard lock(mutex_);
        if (failed == 0) {
            progress_.state = "done";
        } else {
            progress_.state = "error";
            progress_.error = std::to_string(failed) + " Datei(en) nicht hochgeladen";
        }
    }
}

asio::awaitable<bool> DiagnosticsUploader::upload(const File& file, const std::string& remote, const std::string& token)
{
    const auto size = regularFileSize(file.local);
    const std::uint64_t piece = options_.pieceSize;
    // A file of exactly one piece still goes whole. With a piece of 10 bytes, a file of 25 goes as
    // .part001 and .part002 with 10 bytes each and .part003 with 5; the fourth read is empty and
    // ends the loop. The size only chooses the way: the parts run to the end found while reading.
    if (size && *size > piece) {
        std::uint64_t offset = 0;
        for (int number = 1;; ++number) {
            auto block = readBlock(file.local, offset, piece);
            if (!block) co_return false;
            if (block->empty()) co_return true;
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".part%03d", number);
            const auto at = offset;
            const auto length = block->size();
            // put() gives the block away with its first attempt, so a retry has to read the same
            // range again. Offset and length are captured by value, as offset moves on.
            auto again = [path = file.local, at, length] { return readBlock(path, at, length); };
            try {
                co_await put(std::move(*block), remote + suffix, token, again);
            } catch (const std::exception&) {
                // One lost part fails the whole file, and the parts after it are not sent.
                co_return false;
            }
            offset += length;
        }
    }
    // Whole: a regular file only, never through a symbolic link.
    if (!size) co_return false;
    // An empty file takes this way too and is sent as a PUT with an empty body.
    auto whole = readBlock(file.local, 0, *size);
    if (!whole) co_return false;
    auto again = [path = file.local, length = *size] { return readBlock(path, 0, length); };
    try {
        co_await put(std::move(*whole), remote, token, again);
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

// Returns only on status 200; every other outcome leaves as an exception, which upload() turns
// into false.
asio::awaitable<void> DiagnosticsUploader::put(std::string data, std::string path, std::string token,
                                               std::function<std::optional<std::string>()> again)
{
    std::string base = options_.baseURL.empty() ? defaultBaseURL() : options_.baseURL;
    if (!base.ends_with('/')) base += '/';
    const std::string url = base + remotePath(path);
    auto executor = co_await asio::this_coro::executor;
    // Empty means that the body was used up by an earlier attempt and must be read again.
    std::optional<std::string> body(std::move(data));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (!body) body = again ? again() : std::nullopt;
        if (!body) throw std::runtime_error("Block nicht lesbar");
        int status = 0;
        try {
            HTTPRequest request;
            request.method = "PUT";
            request.url = url;
            request.headers.add("Authorization", "Bearer " + token);
            request.headers.add("Content-Type", "application/octet-stream");
            request.body = std::move(*body);
            request.idleTimeout = options_.requestTimeout;
            body.reset();
            // Moved, not copied: only this block is in memory.
            const auto response = co_await client_.fetch(std::move(request), 64 * 1024);
            status = response.status;
        } catch (const client::HTTPError& e) {
            // A bad address would fail the same way each time, so it ends the upload at once.
            // Other HTTP errors become status 0 and go on to the next attempt.
            if (e.kind() == client::HTTPError::Kind::insecureURL || e.kind() == client::HTTPError::Kind::invalidURL)
                throw;
            status = 0;
        }
        if (status == 200) co_return;
        // These answers would not change for the same request, so no retry is spent on them; any
        // other status, such as 500, is tried again.
        if (status == 400 || status == 401 || status == 413)
            throw std::runtime_error("Upload abgelehnt: HTTP " + std::to_string(status));
        // The wait grows with the attempt: with a step of 2 s, the second attempt comes 2 s after
        // the first has failed and the third 4 s after the second.
        asio::steady_timer wait(executor, options_.retryStep * attempt);
        boost::system::error_code ec;
        co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    throw std::runtime_error("Upload nach drei Versuchen fehlgeschlagen");
}

} // namespace kelvane
