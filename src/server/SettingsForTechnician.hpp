#pragma once

// The settings document as the technician role may read it: the service keys and the remote
// token stay with the admin.

#include <string>
#include <string_view>

namespace kelvane {

// The settings document with the tokens shown only as set or not, and the remote token
// as "(gesetzt)"; a text that is no JSON object unchanged.
std::string settingsForTechnician(std::string_view settings);

} // namespace kelvane
