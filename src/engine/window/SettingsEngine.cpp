/*
 * Answers for an engine without settings: no document, and a refusal for each change.
 */
#include "engine/window/SettingsEngine.hpp"

namespace kelvane {

SettingsEngine::Task<std::optional<std::string>> SettingsEngine::settingsDocument() { co_return std::nullopt; }

SettingsEngine::Task<std::optional<std::string>> SettingsEngine::changeSettings(std::string, std::optional<std::string>)
{
    // A text means refusal; none would report success.
    co_return std::string("Einstellungen nicht verfügbar");
}

} // namespace kelvane
