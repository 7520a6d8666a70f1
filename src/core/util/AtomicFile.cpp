#include "core/util/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/util/AtomicFileNotices.hpp"
#include "core/util/WriteAll.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path)
{
    throw FileError(what + " " + path.string() + ": " + std::strerror(errno));
}

[[noreturn]] void failWriteAs(const fs::path& path, int code, const std::string& what);

void createFolders(const fs::path& folder, mode_t mode, const fs::path& file, const std::string& what)
{
    if (folder.empty() || fs::is_directory(folder)) return;
    createFolders(folder.parent_path(), mode, file, what);
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) failWriteAs(file, errno, what);
}

std::string temporaryPrefix(const fs::path& path) { return "." + path.filename().string() + ".tmp-"; }

// A temp file of our own name, locked by its writer. A cleaner may have removed the name
// between mkstemp and the lock, when it found the file unlocked: then another is made.
int lockedTemporary(std::string& name, const std::string& pattern)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = pattern;
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat info{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

fs::path comparablePath(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

bool pathWithin(const fs::path& file, const fs::path& folder)
{
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// A file in the way that cannot be opened (permissions, a socket) may have been taken for a
// missing one by whoever loaded it; replacing it would lose what it holds. A folder in the way
// makes the rename fail by itself.
bool unreadableInTheWay(const fs::path& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

// Who hears of files moved aside, and what was said before anyone listened.
class StoreFileNotices {
public:
    // Never destroyed: a store read at exit, after the statics, still finds it.
    static StoreFileNotices& shared()
    {
        static auto* notices = new StoreFileNotices;
        return *notices;
    }

    void listen(const fs::path& folder, std::weak_ptr<const void> owner, StoreFileListener listener)
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
        auto& added = listeners_.emplace_back(Listener{comparablePath(folder), std::move(owner), std::move(listener)});
        std::erase_if(waiting_, [&added](const Waiting& w) {
            if (!pathWithin(w.file, added.folder)) return false;
            added.listener(w.line);
            return true;
        });
    }

    void say(const fs::path& file, const std::string& line)
    {
        const fs::path where = comparablePath(file);
        const std::lock_guard lock(mutex_);
        std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
        bool heard = false;
        for (const auto& l : listeners_)
            if (pathWithin(where, l.folder)) {
                l.listener(line);
                heard = true;
            }
        if (heard) return;
        waiting_.push_back(Waiting{where, line});
        while (waiting_.size() > waitingLimit) waiting_.pop_front();
    }

private:
    static constexpr std::size_t waitingLimit = 32;
    struct Listener {
        fs::path folder;
        std::weak_ptr<const void> owner;
        StoreFileListener listener;
    };
    struct Waiting {
        fs::path file;
        std::string line;
    };

    std::mutex mutex_;
    std::vector<Listener> listeners_;
    std::deque<Waiting> waiting_;
};

// Who hears whether writes work. Each listener keeps whether it was told of a failure, so a
// working write costs a look at the list and says nothing unless one failed before.
class StoreWriteNotices {
public:
    static StoreWriteNotices& shared()
    {
        static auto* notices = new StoreWriteNotices;
        return *notices;
    }

    void listen(const fs::path& folder, std::weak_ptr<const void> owner, StoreWriteListener listener,
                const std::vector<fs::path>& except)
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
        std::vector<fs::path> others;
        for (const auto& e : except) others.push_back(comparablePath(e));
        listeners_.push_back(
            Listener{comparablePath(folder), std::move(others), std::move(owner), std::move(listener), false});
    }

    void failed(const fs::path& file, const std::string& line) { tell(file, line); }
    void worked(const fs::path& file)
    {
        if (failing_.load(std::memory_order_relaxed) == 0) return;
        tell(file, std::nullopt);
    }

private:
    struct Listener {
        fs::path folder;
        std::vector<fs::path> except;
        std::weak_ptr<const void> owner;
        StoreWriteListener listener;
        bool failing;
    };

    void tell(const fs::path& file, const std::optional<std::string>& failure)
    {
        const fs::path where = comparablePath(file);
        const std::lock_guard lock(mutex_);
        for (auto& l : listeners_) {
            if (l.owner.expired() || !pathWithin(where, l.folder)) continue;
            if (std::any_of(l.except.begin(), l.except.end(), [&](const fs::path& e) { return pathWithin(where, e); }))
                continue;
            if (!failure && !l.failing) continue;
            if (failure != std::nullopt && !l.failing) failing_.fetch_add(1, std::memory_order_relaxed);
            if (!failure) failing_.fetch_sub(1, std::memory_order_relaxed);
            l.failing = failure.has_value();
            l.listener(failure);
        }
    }

    std::mutex mutex_;
    std::vector<Listener> listeners_;
    // Listeners told of a failure and not yet of a working write.
    std::atomic<int> failing_{0};
};

} // namespace

std::string writeFailureReason(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT: return "Datenplatte voll";
    case EROFS: return "Datenordner schreibgeschützt";
    case EACCES:
    case EPERM: return "keine Schreibrechte im Datenordner";
    case EISDIR: return "an Stelle der Datei steht ein Ordner";
    case ENOTDIR: return "an Stelle eines Ordners steht eine Datei";
    case EIO: return "Ein-/Ausgabefehler der Datenplatte";
    default: return "Schreibfehler Nr. " + std::to_string(code);
    }
}

namespace {

void failWriteAs(const fs::path& path, int code, const std::string& what)
{
    const std::string line = what + ": " + writeFailureReason(code);
    StoreWriteNotices::shared().failed(path, line);
    throw WriteError(line, code);
}

} // namespace

void failWrite(const fs::path& path, int code)
{
    failWriteAs(path, code, path.filename().string() + " nicht gespeichert");
}

void noteWriteWorked(const fs::path& path) { StoreWriteNotices::shared().worked(path); }

void listenToStoreWrites(const fs::path& folder, std::weak_ptr<const void> owner, StoreWriteListener listener,
                         const std::vector<fs::path>& except)
{
    StoreWriteNotices::shared().listen(folder, std::move(owner), std::move(listener), except);
}

void listenToStoreFiles(const fs::path& folder, std::weak_ptr<const void> owner, StoreFileListener listener)
{
    StoreFileNotices::shared().listen(folder, std::move(owner), std::move(listener));
}

std::size_t removeStaleTemporaries(const fs::path& path)
{
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = temporaryPrefix(path);
    // mkstemp's six characters.
    const std::size_t nameLength = prefix.size() + 6;
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != nameLength || !name.starts_with(prefix)) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held{}, named{};
        // Its writer holds the lock until the file has its final name; the lock ends with the
        // writer's process.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(it->path().c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
            ::unlink(it->path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

namespace {

// `what` begins the failure's text: "<what>: <reason>".
void writeAtomically(const fs::path& path, std::string_view contents, mode_t fileMode, mode_t folderMode,
                     const std::string& what)
{
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    createFolders(folder, folderMode, path, what);
    if (unreadableInTheWay(path)) {
        const std::string line = what + ": die Datei dort ist nicht lesbar und wird nicht überschrieben";
        StoreWriteNotices::shared().failed(path, line);
        throw WriteError(line, EACCES);
    }

    std::string name;
    int fd = lockedTemporary(name, (folder / (temporaryPrefix(path) + "XXXXXX")).string());
    if (fd < 0) failWriteAs(path, errno, what);
    fs::path tmp = name;
    bool renamed = false;
    try {
        if (::fchmod(fd, fileMode) != 0) failWriteAs(path, errno, what);
        if (!writeAllBytes(fd, contents)) failWriteAs(path, errno == 0 ? ENOSPC : errno, what);
        if (::fsync(fd) != 0) failWriteAs(path, errno, what);
        // Renamed while still open and locked: until then a cleaner takes it for a live write.
        if (::rename(tmp.c_str(), path.c_str()) != 0) failWriteAs(path, errno, what);
        renamed = true;
        const int closing = std::exchange(fd, -1);
        if (::close(closing) != 0) failWriteAs(path, errno, what);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        if (!renamed) ::unlink(tmp.c_str());
        throw;
    }
    syncFolder(folder);
    noteWriteWorked(path);
}

} // namespace

void writeFileAtomically(const fs::path& path, std::string_view contents, mode_t fileMode, mode_t folderMode)
{
    writeAtomically(path, contents, fileMode, folderMode, path.filename().string() + " nicht gespeichert");
}

std::optional<std::string> dataFolderWriteFailure(const fs::path& folder)
{
    const fs::path probe = folder / ".schreibprobe";
    // Of some length: an empty file takes no room, and a disk without room for a small store's
    // file is full for the stores.
    const std::string room(64 * 1024, '\0');
    try {
        writeAtomically(probe, room, 0600, 0755, "Datenordner nicht beschreibbar");
    } catch (const WriteError& e) {
        return e.what();
    }
    std::error_code ignored;
    fs::remove(probe, ignored);
    return std::nullopt;
}

void syncFolder(const fs::path& folder)
{
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::optional<std::string> readFile(const fs::path& path)
{
    // A folder opens as a stream that reads as empty: it would pass for an empty store file.
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        errno = EISDIR;
        fail("Datei nicht lesbar", path);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT || !fs::exists(path)) return std::nullopt;
        fail("Datei nicht lesbar", path);
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) fail("Datei nicht lesbar", path);
    return std::move(buffer).str();
}

std::optional<std::string> readStoreFile(const fs::path& path, std::size_t limit)
{
    std::error_code ec;
    const auto size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (ec || size <= limit) return readFile(path);
    fs::path aside;
    try {
        aside = keepAside(path, "too-large");
    } catch (const FileError& e) {
        throw FileError(path.filename().string() + " zu groß (" + std::to_string(size) + " Bytes, höchstens " +
                        std::to_string(limit) + "), nicht gelesen: " + e.what());
    }
    const std::string line = path.filename().string() + " zu groß (" + std::to_string(size) + " Bytes, höchstens " +
                             std::to_string(limit) + "), nicht gelesen; beiseitegelegt als " +
                             aside.filename().string();
    spdlog::warn("{}", line);
    StoreFileNotices::shared().say(path, line);
    return std::nullopt;
}

std::string byteCountText(std::size_t bytes)
{
    constexpr std::size_t kib = 1024, mib = kib * 1024;
    if (bytes >= mib) {
        const std::size_t tenths = (bytes * 10 + mib / 2) / mib;
        return std::to_string(tenths / 10) + (tenths % 10 ? "," + std::to_string(tenths % 10) : "") + " MiB";
    }
    if (bytes >= kib) return std::to_string((bytes + kib / 2) / kib) + " KiB";
    return std::to_string(bytes) + " Bytes";
}

void checkStoreLimit(const fs::path& path, std::size_t bytes, std::size_t limit)
{
    if (bytes <= limit) return;
    throw StoreLimitError(path.filename().string() + " würde zu groß (" + byteCountText(bytes) + ", höchstens " +
                          byteCountText(limit) + "); nichts geändert");
}

namespace {

// "<name>.<tag>-<time>", numbered when that name is taken.
fs::path atomicAsideTarget(const fs::path& path, std::string_view tag)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    fs::path target = path;
    target += "." + std::string(tag) + "-" + stamp;
    for (int n = 2; fs::exists(target); ++n) {
        target = path;
        target += "." + std::string(tag) + "-" + stamp + "-" + std::to_string(n);
    }
    return target;
}

} // namespace

fs::path keepAside(const fs::path& path, std::string_view tag)
{
    const fs::path target = atomicAsideTarget(path, tag);
    if (::rename(path.c_str(), target.c_str()) != 0) fail("Datei nicht beiseitelegbar", path);
    return target;
}

fs::path copyAside(const fs::path& path, std::string_view tag)
{
    const fs::path target = atomicAsideTarget(path, tag);
    std::error_code ec;
    if (!fs::copy_file(path, target, fs::copy_options::none, ec))
        throw FileError("Datei nicht beiseitelegbar " + path.string() + ": " + ec.message());
    return target;
}

} // namespace kelvane
