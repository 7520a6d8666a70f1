#pragma once

// The session's record of cue planning: the newest 200 cues, the call statistics of the
// look-ahead and the director, and their reasoning feed. The session makes it with itself,
// before any coordinator, so the status and the API can read it from the start.
//
// Thread safety: every operation takes the log's own lock for its whole work; the feed guards
// itself.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/cues/ReasoningFeed.hpp"
#include "core/records/Cue.hpp"

namespace kelvane {

class CueLog {
public:
    static constexpr std::size_t keep = 200;
    static constexpr std::int64_t reasoningKeep = 50;

    CueLog();

    void record(const Cue& cue);
    // Of the cues later than `after` (strictly), the last `limit`, oldest first; none for a
    // limit of 0 or below.
    std::vector<Cue> recent(std::int64_t limit, std::optional<double> after = std::nullopt) const;
    std::size_t size() const;

    std::int64_t calls() const;
    std::int64_t errors() const;
    double usd() const;
    // Mean latency of the answers that had one, in whole milliseconds (cut towards zero).
    std::optional<std::int64_t> avgLatencyMs() const;

    std::int64_t cueDirectorCalls() const;
    std::int64_t cueDirectorErrors() const;
    std::int64_t cueDirectorTruncated() const;
    double cueDirectorUSD() const;
    std::optional<std::int64_t> cueDirectorAvgLatencyMs() const;

    const std::shared_ptr<ReasoningFeed>& reasoning() const { return reasoning_; }

    // The coordinator's counting of its requests.
    void noteCall(std::optional<double> usd, std::optional<double> latency);
    void noteError();
    void noteCueDirectorCall(std::optional<double> usd, std::optional<double> latency, bool truncated);
    void noteCueDirectorError();
    // A new service: no cues and every statistic 0; the feed stays.
    void clear();

private:
    struct Stats {
        std::int64_t calls = 0;
        std::int64_t errors = 0;
        std::int64_t truncated = 0;
        double usd = 0;
        double latency = 0;
        std::int64_t latencyCount = 0;
    };
    static std::optional<std::int64_t> averageMs(const Stats& s);
    static void count(Stats& s, std::optional<double> usd, std::optional<double> latency);

    mutable std::mutex mutex_;
    std::deque<Cue> items_;
    Stats stats_;
    Stats cueDirectorStats_;
    std::shared_ptr<ReasoningFeed> reasoning_;
};

using CueLogPtr = std::shared_ptr<CueLog>;

} // namespace kelvane
