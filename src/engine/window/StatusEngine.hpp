#pragma once

// What the desk shows of the running service: the status, the log and the event stream that
// the model mirrors, the latency report, voice readiness and the count of visitors' phones.
// The status page and every part that only follows the service depend on this role alone.
//
// The three streams are plain calls that return at once; each call makes a new stream for one
// consumer. Their buffers keep only the newest values, so a window that stops reading cannot
// make the engine grow.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/LogLevel.hpp"
#include "core/records/LogLine.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/SessionInfo.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/voice/LatencyTracker.hpp"

namespace kelvane {

// One line of the session log as a window lists it. Each value gets an identifier of its
// own, so two lines made from the same log record are different values.
struct AppLogLine {
    AppLogLine(double t_, LogLevel level_, std::string message_);
    static AppLogLine from(const LogLine& line) { return AppLogLine(line.t, line.level, line.message); }

    std::string id;
    // Seconds since 1970.
    double t = 0;
    LogLevel level = LogLevel::info;
    std::string message;

    bool operator==(const AppLogLine&) const = default;
};

// What the voice pages need to show voice readiness.
struct AppVoiceSetup {
    // Language codes in table order.
    std::vector<std::string> languages;
    VoicePlan plan;
    bool operator==(const AppVoiceSetup&) const = default;
};

class StatusEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~StatusEngine() = default;

    // The status at once, then about once a second; only the newest one waits for a reader.
    virtual AsyncStream<SessionInfo> statusStream() = 0;
    // The session's recent lines, then each new one; the newest 1000 wait for a reader.
    virtual AsyncStream<AppLogLine> logStream() = 0;
    // Every pipeline event; the newest 1000 wait for a reader.
    virtual AsyncStream<PipelineEvent> events() = 0;
    virtual Task<SessionInfo> status() = 0;
    virtual Task<LatencyReport> latencyReport() = 0;

    // The default: every language of the built-in table and the local engine's voices.
    virtual Task<AppVoiceSetup> voiceSetup();
    // The number of connected visitors; absent while no server runs (the default: absent).
    virtual Task<std::optional<std::int64_t>> reloadVisitors();
};

using StatusEnginePtr = std::shared_ptr<StatusEngine>;

} // namespace kelvane
