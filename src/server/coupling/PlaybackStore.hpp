#pragma once

// The latest full playback state a coupled bridge app sent, with the warnings of reading it and
// its sender, kept in playback.json so that it survives a restart. A position update changes
// only the held state's `current`, in memory.
//
// Thread safety: `mutex_` guards the entry, held only to copy it out, replace it, or update and
// copy it in one section; `writeMutex_` keeps the writes of full states in the order they are
// taken, the file written before the entry is replaced.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/coupling/PlaybackState.hpp"

namespace kelvane {

class PlaybackStore {
public:
    struct Entry {
        PlaybackStatus state;
        std::vector<std::string> warnings;
        std::optional<std::string> from;
    };

    // Loads the file; one that does not decode is kept aside and the store starts empty.
    explicit PlaybackStore(std::optional<std::filesystem::path> file);

    std::optional<Entry> entry() const;
    // Written to the file, then held; WriteError when the file could not be written, and the
    // store keeps what it had.
    void set(Entry entry);
    std::optional<Entry> currentSet(PlaybackStatus::Current current);
    // The answer of GET /api/v1/playback.
    JSON json() const;

private:
    std::optional<std::filesystem::path> file_;
    std::mutex writeMutex_;
    mutable std::mutex mutex_;
    std::optional<Entry> state_; // guarded by mutex_
};

} // namespace kelvane
