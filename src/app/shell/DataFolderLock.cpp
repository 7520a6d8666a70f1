#include "app/shell/DataFolderLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

// The number the holder wrote, for the refusal; empty when there is none to read.
std::string holderText(int fd)
{
    char buffer[32] = {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (got <= 0) return {};
    std::string text(buffer, static_cast<std::size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char c : text)
        if (c < '0' || c > '9') return {};
    return text;
}

} // namespace

DataFolderLock::Taken DataFolderLock::take(const fs::path& folder)
{
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path path = folder / fileName;
    const auto cannotLock = [&](const std::string& why) {
        Taken refused;
        refused.refusal = "kelvane-live: Der Datenordner " + folder.string() + " lässt sich nicht sperren: " + why +
                          "; ohne Sperre könnte ein zweites Kelvane Live dieselben Daten überschreiben";
        return refused;
    };
    // Close-on-exec: a helper the program starts must not hold the folder after it has gone.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    bool readOnly = false;
    if (fd < 0 && errno == EROFS) {
        // A folder mounted read-only still takes a lock: on the file when there is one, else on
        // the folder itself. The program runs and its stores say at once that nothing is saved.
        readOnly = true;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        // Without the lock a second program on the folder would start as well: refused, with
        // what is in the way, rather than run unguarded.
        const int error = errno;
        std::string why;
        if (fs::is_symlink(path, ignored))
            why = std::string(fileName) + " ist ein symbolischer Link";
        else if (fs::is_directory(path, ignored))
            why = std::string(fileName) + " ist ein Ordner";
        else if (!fs::is_directory(folder, ignored))
            why = "der Ordner fehlt und lässt sich nicht anlegen";
        else if (error == EACCES || error == EPERM)
            why = std::string(fileName) + " ist nicht beschreibbar";
        else
            why = std::string(fileName) + " lässt sich nicht öffnen (Fehler " + std::to_string(error) + ")";
        return cannotLock(why + "; die Datei entfernen oder mit --data-dir einen anderen Ordner wählen");
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || (readOnly && S_ISDIR(info.st_mode)))) {
        ::close(fd);
        return cannotLock(std::string(fileName) + " ist keine gewöhnliche Datei; die Datei entfernen oder mit " +
                          "--data-dir einen anderen Ordner wählen");
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        // On a read-only folder the file still names whoever could last write it.
        std::string holder = error == EWOULDBLOCK && !readOnly ? holderText(fd) : std::string();
        ::close(fd);
        if (error != EWOULDBLOCK)
            return cannotLock("die Sperre wird verweigert (Fehler " + std::to_string(error) + ")");
        Taken refused;
        refused.refusal = "kelvane-live: Der Datenordner " + folder.string() +
                          " wird schon von einem anderen laufenden Kelvane Live benutzt" +
                          (holder.empty() ? std::string() : " (Prozess " + holder + ")") +
                          "; erst jenes beenden oder mit --data-dir einen anderen Ordner wählen";
        return refused;
    }
    // Who holds it, for the next one's refusal; a failed write only leaves that out.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (!readOnly && ::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    Taken taken;
    taken.lock.emplace(DataFolderLock(fd));
    taken.readOnly = readOnly;
    return taken;
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DataFolderLock::~DataFolderLock()
{
    if (fd_ >= 0) ::close(fd_);
}

} // namespace kelvane
