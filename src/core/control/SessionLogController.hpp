#pragma once

// The session's log and the folders it writes: the recordings, the running service's own
// recording, the log files; and a line added to the log from outside (the coupled apps, the
// service keys). The defaults answer as a session that keeps no folders and no log.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/LogLine.hpp"

namespace kelvane {

class SessionLogController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Path = std::filesystem::path;

    virtual ~SessionLogController() = default;

    virtual Task<std::optional<Path>> recordingsFolder();
    // The name of the folder in recordingsFolder() that the running service records into; none
    // while no service records. A reader of the archive that also takes the running session's
    // own sentences leaves this folder out, so that the service does not count twice.
    virtual Task<std::optional<std::string>> runningRecording();
    virtual Task<std::optional<Path>> logFolder();
    // The last `limit` lines of the session's log, oldest first; a negative limit counts as 0.
    virtual Task<std::vector<LogLine>> recentLog(std::int64_t limit);
    // Adds a line to the session's log as the session's own logging does. Named apart from
    // the session's synchronous note(level, message), which has the same arguments.
    virtual Task<void> noteLine(LogLevel level, std::string message);
};

using SessionLogControllerPtr = std::shared_ptr<SessionLogController>;

} // namespace kelvane
