#pragma once

// Where the engine finds its web pages and writes its HLS streams when the command line names
// no data folder. Neither creates anything nor fails.

#include <filesystem>
#include <optional>

namespace kelvane {

struct EnginePaths {
    // The installed pages (share/kelvane-live/web beside the program's bin/), else the folder
    // the build made beside the program (with the HLS player bundled), else the source tree's
    // web/, else "web" against the working folder.
    static std::filesystem::path webRoot();
    // The same search from an explicit program location, for tests.
    static std::filesystem::path webRoot(const std::optional<std::filesystem::path>& program);
    // hls in the user's cache folder of the application.
    static std::filesystem::path hlsRoot();
};

} // namespace kelvane
