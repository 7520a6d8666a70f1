/*
 * Chooses the models folder and hands out one on-device translator per folder, created on first
 * use.
 */
#include "engine/translation/SharedOnDeviceTranslator.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/speech/SpeechModels.hpp"
#include "platform/translation/OnDeviceModels.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

std::filesystem::path onDeviceModelsFolder()
{
    if (const char* folder = std::getenv("KELVANELIVE_TRANSLATION_MODELS"); folder && *folder) return folder;
    return SpeechModels::modelsFolder();
}

std::shared_ptr<OnDeviceTranslator> standardOnDeviceTranslator()
{
    // Never destroyed: translations still running on their threads may outlast main().
    static auto* mutex = new std::mutex;
    static auto* translators = new std::map<std::filesystem::path, std::shared_ptr<OnDeviceTranslator>>;
    const auto folder = onDeviceModelsFolder();
    std::lock_guard lock(*mutex);
    // The first lookup of a folder inserts a null pointer, which the next line fills. The lock is
    // held throughout, so two callers arriving together cannot build two translators for the same
    // folder.
    auto& translator = (*translators)[folder];
    if (!translator) translator = std::make_shared<OnDeviceTranslator>(makeOnDeviceModelCatalog(folder));
    return translator;
}

} // namespace kelvane
