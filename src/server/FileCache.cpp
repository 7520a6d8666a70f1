#include "server/FileCache.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace kelvane {

namespace {

// A kept file: its content or attributes changed, through any of its names, or it went.
constexpr std::uint32_t fileCacheFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// A folder on the way: a name in it came, went or was renamed (a kept file or a folder on the
// way replaced), its permissions changed, or it went itself. Writes to other files in it are
// not asked for, so a busy folder such as /tmp wakes nothing.
constexpr std::uint32_t fileCacheFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string fileCacheChild(const std::string& folder, std::string_view name)
{
    std::string out = folder;
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

// The folders on the way to `path` as written: "/a/b/c" gives "/a/b", "/a" and "/"; a relative
// path ends with ".".
std::vector<std::string> fileCacheFolders(const std::string& path)
{
    std::vector<std::string> out;
    std::string_view rest(path);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    while (true) {
        const auto slash = rest.rfind('/');
        if (slash == std::string_view::npos) {
            out.emplace_back(".");
            break;
        }
        rest = rest.substr(0, slash);
        while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        if (rest.empty()) {
            out.emplace_back("/");
            break;
        }
        out.emplace_back(rest);
    }
    return out;
}

bool sameFileTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

double fileTimeSeconds(const timespec& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The lookup holds the lock for a read of the change queue, about as long as a system call
// takes: a second network thread that finds it taken spins a moment instead of sleeping in
// the kernel, which costs two system calls and a wake-up on every collision.
void fileCacheLock(std::mutex& mutex)
{
    for (int i = 0; i < 256; ++i) {
        if (mutex.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    mutex.lock();
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& st)
{
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           sameFileTime(modified, other.modified) && sameFileTime(changed, other.changed);
}

FileCache::FileCache(std::size_t smallFile, std::size_t byteBudget, std::size_t descriptorBudget,
                     std::size_t entryBudget, Watching watching)
    : smallFile_(smallFile), byteBudget_(byteBudget), descriptorBudget_(descriptorBudget), entryBudget_(entryBudget),
      notify_(watching == Watching::yes ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1)
{
}

FileCache::~FileCache()
{
    if (notify_ >= 0) ::close(notify_);
}

FileCache::EntryPtr FileCache::find(const std::string& key)
{
    if (notify_ >= 0) takeChanges();
    EntryPtr entry;
    {
        fileCacheLock(mutex_);
        std::lock_guard lock(mutex_, std::adopt_lock);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        entry = it->second->entry;
        // Watched: any change since it was kept has dropped it by now.
        if (it->second->fileWatch >= 0) return entry;
    }
    struct stat st{};
    if (::stat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode) && FileIdentity::of(st) == entry->identity) return entry;
    // Changed, replaced or gone: forgotten, so the caller's fresh open replaces it.
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end() && it->second->entry == entry) dropLocked(it->second);
    return nullptr;
}

FileCache::EntryPtr FileCache::load(std::shared_ptr<OpenFile> file, const struct stat& st) const
{
    auto entry = std::make_shared<Entry>();
    entry->identity = FileIdentity::of(st);
    if (file->size() <= smallFile_) {
        std::string bytes(static_cast<std::size_t>(file->size()), '\0');
        // A file that changed size meanwhile goes out from its descriptor, which notices it,
        // and is not kept.
        if (file->readAt(bytes.data(), bytes.size(), 0) == bytes.size()) {
            entry->bytes = std::make_shared<const std::string>(std::move(bytes));
            return entry;
        }
    }
    entry->file = std::move(file);
    return entry;
}

void FileCache::keep(const std::filesystem::path& path, EntryPtr entry, double now)
{
    if (!entry->bytes && entry->file->size() <= smallFile_) return;
    // Too fresh to tell a second change apart (see the header).
    constexpr double settled = 0.1;
    if (now - fileTimeSeconds(entry->identity.modified) < settled ||
        now - fileTimeSeconds(entry->identity.changed) < settled)
        return;
    const std::string& key = path.native();
    std::lock_guard lock(mutex_);
    if (notify_ >= 0) drainLocked();
    // Dropped before the watches are set: the last entry of a file takes its watch along.
    if (auto it = index_.find(key); it != index_.end()) dropLocked(it->second);
    int fileWatch = -1;
    if (notify_ >= 0) {
        if (watchFoldersLocked(key)) fileWatch = addWatchLocked(key, false);
        if (fileWatch >= 0) {
            // What changed before the watches were set is in no queue: the path must still
            // lead to the file that was opened.
            struct stat st{};
            if (::stat(key.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(FileIdentity::of(st) == entry->identity)) {
                if (auto w = watches_.find(fileWatch); w != watches_.end() && w->second.paths.empty()) {
                    ::inotify_rm_watch(notify_, fileWatch);
                    watches_.erase(w);
                }
                return;
            }
        }
    }
    order_.push_front(Slot{key, entry, fileWatch});
    index_.emplace(key, order_.begin());
    if (fileWatch >= 0) watches_[fileWatch].paths.push_back(key);
    if (entry->bytes) bytes_ += entry->bytes->size();
    if (entry->file) ++descriptors_;
    // Over a budget, the least recently used entry of that kind goes.
    auto dropOldest = [this](auto holds) {
        for (auto it = order_.end(); it != order_.begin();) {
            --it;
            if (holds(*it->entry)) {
                dropLocked(it);
                return true;
            }
        }
        return false;
    };
    while (bytes_ > byteBudget_ && dropOldest([](const Entry& e) { return e.bytes != nullptr; })) {}
    while (descriptors_ > descriptorBudget_ && dropOldest([](const Entry& e) { return e.file != nullptr; })) {}
    while (order_.size() > entryBudget_) dropLocked(std::prev(order_.end()));
}

std::size_t FileCache::size() const
{
    std::lock_guard lock(mutex_);
    return order_.size();
}

void FileCache::dropLocked(std::list<Slot>::iterator it)
{
    if (it->entry->bytes) bytes_ -= it->entry->bytes->size();
    if (it->entry->file) --descriptors_;
    if (auto w = watches_.find(it->fileWatch); w != watches_.end()) {
        auto& keys = w->second.paths;
        keys.erase(std::remove(keys.begin(), keys.end(), it->path), keys.end());
        // Nothing kept of that file any more: its watch goes (its IN_IGNORED is then unknown).
        if (keys.empty()) {
            ::inotify_rm_watch(notify_, it->fileWatch);
            watches_.erase(w);
        }
    }
    index_.erase(it->path);
    order_.erase(it);
}

void FileCache::forgetAllLocked()
{
    while (!order_.empty()) dropLocked(order_.begin());
}

int FileCache::addWatchLocked(const std::string& path, bool folder)
{
    if (folder) {
        if (auto it = folderWatches_.find(path); it != folderWatches_.end()) return it->second;
    }
    const int wd = ::inotify_add_watch(notify_, path.c_str(), folder ? fileCacheFolderEvents : fileCacheFileEvents);
    if (wd < 0) return -1;
    auto& watch = watches_[wd];
    // The same inode gives the same watch: a folder reached by two paths, or a file kept
    // under two names.
    if (folder) {
        watch.folder = true;
        watch.paths.push_back(path);
        folderWatches_.emplace(path, wd);
    }
    return wd;
}

bool FileCache::watchFoldersLocked(const std::string& path)
{
    auto folders = fileCacheFolders(path);
    // Through links the file lies elsewhere: the folders on that way count too (a folder
    // there renamed changes where the path leads).
    std::error_code ec;
    const auto real = std::filesystem::canonical(std::filesystem::path(path).parent_path().empty()
                                                     ? std::filesystem::path(".")
                                                     : std::filesystem::path(path).parent_path(),
                                                 ec);
    if (ec) return false;
    for (auto& f : fileCacheFolders(fileCacheChild(real.native(), "x"))) folders.push_back(std::move(f));
    for (const auto& folder : folders)
        if (addWatchLocked(folder, true) < 0) return false;
    return true;
}

namespace {

// One read of the change queue: what was read, 0 when it was empty, -1 when it cannot be read.
ssize_t fileCacheReadQueue(int notify, char* buffer, std::size_t size)
{
    while (true) {
        const ssize_t n = ::read(notify, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return n > 0 ? n : -1;
    }
}

} // namespace

void FileCache::takeChanges()
{
    alignas(inotify_event) char buffer[4096];
    readers_.fetch_add(1);
    const ssize_t n = fileCacheReadQueue(notify_, buffer, sizeof buffer);
    if (n != 0) {
        std::lock_guard lock(mutex_);
        applyLocked(buffer, n);
        if (n > 0) drainLocked();
    }
    readers_.fetch_sub(1);
    // An empty queue may only mean that another lookup took the changes a moment ago and is
    // still applying them: the entries are trusted once every read begun before is applied.
    // A reader that lost its core meanwhile is waited for without spinning on.
    for (int i = 0; readers_.load() != 0; ++i) {
        if (i >= 256) {
            std::this_thread::yield();
            continue;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void FileCache::applyLocked(const char* buffer, ssize_t n)
{
    if (n < 0) {
        // The queue cannot be read: nothing kept can be trusted.
        forgetAllLocked();
        return;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
        changedLocked(event->wd, event->mask, name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
}

void FileCache::drainLocked()
{
    alignas(inotify_event) char buffer[4096];
    readers_.fetch_add(1);
    while (true) {
        const ssize_t n = fileCacheReadQueue(notify_, buffer, sizeof buffer);
        if (n == 0) break;
        applyLocked(buffer, n);
        if (n < 0) break;
    }
    readers_.fetch_sub(1);
}

void FileCache::changedLocked(int wd, std::uint32_t mask, std::string_view name)
{
    // Events were lost: anything may have changed.
    if (mask & IN_Q_OVERFLOW) {
        forgetAllLocked();
        return;
    }
    auto w = watches_.find(wd);
    if (w == watches_.end()) return;
    if (!w->second.folder) {
        // The file changed or went: every entry of it goes (and with the last, its watch).
        const auto keys = w->second.paths;
        for (const auto& key : keys)
            if (auto it = index_.find(key); it != index_.end()) dropLocked(it->second);
        if (mask & IN_IGNORED) watches_.erase(wd);
        return;
    }
    if (name.empty()) {
        // A folder on the way went, was moved or changed its permissions.
        forgetAllLocked();
        if (mask & IN_IGNORED) {
            for (const auto& path : w->second.paths) folderWatches_.erase(path);
            watches_.erase(wd);
        }
        return;
    }
    const auto paths = w->second.paths;
    for (const auto& folder : paths) {
        const std::string child = fileCacheChild(folder, name);
        // A folder on the way replaced or renamed: where every path leads may have changed.
        if (folderWatches_.count(child)) {
            forgetAllLocked();
            return;
        }
        if (auto it = index_.find(child); it != index_.end()) dropLocked(it->second);
    }
}

} // namespace kelvane
