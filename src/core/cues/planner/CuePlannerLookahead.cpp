#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::answer(const LookaheadAnswer&, std::int64_t, double) { return {}; }

std::optional<std::string> CuePlanner::headingID(std::optional<int>) const { return {}; }

std::optional<std::pair<std::string, int>> CuePlanner::bookChapter(const std::optional<std::string>&, const std::optional<std::string>&) const { return {}; }

CuePlanner::Kandidaten CuePlanner::vettedCandidates(const Kandidaten&, Cue::Art) const { return {}; }

std::string CuePlanner::percentText(double) { return {}; }

bool CuePlanner::hasReadingSignal() const { return {}; }

std::optional<CuePlanner::Lesung> CuePlanner::currentReading(double) const { return {}; }

bool CuePlanner::passesDirector(Cue::Art, const Kandidaten&, const std::string&, double) { return {}; }

} // namespace kelvane
