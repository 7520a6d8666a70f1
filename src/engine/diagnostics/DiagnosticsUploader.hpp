#pragma once

// The diagnostics package for the maker's support: files uploaded one after the other with
// HTTP PUT to the upload service, files over 50 MiB in numbered pieces, authorised by a bearer
// token, with a progress record that the admin page polls. One run at a time; a run cannot be
// cancelled and ends by itself after its last file.
//
// Only one piece (at most 50 MiB) is held in memory at a time; a retry reads its piece again
// from the file rather than keeping a second copy.
//
// Thread safety: `progress_` is guarded by `mutex_`, taken only for short copies and updates,
// never across a network call or a file read. The run is a coroutine on a pool of its own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/records/LogLevel.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

struct DiagnosticsProgress {
    // "idle", "running", "done" or "error".
    std::string state = "idle";
    std::string folder;
    std::int64_t filesDone = 0;
    std::int64_t filesTotal = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    std::string error;
    // Names of the failed files, in the order they failed.
    std::vector<std::string> failed;

    bool operator==(const DiagnosticsProgress&) const = default;
};

void to_json(JSON& j, const DiagnosticsProgress& p);
void from_json(const JSON& j, DiagnosticsProgress& p);

struct DiagnosticsFile {
    std::filesystem::path local;
    // Relative, "/"-separated: "log/log-aktuell.txt".
    std::string name;
};

struct DiagnosticsUploaderOptions {
    // The service's address, ending in "/translation/api/upload/"; plain http only to this
    // machine. Empty: defaultBaseURL().
    std::string baseURL;
    // None: DiagnosticsUploader::token().
    std::function<std::optional<std::string>()> token;
    std::uint64_t pieceSize = 52'428'800;
    // The wait before attempt n+1 is n times this.
    std::chrono::milliseconds retryStep{2000};
    std::chrono::milliseconds requestTimeout{300'000};
    HTTPClientOptions http;
};

class DiagnosticsUploader : public std::enable_shared_from_this<DiagnosticsUploader> {
public:
    using Options = DiagnosticsUploaderOptions;
    using File = DiagnosticsFile;
    using Progress = DiagnosticsProgress;
    using Log = std::function<void(const std::string&, LogLevel)>;

    static constexpr std::string_view keychainService = "Tavrolux-Upload";
    static constexpr std::string_view missingToken = "Upload-Schlüssel fehlt in dieser Version";

    static std::shared_ptr<DiagnosticsUploader> create(Options options = {});
    struct Private {};
    DiagnosticsUploader(Private, Options options);

    Progress current() const;
    // Decides, starts the run in the background and answers the record at once. Without a
    // token: state "error" with `missingToken`, unless a run is going (its record stays).
    // `finished` runs once no file of `files` is read any more: after the run, or at once when
    // none was started.
    Progress start(std::string folder, std::vector<File> files, Log log, std::function<void()> finished = {});

    // KELVANELIVE_UPLOAD_TOKEN when not empty, else the keychain item (when allowed), else the
    // installation's key file. Blocking (keychain).
    static std::optional<std::string> token();
    // KELVANELIVE_UPLOAD_URL when set, else the maker's service.
    static std::string defaultBaseURL();
    // Every "/"-part with characters outside [A-Za-z0-9._-] replaced by "_", "." and ".." parts
    // by "_", empty parts dropped.
    static std::string remotePath(std::string_view path);
    // "12,3 MB": decimal units, as a file size is shown in German.
    static std::string byteText(std::uint64_t bytes);

    // One block under `path` with up to three attempts; `again` reads the block anew for a
    // retry (none: the retry fails). Throws when the block is not stored.
    boost::asio::awaitable<void> put(std::string data, std::string path, std::string token,
                                     std::function<std::optional<std::string>()> again);

private:
    boost::asio::awaitable<void> run(std::string folder, std::vector<File> files, std::vector<std::uint64_t> sizes,
                                     std::string token, Log log, std::function<void()> finished);
    // Uploads one file, in pieces when it is larger than a piece; false when it failed.
    boost::asio::awaitable<bool> upload(const File& file, const std::string& remote, const std::string& token);

    const Options options_;
    const HTTPClient client_;
    mutable std::mutex mutex_;
    Progress progress_;
};

using DiagnosticsUploaderPtr = std::shared_ptr<DiagnosticsUploader>;

} // namespace kelvane
