#pragma once

// The session's state as its followers read it: the status, the log that comes with it, the
// event stream and the committed sentences. The broadcaster, the show-control status feed and
// every page that shows the service depend on this role alone.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/LogLine.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SessionInfo.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

struct StatusWithLog {
    SessionInfo status;
    // Oldest first.
    std::vector<LogLine> log;
};

class SessionStatusController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~SessionStatusController() = default;

    virtual Task<SessionInfo> status() = 0;
    virtual Task<StatusWithLog> statusWithLog() = 0;
    // Returns at once: a new stream of every event emitted from now on.
    virtual AsyncStream<PipelineEvent> events() = 0;
    // Sentences with seq > since, the last `limit` of them, oldest first.
    virtual Task<std::vector<Sentence>> sentences(std::int64_t since, std::int64_t limit) = 0;
};

using SessionStatusControllerPtr = std::shared_ptr<SessionStatusController>;

} // namespace kelvane
