#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvane {

// The stream folder of one language inside the HLS root, or nullopt when the code cannot
// name a folder: it must match [A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*, and an existing folder of
// that name must not lead outside the root (a symbolic link). Language codes come from
// settings and peers; a code such as "../x" must never reach the file system.
std::optional<std::filesystem::path> hlsLanguageDirectory(const std::filesystem::path& root, std::string_view code);

bool isHLSFolderCode(std::string_view code);

} // namespace kelvane
