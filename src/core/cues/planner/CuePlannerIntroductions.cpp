#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::introduction(std::string_view, bool, double) { return {}; }

} // namespace kelvane
