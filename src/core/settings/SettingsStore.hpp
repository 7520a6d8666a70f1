#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/AppSettings.hpp"

namespace kelvane {

// The one reader and writer of `settings.json`. It has no lock of its own: it lives inside
// the session, whose operations run one at a time.
class SettingsStore {
public:
    // Nothing is read; the settings are the defaults.
    explicit SettingsStore(std::filesystem::path path);
    // What a missing file or a missing key gives, in place of the record's own defaults.
    SettingsStore(std::filesystem::path path, AppSettings defaults);

    // `settings.json` in the support directory of the running edition.
    static std::filesystem::path defaultPath();

    const std::filesystem::path& path() const { return path_; }
    const AppSettings& settings() const { return settings_; }
    // The owner may also assign the record directly.
    AppSettings& settings() { return settings_; }

    // Reads the file over the defaults and migrates it. No file: the defaults are written.
    // An empty file: the defaults, nothing written. A file that cannot be read or decoded is
    // moved aside ("settings.json.defekt-<time>") before the error is passed on, so that no
    // later save overwrites what the user had; the record then holds the defaults.
    void load();
    // Writes the whole record atomically (mode 0600, missing folders 0700).
    void save() const;
    // Sets the record, then saves; the record stays set when saving fails.
    void replace(AppSettings settings);
    // Lays a partial JSON over the current record (no migrations) and saves. On a decode
    // failure nothing changes.
    void merge(std::string_view json);
    // The settings as stored, with the secrets and the remote-control token replaced by
    // {"gesetzt": <whether one is set>}.
    std::string publicJSON() const;

    // Where the last failed load put the broken file.
    const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }
    // What the last load changed of the file's own choices and why, one German line each, for
    // the owner's log (a hand-written file without the version of the source-language defaults
    // gets German back).
    const std::vector<std::string>& loadNotes() const { return loadNotes_; }

    // The text written to the file: pretty-printed, sorted keys, slashes unescaped.
    static std::string encode(const AppSettings& settings);

private:
    void setAsideBroken(const std::string& reason);

    std::filesystem::path path_;
    AppSettings defaults_;
    AppSettings settings_;
    std::optional<std::filesystem::path> keptAside_;
    std::vector<std::string> loadNotes_;
};

} // namespace kelvane
