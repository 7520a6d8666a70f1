#pragma once

// Whether the setup assistant of the Kelvane connections opens at start. The app model asks it
// at start and marks the setup done; the connections page shows the assistant.

#include <string>
#include <vector>

#include "app/UserDefaults.hpp"

namespace kelvane {

// Whether the setup assistant opens at start.
struct KelvaneSetupMarker {
    static constexpr const char* doneKey = "KelvaneEinrichtung.erledigt";
    // No with --ohne-einrichtung, yes with --einrichtung; otherwise when the setup is not marked
    // done and is needed. A setup not needed is marked done.
    static bool atStartShow(bool needed, const std::vector<std::string>& arguments, UserDefaults& defaults);
};

} // namespace kelvane
