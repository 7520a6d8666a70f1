#pragma once

// The JSON file of a usage meter. Meters start from zero when their file is missing or
// broken and never report a file problem to their callers, but what the operator counted
// must not vanish silently: a file that exists and cannot be read is kept aside before the
// first overwrite, and write failures are logged once per streak, not once per request.
//
// Thread safety: all members may be called from any thread; writes are serialized by
// writeMutex_, which is never held together with an owner's lock.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

class MeterFile {
public:
    // `what` names the meter in log lines ("Token-Zähler").
    MeterFile(std::optional<std::filesystem::path> path, std::string what);

    const std::optional<std::filesystem::path>& path() const { return path_; }

    // The parsed file; nullopt when there is no file, or when it is unreadable or not JSON
    // (then it is marked for keeping aside).
    std::optional<JSON> load();
    // The owner could not decode what load() gave.
    void markUnreadable(const std::string& why);

    // Writes `value` compactly and atomically unless a snapshot with a higher `version` was
    // already written. Never throws.
    void write(const JSON& value, std::uint64_t version);
    // The same for text the owner encoded itself.
    void writeText(const std::string& contents, std::uint64_t version);

private:
    const std::optional<std::filesystem::path> path_;
    const std::string what_;

    std::mutex writeMutex_;
    // Guarded by writeMutex_.
    bool unreadableOnDisk_ = false;
    bool failing_ = false;
    std::uint64_t writtenVersion_ = 0;
    bool wroteOnce_ = false;
};

} // namespace kelvane
