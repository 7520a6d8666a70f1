#pragma once

// Password and token checks of the web roles, for the session's checkPassword and
// checkToken. Every comparison takes the same time whatever the texts share, so a caller
// learns nothing from the reply time about how much of a secret it guessed.

#include <optional>
#include <string>
#include <string_view>

#include "core/control/Role.hpp"
#include "core/settings/AppSettings.hpp"

namespace kelvane::credentials {

// Constant time, also for texts of different lengths.
bool equalSecrets(std::string_view a, std::string_view b);

// admin for the admin password, else technician for the technician password; an empty setting or
// an empty password matches nothing.
std::optional<Role> passwordRole(const AppSettings& settings, std::string_view password);
// admin token, control token (technician), read token, in this order; empty matches nothing.
std::optional<Role> tokenRole(const AppSettings& settings, std::string_view token);

// A keyed digest of the password of `role` (technician or admin) that changes whenever the
// password does; empty when the role has no password. The key lives only in this process,
// so the stamp says nothing about the password outside it.
std::string passwordStamp(const AppSettings& settings, Role role);

} // namespace kelvane::credentials
