/*
 * Looks for the web pages relative to the running program before asking the bundled resources, and
 * puts HLS output under the application's cache folder.
 */
#include "engine/session/EnginePaths.hpp"

#include <system_error>

#include "core/util/AppPaths.hpp"
#include "core/util/BundledResources.hpp"

namespace kelvane {

namespace fs = std::filesystem;

fs::path EnginePaths::webRoot()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return webRoot(ec ? std::nullopt : std::optional<fs::path>(program));
}

fs::path EnginePaths::webRoot(const std::optional<fs::path>& program)
{
    std::error_code ec;
    if (program) {
        // /opt/k/bin/prog gives /opt/k: the first parent drops the file name, the second its
        // folder.
        const fs::path prefix = program->parent_path().parent_path();
        // A folder counts only if it holds index.html; `ec` turns a file-system error into a miss
        // instead of a throw.
        for (const fs::path& candidate : {prefix / "share" / "kelvane-live" / "web", prefix / "web"})
            if (fs::is_regular_file(candidate / "index.html", ec)) return candidate;
    }
    return BundledResources::url("web").value_or(fs::path("web"));
}

fs::path EnginePaths::hlsRoot() { return AppPaths::current().caches / "hls"; }

} // namespace kelvane
