#include "core/util/BundledResources.hpp"

#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

std::optional<fs::path> installedResources()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    fs::path folder = exe.parent_path().parent_path() / "share" / "kelvane-live";
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

} // namespace

std::optional<fs::path> BundledResources::find(std::string_view name, const std::optional<fs::path>& resourcesFolder,
                                               const fs::path& buildFolder)
{
    const fs::path relative(name);
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    if (resourcesFolder) {
        fs::path candidate = *resourcesFolder / relative;
        if (present(candidate)) return candidate;
    }
    fs::path folder = buildFolder;
    for (int i = 0; i < 4 && !folder.empty(); ++i) {
        fs::path candidate = folder / relative;
        if (present(candidate)) return candidate;
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

std::optional<fs::path> BundledResources::url(std::string_view name)
{
    static const std::optional<fs::path> resources = installedResources();
    return find(name, resources, fs::path(KELVANE_CORE_SOURCE_DIR));
}

} // namespace kelvane
