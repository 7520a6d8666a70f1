/*
 * Keeps a bounded list of recent cues and two separate sets of counters, one for the look-ahead
 * and one for the director, behind a single mutex. CueLog::record fills the list, the note
 * functions raise the counters, and the readers return copies, so no caller holds a reference to
 * guarded data. Two readings taken one after the other may straddle a change, since each call
 * locks for itself.
 */
#include "core/cues/CueLog.hpp"

#include <cmath>

namespace kelvane {

// The pointer is not assigned again after construction, which is why reasoning() can return it
// without the lock.
CueLog::CueLog() : reasoning_(ReasoningFeed::create(reasoningKeep)) {}

void CueLog::record(const Cue& cue)
{
    std::lock_guard lock(mutex_);
    items_.push_back(cue);
    while (items_.size() > keep) items_.pop_front();
}

std::vector<Cue> CueLog::recent(std::int64_t limit, std::optional<double> after) const
{
    std::vector<Cue> out;
    if (limit <= 0) return out;
    std::lock_guard lock(mutex_);
    // Cue times only grow, but a clock that jumps back must not hide later cues: filter all.
    std::vector<const Cue*> kept;
    // Collects pointers so that only the cues finally returned are copied. They are valid only
    // while the lock is held, since record may drop the cue behind one.
    kept.reserve(items_.size());
    for (const auto& c : items_)
        if (!after || c.t > *after) kept.push_back(&c);
    const auto n = static_cast<std::size_t>(limit);
    // With 8 matches and a limit of 3 the copy starts at index 5. The comparison keeps the
    // unsigned subtraction from wrapping when the limit exceeds the matches.
    const std::size_t from = kept.size() > n ? kept.size() - n : 0;
    out.reserve(kept.size() - from);
    for (std::size_t i = from; i < kept.size(); ++i) out.push_back(*kept[i]);
    return out;
}

std::size_t CueLog::size() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::int64_t CueLog::calls() const
{
    std::lock_guard lock(mutex_);
    return stats_.calls;
}

std::int64_t CueLog::errors() const
{
    std::lock_guard lock(mutex_);
    return stats_.errors;
}

double CueLog::usd() const
{
    std::lock_guard lock(mutex_);
    return stats_.usd;
}

std::optional<std::int64_t> CueLog::avgLatencyMs() const
{
    std::lock_guard lock(mutex_);
    return averageMs(stats_);
}

std::int64_t CueLog::cueDirectorCalls() const
{
    std::lock_guard lock(mutex_);
    return cueDirectorStats_.calls;
}

std::int64_t CueLog::cueDirectorErrors() const
{
    std::lock_guard lock(mutex_);
    return cueDirectorStats_.errors;
}

std::int64_t CueLog::cueDirectorTruncated() const
{
    std::lock_guard lock(mutex_);
    return cueDirectorStats_.truncated;
}

double CueLog::cueDirectorUSD() const
{
    std::lock_guard lock(mutex_);
    return cueDirectorStats_.usd;
}

std::optional<std::int64_t> CueLog::cueDirectorAvgLatencyMs() const
{
    std::lock_guard lock(mutex_);
    return averageMs(cueDirectorStats_);
}

void CueLog::noteCall(std::optional<double> usd, std::optional<double> latency)
{
    std::lock_guard lock(mutex_);
    count(stats_, usd, latency);
}

void CueLog::noteError()
{
    // Leaves the call count alone; only noteCall raises it.
    std::lock_guard lock(mutex_);
    ++stats_.errors;
}

void CueLog::noteCueDirectorCall(std::optional<double> usd, std::optional<double> latency, bool truncated)
{
    std::lock_guard lock(mutex_);
    count(cueDirectorStats_, usd, latency);
    // Counted on top of the call, so truncated answers are a subset of the calls.
    if (truncated) ++cueDirectorStats_.truncated;
}

void CueLog::noteCueDirectorError()
{
    std::lock_guard lock(mutex_);
    ++cueDirectorStats_.errors;
}

void CueLog::clear()
{
    std::lock_guard lock(mutex_);
    items_.clear();
    stats_ = Stats{};
    cueDirectorStats_ = Stats{};
}

std::optional<std::int64_t> CueLog::averageMs(const Stats& s)
{
    // Divides by the answers that had a latency, not by all calls, and avoids a division by zero
    // when there were none.
    if (s.latencyCount <= 0) return std::nullopt;
    const double ms = s.latency / static_cast<double>(s.latencyCount) * 1000.0;
    // A clock that went wrong once must not make the status unreadable.
    if (!std::isfinite(ms)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(ms));
}

// Takes no lock itself, so the caller must already hold the mutex. Values that are not finite are
// skipped because a single NaN would spoil the running sum until the next clear.
void CueLog::count(Stats& s, std::optional<double> usd, std::optional<double> latency)
{
    ++s.calls;
    if (usd && std::isfinite(*usd)) s.usd += *usd;
    if (latency && std::isfinite(*latency)) {
        s.latency += *latency;
        ++s.latencyCount;
    }
}

} // namespace kelvane
