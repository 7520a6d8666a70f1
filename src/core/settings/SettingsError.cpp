/*
 * Gives the exception one fixed German message, whatever the kind.
 */
#include "core/settings/SettingsError.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

SettingsError::SettingsError(Kind kind) : std::runtime_error("Einstellungen: kein JSON-Objekt"), kind_(kind) {}

} // namespace kelvane
