#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Intake CuePlanner::partial(std::string_view, double) { return {}; }

CuePlanner::Intake CuePlanner::sentence(std::int64_t, std::string_view, const std::vector<BibleReference>&, const std::optional<BibleReference>&, double) { return {}; }

std::optional<LookaheadRequest> CuePlanner::makeRequest(LookaheadRequest::Trigger, double) { return {}; }

std::set<std::string> CuePlanner::markers(std::string_view, const Ablauf&) { return {}; }

} // namespace kelvane
