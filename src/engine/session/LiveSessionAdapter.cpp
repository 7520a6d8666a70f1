// The controller operations that are plain reads of the session: the snapshot with the log,
// the sentences after a number, the log tail, the folders, and the log line from outside.
#include <algorithm>

#include "core/util/AppPaths.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

LiveSession::Task<StatusWithLog> LiveSession::statusWithLog()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::statusWithLog);
    StatusWithLog result{statusSnapshot(), logTail(statusLogLines)};
    co_return result;
}

LiveSession::Task<std::vector<Sentence>> LiveSession::sentences(std::int64_t since, std::int64_t limit)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::sentences, since, limit);
    std::vector<Sentence> out;
    if (limit <= 0) co_return out;
    const auto& stored = commit_.sentences;
    // Numbers rise along the list: the matches are a tail of it.
    auto first = std::partition_point(stored.begin(), stored.end(), [&](const Sentence& s) { return s.seq <= since; });
    const auto matches = static_cast<std::int64_t>(stored.end() - first);
    if (matches > limit) first = stored.end() - static_cast<std::ptrdiff_t>(limit);
    out.assign(first, stored.end());
    co_return out;
}

LiveSession::Task<std::vector<LogLine>> LiveSession::recentLog(std::int64_t limit)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::recentLog, limit);
    co_return logTail(static_cast<int>(std::clamp<std::int64_t>(limit, 0, static_cast<std::int64_t>(logLimit))));
}

LiveSession::Task<void> LiveSession::noteLine(LogLevel level, std::string message)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::noteLine, level, std::move(message));
    note(level, std::move(message));
}

LiveSession::Task<std::optional<LiveSession::Path>> LiveSession::recordingsFolder()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::recordingsFolder);
    co_return settings().recordingFolderPath();
}

LiveSession::Task<std::optional<std::string>> LiveSession::runningRecording()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::runningRecording);
    if (!service_.live || !service_.recorder) co_return std::nullopt;
    co_return service_.recorder->folderName();
}

LiveSession::Task<std::optional<LiveSession::Path>> LiveSession::logFolder()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::logFolder);
    co_return AppPaths::current().logs;
}

} // namespace kelvane
