#pragma once

// The process's on-device translator and the folder its models live in.

#include <filesystem>
#include <memory>

namespace kelvane {

class OnDeviceTranslator;

// KELVANELIVE_TRANSLATION_MODELS when set and not empty (a folder the user chose), otherwise the
// program's models folder (the data folder's "models", which Whisper's models share).
std::filesystem::path onDeviceModelsFolder();

// One translator per models folder for the whole process, so that the chain, the offline
// fallback and the provisional text share its sessions and loaded models.
std::shared_ptr<OnDeviceTranslator> standardOnDeviceTranslator();

} // namespace kelvane
