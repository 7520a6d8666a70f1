#pragma once

// The files of the web and HLS folders, kept after they were first served: small ones with
// their bytes, larger ones as an open descriptor that replies send with sendfile. A request
// then costs one `stat` on the connection's thread instead of a trip to the blocking pool for
// resolving, opening and reading.
//
// A file that changed, was replaced (also by a symbolic link leading elsewhere) or is gone is
// never served from here: the lookup misses and the caller opens the file anew, with every
// check of the first time. Kept files are watched with inotify: the file itself (writes and
// attribute changes through any of its names) and every folder on its path, lexical and
// resolved (a name on the way renamed, removed or replaced). The kernel queues those events
// within the system call that made the change, and every lookup first reads what is queued
// (one read that usually finds nothing), so a change is seen by the first lookup after it,
// without a path walk on every request. Where a watch cannot be had (no inotify, the
// watches' limit reached), that entry falls back to comparing what `stat` says of the path
// now (device, inode, size, modification and change time) with what the opened file said.
// A file changed less than a tenth of a second before it would be kept is not kept: for the
// `stat` comparison, a second change within the same tick of the file system's clock (a few
// milliseconds) could leave its times and size as they were.
//
// Thread safety: every operation may be called from any thread. The queue is read outside the
// lock, which is held only for the lookup itself: two network threads that looked up at the
// same moment would otherwise wait for each other's system call.

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    // `Watching::no` leaves inotify out, as where it cannot be had.
    enum class Watching { yes, no };
    FileCache(std::size_t smallFile, std::size_t byteBudget, std::size_t descriptorBudget, std::size_t entryBudget,
              Watching watching = Watching::yes);
    ~FileCache();
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // The kept entry of `path` when the file is still the one that was kept. Calls `stat`.
    EntryPtr find(const std::filesystem::path& path) { return find(path.native()); }
    EntryPtr find(const std::string& path);
    // The entry of an open and checked file, small ones read whole (blocking).
    EntryPtr load(std::shared_ptr<OpenFile> file, const struct stat& st) const;
    // Keeps `entry` for `path`, unless the file changed too recently (`now` in seconds since
    // 1970) or a small one could not be read whole.
    void keep(const std::filesystem::path& path, EntryPtr entry, double now);

    std::size_t smallFile() const { return smallFile_; }
    std::size_t size() const;

    // Whether changes are watched (inotify could be had); without, every lookup calls `stat`.
    bool watching() const { return notify_ >= 0; }

private:
    struct Slot {
        std::string path;
        EntryPtr entry;
        // The inotify watch of the file itself; -1: not watched, checked with `stat`.
        int fileWatch = -1;
    };
    struct Watch {
        // A folder's paths (one folder may be reached by several, through links), or the
        // keys of the entries of that file.
        std::vector<std::string> paths;
        bool folder = false;
    };
    void dropLocked(std::list<Slot>::iterator it);
    // Reads the change queue without the lock, applies what it found under it, and returns
    // once every change queued before it began is applied, also one another lookup read.
    void takeChanges();
    // Reads and applies every queued change.
    void drainLocked();
    // The changes read into `buffer` (n bytes; -1: the queue could not be read).
    void applyLocked(const char* buffer, ssize_t n);
    void changedLocked(int watch, std::uint32_t mask, std::string_view name);
    void forgetAllLocked();
    // Watches every folder on the way to `path`; false when one could not be watched.
    bool watchFoldersLocked(const std::string& path);
    // The watch of that file or folder, -1 when there is none to be had.
    int addWatchLocked(const std::string& path, bool folder);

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

    int notify_ = -1;
    // Reads of the change queue begun and not yet applied (takeChanges).
    std::atomic<int> readers_{0};
    std::unordered_map<int, Watch> watches_;
    // The folders watched, by path: they stay watched while the cache lives (a handful).
    std::unordered_map<std::string, int> folderWatches_;
};

} // namespace kelvane
