#pragma once

// A temporary folder of the fuzzing process for the stores that read their own file: the
// input goes into the file, and the folder is emptied after each input so that the files a
// store keeps aside never pile up over millions of runs.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "FuzzSupport.hpp"
#include "core/util/AtomicFile.hpp"

namespace kelvane::fuzz {

inline const std::filesystem::path& folder()
{
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("no temporary folder");
        return std::filesystem::path(pattern);
    }();
    return made;
}

inline void writeInput(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(out.good(), "the input could not be written");
}

// The input's files (see files()) written under `names` into a folder of their own, which is
// returned: a model repository as a hub serves it.
inline std::filesystem::path writeFiles(std::string_view input, std::initializer_list<const char*> names)
{
    const auto parts = files(input, names.size());
    const auto repository = folder() / "hub";
    std::filesystem::create_directories(repository);
    std::size_t at = 0;
    for (const char* name : names) writeInput(repository / name, parts[at++]);
    return repository;
}

inline void emptyFolder()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// One target for several files: the first byte of the input chooses the reader, the rest is
// the file's content. The stores' own log lines are kept quiet.
inline int readerByFirstByte(const std::uint8_t* data, std::size_t size,
                             std::initializer_list<void (*)(std::string_view)> readers)
{
    if (size == 0) return 0;
    static const bool quiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    (*(readers.begin() + data[0] % readers.size()))(text(data + 1, size - 1));
    emptyFolder();
    return 0;
}

} // namespace kelvane::fuzz
