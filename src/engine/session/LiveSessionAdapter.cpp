// The controller operations that are plain reads of the session: the snapshot with the log and
// the sentences after a number; and the seam of the log's readers (SessionLog, the session's
// SessionLogController).
#include <algorithm>

#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/session_log/SessionLog.hpp"

namespace kelvane {

namespace {

constexpr int statusLogLines = 50;

} // namespace

namespace asio = boost::asio;

LiveSession::Task<StatusWithLog> LiveSession::statusWithLog()
{
    KELVANE_ENTER_STRAND(strand_, statusWithLog());
    StatusWithLog result{statusSnapshot(), logTail(statusLogLines)};
    co_return result;
}

LiveSession::Task<std::vector<Sentence>> LiveSession::sentences(std::int64_t since, std::int64_t limit)
{
    KELVANE_ENTER_STRAND(strand_, sentences(since, limit));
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

class LiveSession::Areas::SessionLogHost final : public LiveSessionHost<SessionLog::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    std::vector<LogLine> logTail(int limit) const override { return session_.logTail(limit); }
    std::optional<std::string> runningRecording() const override
    {
        const auto& service = session_.service_;
        if (!service.live || !service.recorder) return std::nullopt;
        return service.recorder->folderName();
    }
};

void LiveSession::Areas::makeSessionLog(LiveSession& session)
{
    sessionLogHost_ = std::make_shared<SessionLogHost>(session);
    sessionLog_ = std::make_shared<SessionLog>(*sessionLogHost_, session.strand_, logLimit);
}

} // namespace kelvane
