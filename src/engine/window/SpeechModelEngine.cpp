/*
 * Supplies the fallback coroutines: an install request yields a refusal text whatever the name,
 * and a cancel completes without effect.
 */
#include "engine/window/SpeechModelEngine.hpp"

namespace kelvane {

SpeechModelEngine::Task<std::optional<std::string>> SpeechModelEngine::installSpeechModel(std::string)
{
    co_return std::string("Sprachmodelle nicht verfügbar");
}

SpeechModelEngine::Task<void> SpeechModelEngine::cancelSpeechModel() { co_return; }

} // namespace kelvane
