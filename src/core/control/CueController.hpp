#pragma once

// The lower-third cues and the look-ahead that plans them: the cue log, the pause switch of the
// look-ahead and director, and their reasoning feed. The defaults answer as a session without a
// cue planner: no cues, never paused, no feed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/Cue.hpp"
#include "core/records/LookaheadPause.hpp"

namespace kelvane {

class ReasoningFeed;

class CueController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~CueController() = default;

    virtual Task<std::vector<Cue>> recentCues(std::int64_t limit, std::optional<double> after);
    virtual Task<LookaheadPause> lookaheadPause();
    virtual Task<LookaheadPause> setLookaheadPause(bool paused, std::optional<std::string> by);
    // The reasoning feed of the look-ahead and director; none without one. It guards itself,
    // so callers may read and follow it from any thread.
    virtual Task<std::shared_ptr<ReasoningFeed>> reasoningFeed();
};

using CueControllerPtr = std::shared_ptr<CueController>;

} // namespace kelvane
