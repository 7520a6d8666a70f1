#include "core/net/TunnelHelper.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

bool isExecutableHelper(const fs::path& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<fs::path> TunnelHelper::binaryURL(const std::optional<std::string>& environmentValue,
                                                const fs::path& helper)
{
    if (environmentValue && !environmentValue->empty() && isExecutableHelper(*environmentValue))
        return fs::path(*environmentValue);
    if (isExecutableHelper(helper)) return helper;
    return std::nullopt;
}

std::optional<fs::path> TunnelHelper::binaryURL()
{
    const char* value = std::getenv("KELVANELIVE_CLOUDFLARED");
    return binaryURL(value ? std::optional<std::string>(value) : std::nullopt, installedHelper());
}

fs::path TunnelHelper::installedHelper()
{
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().parent_path() / "lib" / "kelvane-live" / "helpers" / "cloudflared";
}

} // namespace kelvane
