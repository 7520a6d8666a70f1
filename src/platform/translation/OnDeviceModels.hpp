#pragma once

#include <filesystem>
#include <memory>

#include "core/translation/OnDeviceModel.hpp"
#include "platform/translation/LlamaModel.hpp"

namespace kelvane {

// The on-device models kept in `folder` (the data folder's "models" or one the user chose);
// a loaded model runs with `options` (the benchmarks try others).
std::shared_ptr<OnDeviceModelCatalog> makeOnDeviceModelCatalog(std::filesystem::path folder,
                                                               LlamaModel::Options options = {});

} // namespace kelvane
