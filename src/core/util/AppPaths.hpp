#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The user's folders of the program, following the XDG base directories. Computing them
// creates nothing and cannot fail.
struct AppPaths {
    std::filesystem::path home;
    // $XDG_DATA_HOME/<edition> (default ~/.local/share/KelvaneLive or …/Kanzelfunk).
    std::filesystem::path support;
    // $XDG_STATE_HOME/KelvaneLive/logs (default ~/.local/state/…).
    std::filesystem::path logs;
    // $XDG_CACHE_HOME/KelvaneLive (default ~/.cache/…).
    std::filesystem::path caches;
    // $XDG_MUSIC_DIR, else ~/Music.
    std::filesystem::path music;

    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    // Relative or empty XDG values are ignored, as the XDG rules ask.
    static AppPaths compute(const Environment& environment, bool kanzelfunk);
    // From the process environment and the edition.
    static AppPaths current();

    // The support folder of the running edition; the settings store's default lives there.
    static std::filesystem::path supportDirectory();

    // "~" and "~/…" relative to the user's home, "~name/…" relative to that user's home;
    // anything else unchanged.
    static std::filesystem::path expandTilde(std::string_view path);
};

} // namespace kelvane
