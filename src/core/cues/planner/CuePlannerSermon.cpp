#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::sermonPoint(std::string_view, bool, double) { return {}; }

CuePlanner::Cues CuePlanner::readAlong(const std::vector<int>&, const std::vector<std::string>&, double) { return {}; }

CuePlanner::Cues CuePlanner::switchPart(std::size_t, const Mitlesen::Text&, const std::string&, double, double) { return {}; }

CuePlanner::Cues CuePlanner::slideRead(double) { return {}; }

CuePlanner::Cues CuePlanner::readingAnnounced(std::string_view, double) { return {}; }

} // namespace kelvane
