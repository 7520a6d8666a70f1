#pragma once

// The online-sending settings that outlive a run ("KF.sendeweg", "KF.zeitplanAutostart",
// "KF.tempoRegler"), as JSON values under their keys: in memory, or in one JSON file of the data
// folder, written atomically on every change.
//
// Thread safety: any thread; a lock of its own guards the values and keeps the writes in order.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/util/JSON.hpp"

namespace kelvane {

class PlatformSettings {
public:
    static constexpr const char* sendeweg = "KF.sendeweg";
    static constexpr const char* scheduleAutostart = "KF.zeitplanAutostart";
    static constexpr const char* tempoSetting = "KF.tempoRegler";
    static constexpr const char* fileName = "online-senden.json";

    // In memory only.
    PlatformSettings() = default;
    // Read from the file now (an unreadable file is kept aside and counts as empty).
    explicit PlatformSettings(std::filesystem::path file);

    std::optional<JSON> read(const std::string& key) const;
    // WriteError when the file could not be written; the value is then not taken.
    void write(const std::string& key, JSON value);

private:
    std::optional<std::filesystem::path> file_;
    mutable std::mutex mutex_;
    JSON values_ = JSON::object(); // guarded by mutex_
};

using PlatformSettingsPtr = std::shared_ptr<PlatformSettings>;

} // namespace kelvane
