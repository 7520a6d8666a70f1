#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::regie(const RegiePlan&, std::int64_t, double, double) { return {}; }

} // namespace kelvane
