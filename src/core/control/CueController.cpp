#include "core/control/CueController.hpp"

#include "core/cues/DenkFeed.hpp"

namespace kelvane {

CueController::Task<std::vector<Cue>> CueController::recentCues(std::int64_t, std::optional<double>)
{
    co_return std::vector<Cue>{};
}

CueController::Task<VorausschauPause> CueController::vorausschauPause() { co_return VorausschauPause{}; }

CueController::Task<VorausschauPause> CueController::setVorausschauPause(bool, std::optional<std::string>)
{
    co_return VorausschauPause{};
}

CueController::Task<std::shared_ptr<DenkFeed>> CueController::denkFeed() { co_return nullptr; }

} // namespace kelvane
