#pragma once

// The session's controller by name only, for code that holds or hands it on. Calling an
// operation takes the header of its role, so that a change of one role recompiles only its
// callers.

#include <memory>

namespace kelvane {

class LiveSessionController;
using LiveSessionControllerPtr = std::shared_ptr<LiveSessionController>;

} // namespace kelvane
