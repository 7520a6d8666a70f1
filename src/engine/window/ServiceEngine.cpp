/*
 * Supplies do-nothing defaults for the language, speaker-mode and model operations, so an engine
 * has to implement only the pure virtual service controls.
 */
#include "engine/window/ServiceEngine.hpp"

namespace kelvane {

ServiceEngine::Task<void> ServiceEngine::keepLanguage(std::string) { co_return; }
ServiceEngine::Task<void> ServiceEngine::setSourceLanguage(std::string, bool) { co_return; }
ServiceEngine::Task<void> ServiceEngine::restoreSourceLanguage(SourceLanguage) { co_return; }
ServiceEngine::Task<void> ServiceEngine::restoreSpeakerMode(std::string) { co_return; }
ServiceEngine::Task<void> ServiceEngine::installTranslationModel() { co_return; }
ServiceEngine::Task<void> ServiceEngine::cancelTranslationModel() { co_return; }
// An empty list, not an error: callers can loop over it without a special case.
ServiceEngine::Task<std::vector<Language>> ServiceEngine::dayLanguages() { co_return std::vector<Language>{}; }
ServiceEngine::Task<void> ServiceEngine::offerLanguages(std::vector<std::string>) { co_return; }

} // namespace kelvane
