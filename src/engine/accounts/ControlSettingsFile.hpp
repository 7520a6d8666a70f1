#pragma once

// control-adapters.json beside settings.json: the settings of the show-control adapters (OSC,
// RossTalk, Vuvezivir), kept apart from the main settings. The engine loads the file when it
// starts the web server and saves it whenever the server reports changed settings.
//
// A missing, empty or invalid file gives the defaults: one bad member discards the whole file.
// An invalid file is first moved aside (control-adapters.json.broken-<time>), so the next save
// cannot overwrite what the user had without a trace.

#include <filesystem>
#include <optional>

#include "server/control/ControlSettings.hpp"

namespace kelvane {

class ControlSettingsFile {
public:
    static constexpr const char* fileName = "control-adapters.json";

    explicit ControlSettingsFile(std::filesystem::path url) : url_(std::move(url)) {}
    // control-adapters.json in the folder of the main settings file.
    static ControlSettingsFile nextTo(const std::filesystem::path& settingsURL);

    const std::filesystem::path& url() const { return url_; }

    struct Loaded {
        ControlSettings settings;
        // Where an invalid file was put; none when the file was missing, empty or valid.
        std::optional<std::filesystem::path> keptAside;
    };
    // Never fails.
    Loaded load() const;
    // Pretty-printed, sorted keys, unescaped slashes, written atomically; missing folders are
    // created. Throws what creating or writing throws.
    void save(const ControlSettings& settings) const;

private:
    std::filesystem::path url_;
};

} // namespace kelvane
