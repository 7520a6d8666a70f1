#pragma once

#include <filesystem>
#include <memory>

#include "core/translation/OnDeviceModel.hpp"

namespace kelvane {

// The on-device models kept in `folder` (the data folder's "models" or one the user chose).
std::shared_ptr<OnDeviceModelCatalog> makeOnDeviceModelCatalog(std::filesystem::path folder);

} // namespace kelvane
