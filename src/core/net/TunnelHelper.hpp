#pragma once

// Where the internet tunnel's helper program lies and which public address it serves. Apart
// from the tunnel itself, so that the settings document can tell whether online access is
// possible without starting anything.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

struct TunnelHelper {
    // The public address phones open while online access is on. A deployment setting.
    static constexpr std::string_view address = "https://online.kelvanelive.invalid";

    // KELVANELIVE_CLOUDFLARED when set, not empty and executable, else the installed helper
    // when executable. Checks the file system at each call.
    static std::optional<std::filesystem::path> binaryURL();
    static std::optional<std::filesystem::path> binaryURL(const std::optional<std::string>& environmentValue,
                                                          const std::filesystem::path& installedHelper);
    // lib/kelvane-live/helpers/cloudflared beside the program's bin/.
    static std::filesystem::path installedHelper();
};

} // namespace kelvane
