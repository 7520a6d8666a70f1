#include "core/cues/planner/CuePlanner.hpp"

namespace kelvane {

CuePlanner::Cues CuePlanner::propose(Cue::Art, Kandidaten, const std::string&, Cue::Quelle, double) { return {}; }

CuePlanner::Cues CuePlanner::proposeTimed(Cue::Art, const Cue::Kandidat&, const std::string&, const std::optional<std::string>&, std::optional<double>, double) { return {}; }

CuePlanner::Cues CuePlanner::raiseSure(Cue::Art, Cue::Kandidat, Cue::Quelle, const std::string&, double) { return {}; }

std::string CuePlanner::bezeichnung(const std::optional<std::string>&, const std::optional<std::string>&) const { return {}; }

std::string CuePlanner::candidateLabel(const Cue::Kandidat&) { return {}; }

std::optional<std::string> CuePlanner::candidateKey(const Cue::Kandidat&) { return {}; }

Cue::Kandidat CuePlanner::candidate(const std::string&, Ablauf::Art, const std::optional<std::string>&, double) const { return {}; }

bool CuePlanner::coveredByOverview(const std::optional<std::string>&, double) const { return {}; }

} // namespace kelvane
