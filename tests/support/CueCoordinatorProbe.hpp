#pragma once

// The coordinator's private steps for the planner's requests and its emit step, for tests
// that drive them without a planner that asks.

#include <vector>

#include "core/cues/CueCoordinator.hpp"

namespace kelvane {

struct CueCoordinatorProbe {
    static void startLookahead(CueCoordinator& c, const LookaheadRequest& r) { c.startLookahead(r); }
    static void startCueDirector(CueCoordinator& c, const CueDirectorRequest& r) { c.startCueDirector(r); }
    static void emit(CueCoordinator& c, const std::vector<Cue>& cues) { c.emit(cues); }
};

} // namespace kelvane
