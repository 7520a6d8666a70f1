#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

std::optional<RegieRequest> CuePlanner::regieRequest(double) { return {}; }

void CuePlanner::regieFailed(std::int64_t) {}

RegiePrompt::Zustand CuePlanner::zustand(double, RegieRequest::Trigger) const { return {}; }

std::string CuePlanner::regieZustand(double, RegieRequest::Trigger) const { return {}; }

std::string CuePlanner::regieLabel(const std::optional<std::string>&, const std::optional<std::string>&) const { return {}; }

std::string CuePlanner::vorahnungLine(const Active&) const { return {}; }

std::string CuePlanner::stepLine(const RegieSchritt&) { return {}; }

} // namespace kelvane
