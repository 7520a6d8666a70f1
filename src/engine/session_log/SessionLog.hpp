#pragma once

// The session's log and the folders it writes, as the server, the coupled apps and the
// service keys read them: the recordings, the running service's own recording, the log files,
// and a line added to the log from outside. It is the session's SessionLogController in the
// session's role table: each role operation enters the session's strand first. It sees the
// session only through its seam (Host), on the session's strand; the log itself stays the
// session's, since every part of the session writes to it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/SessionLogController.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SessionLog : public SessionLogController {
public:
    // What the log's readers ask of the session beyond the shared operations.
    struct Host : SessionHost {
        // The last `limit` lines, oldest first.
        virtual std::vector<LogLine> logTail(int limit) const = 0;
        // The folder the running service records into; none while no service records.
        virtual std::optional<std::string> runningRecording() const = 0;
    };

    // `executor`: the session's strand, where the role operations run. `limit`: the lines the
    // session's log keeps, the most recentLog() gives.
    SessionLog(Host& host, boost::asio::any_io_executor executor, std::size_t limit);
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // The role, from any executor.
    Task<std::optional<Path>> recordingsFolder() override;
    Task<std::optional<std::string>> runningRecording() override;
    Task<std::optional<Path>> logFolder() override;
    Task<std::vector<LogLine>> recentLog(std::int64_t limit) override;
    Task<void> noteLine(LogLevel level, std::string message) override;

private:
    Host& host_;
    const boost::asio::any_io_executor executor_;
    const std::size_t limit_;
};

} // namespace kelvane
