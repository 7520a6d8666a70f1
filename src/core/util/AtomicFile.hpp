#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvane {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces `path` with `contents` so that a reader sees either the old file or the
// whole new one, also after a power cut: temp file in the same folder, fsync,
// rename, fsync of the folder. Missing folders are created with `folderMode`.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t fileMode = 0644,
                         mode_t folderMode = 0755);

// Whole file as bytes; nullopt when it does not exist; FileError when unreadable.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Moves an unreadable file out of the way ("<name>.<tag>-<time>") so that nothing
// overwrites it; returns the new path.
std::filesystem::path keepAside(const std::filesystem::path& path, std::string_view tag);

} // namespace kelvane
