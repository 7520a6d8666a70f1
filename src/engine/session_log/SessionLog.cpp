/*
 * Hands out the session's log lines and folders and adds lines from outside. Each operation first
 * enters the session's strand and only then does its work, so callers may come from any executor.
 * The host is held by reference and must outlive this object.
 */
#include "engine/session_log/SessionLog.hpp"

#include <algorithm>
#include <utility>

#include "core/settings/AppSettings.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

SessionLog::SessionLog(Host& host, boost::asio::any_io_executor executor, std::size_t limit)
    : host_(host), executor_(std::move(executor)), limit_(limit)
{
}

SessionLog::Task<std::vector<LogLine>> SessionLog::recentLog(std::int64_t limit)
{
    KELVANE_ENTER_STRAND(executor_, recentLog(limit));
    // Clamped in 64 bits before the narrowing to int: with 500 lines kept, -5 gives 0 and 9999
    // gives 500.
    co_return host_.logTail(static_cast<int>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(limit_))));
}

SessionLog::Task<void> SessionLog::noteLine(LogLevel level, std::string message)
{
    KELVANE_ENTER_STRAND(executor_, noteLine(level, std::move(message)));
    host_.note(level, std::move(message));
}

SessionLog::Task<std::optional<SessionLog::Path>> SessionLog::recordingsFolder()
{
    KELVANE_ENTER_STRAND(executor_, recordingsFolder());
    co_return host_.settings().recordingFolderPath();
}

SessionLog::Task<std::optional<std::string>> SessionLog::runningRecording()
{
    KELVANE_ENTER_STRAND(executor_, runningRecording());
    co_return host_.runningRecording();
}

SessionLog::Task<std::optional<SessionLog::Path>> SessionLog::logFolder()
{
    KELVANE_ENTER_STRAND(executor_, logFolder());
    co_return AppPaths::current().logs;
}

} // namespace kelvane
