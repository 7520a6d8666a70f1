#pragma once

// The files of the web and HLS folders, kept after they were first served: small ones with
// their bytes, larger ones as an open descriptor that replies send with sendfile. A request
// then costs one `stat` on the connection's thread instead of a trip to the blocking pool for
// resolving, opening and reading.
//
// Every lookup compares what `stat` says of the path now (device, inode, size, modification
// and change time) with what the opened file said when it was kept, so a file that changed,
// was replaced (also by a symbolic link leading elsewhere) or is gone is never served from
// here: the lookup misses and the caller opens the file anew, with every check of the first
// time. A file changed less than a tenth of a second before it would be kept is not kept: a
// second change within the same tick of the file system's clock (a few milliseconds) could
// leave its times and size as they were.
//
// Thread safety: every operation may be called from any thread.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/http/HTTPTypes.hpp"

namespace kelvane {

// What tells one version of a file from another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& st);
    bool operator==(const FileIdentity& other) const;
};

class FileCache {
public:
    struct Entry {
        FileIdentity identity;
        // The whole file for small ones; their descriptor is closed once they are read.
        std::shared_ptr<const std::string> bytes;
        // The descriptor of larger ones, to send from.
        std::shared_ptr<OpenFile> file;
    };
    using EntryPtr = std::shared_ptr<const Entry>;

    // Bytes are kept for files up to `smallFile`, at most `byteBudget` of them in all, at most
    // `descriptorBudget` open descriptors (they count against the process's limit, which the
    // connections need) and at most `entryBudget` entries; the least recently used go first.
    FileCache(std::size_t smallFile, std::size_t byteBudget, std::size_t descriptorBudget, std::size_t entryBudget);

    // The kept entry of `path` when the file is still the one that was kept. Calls `stat`.
    EntryPtr find(const std::filesystem::path& path);
    // The entry of an open and checked file, small ones read whole (blocking).
    EntryPtr load(std::shared_ptr<OpenFile> file, const struct stat& st) const;
    // Keeps `entry` for `path`, unless the file changed too recently (`now` in seconds since
    // 1970) or a small one could not be read whole.
    void keep(const std::filesystem::path& path, EntryPtr entry, double now);

    std::size_t smallFile() const { return smallFile_; }
    std::size_t size() const;

private:
    struct Slot {
        std::string path;
        EntryPtr entry;
    };
    void dropLocked(std::list<Slot>::iterator it);

    const std::size_t smallFile_;
    const std::size_t byteBudget_;
    const std::size_t descriptorBudget_;
    const std::size_t entryBudget_;

    mutable std::mutex mutex_;
    // Most recently used first.
    std::list<Slot> order_;
    std::unordered_map<std::string, std::list<Slot>::iterator> index_;
    std::size_t bytes_ = 0;
    std::size_t descriptors_ = 0;
};

} // namespace kelvane
