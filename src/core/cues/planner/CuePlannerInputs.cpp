#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::setAllowed(bool, double) { return {}; }

CuePlanner::Cues CuePlanner::voice(const std::string&, double) { return {}; }

std::optional<CuePlanner::Cues> CuePlanner::gezeigt(const std::string&, const std::optional<std::string>&, double) { return {}; }

CuePlanner::Cues CuePlanner::leinwand(const std::optional<LeinwandFolie>&, double) { return {}; }

CuePlanner::Cues CuePlanner::countdown(const std::optional<CountdownStand>&, double) { return {}; }

CuePlanner::Cues CuePlanner::ton(bool, bool, double) { return {}; }

CuePlanner::Cues CuePlanner::tick(double) { return {}; }

void CuePlanner::failed(std::int64_t) {}

CuePlanner::Cues CuePlanner::slideHint(double) { return {}; }

CuePlanner::Cues CuePlanner::dueRegieSteps(double) { return {}; }

} // namespace kelvane
