#pragma once

// The diagnostics upload of the admin page: the files gathered for the maker's support (the
// recent log, the log files, the settings without secrets, the data files, the recordings of
// the last week) and their upload's progress, through the session's one DiagnosticsUploader.
//
// An area of the live session: it sees the session only through its Host, on the engine
// strand. The uploader logs from its own threads; those lines are posted to `strand`, holding
// the area weakly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/control/DiagnosticsController.hpp"
#include "core/records/LogLine.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class DiagnosticsUploader;
struct DiagnosticsUploaderOptions;
struct DiagnosticsFile;
struct DiagnosticsProgress;

class SessionDiagnostics final : public DiagnosticsController, public std::enable_shared_from_this<SessionDiagnostics> {
public:
    struct Host : SessionHost {
        // The session's log as the status keeps it, oldest first.
        virtual std::vector<LogLine> recentLog() const = 0;
    };

    struct Folders {
        // The program's log files; none: the installation's log folder.
        std::optional<std::filesystem::path> logs;
        // The folder of the settings, with the data files beside them.
        std::filesystem::path data;
    };

    // A package never holds more than this; recordings are left out first.
    static constexpr std::uint64_t uploadLimit = 1'073'741'824;

    // `host` outlives the area; the uploader is made here and kept for the area's life.
    static std::shared_ptr<SessionDiagnostics> create(Host& host, boost::asio::any_io_executor strand,
                                                      const DiagnosticsUploaderOptions& upload, Folders folders);
    struct Private {};
    SessionDiagnostics(Private, Host& host, boost::asio::any_io_executor strand,
                       const DiagnosticsUploaderOptions& upload, Folders folders);

    // The role, from any executor; each enters the session's strand first and answers the
    // progress record as JSON.
    Task<Bytes> startDiagnosticsUpload() override;
    Task<Bytes> diagnosticsUploadJSON() override;

    // Starts a run with the files of this moment and answers its progress record at once.
    DiagnosticsProgress start();
    DiagnosticsProgress progress() const;

    // The admin settings document without tokens, passwords and the remote token, pretty,
    // with sorted keys and "\/" for slashes.
    static std::string settingsCopy(const AppSettings& settings);
    // The files of a package, staged texts written into `staging`.
    std::vector<DiagnosticsFile> files(const std::filesystem::path& staging, double at) const;

    const std::shared_ptr<DiagnosticsUploader>& uploader() const { return uploader_; }

private:
    Host& host_;
    const boost::asio::any_io_executor strand_;
    const Folders folders_;
    const std::shared_ptr<DiagnosticsUploader> uploader_;
};

} // namespace kelvane
