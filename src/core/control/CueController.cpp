/*
 * Default cue answers that ignore their arguments and keep no state: setting the pause returns a
 * default LookaheadPause, not the requested one.
 */
#include "core/control/CueController.hpp"

#include "core/cues/ReasoningFeed.hpp"

namespace kelvane {

CueController::Task<std::vector<Cue>> CueController::recentCues(std::int64_t, std::optional<double>)
{
    co_return std::vector<Cue>{};
}

CueController::Task<LookaheadPause> CueController::lookaheadPause() { co_return LookaheadPause{}; }

CueController::Task<LookaheadPause> CueController::setLookaheadPause(bool, std::optional<std::string>)
{
    co_return LookaheadPause{};
}

// A null pointer stands for no feed, so callers check it before use.
CueController::Task<std::shared_ptr<ReasoningFeed>> CueController::reasoningFeed() { co_return nullptr; }

} // namespace kelvane
