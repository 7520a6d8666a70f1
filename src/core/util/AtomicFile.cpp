#include "core/util/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace kelvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path)
{
    throw FileError(what + " " + path.string() + ": " + std::strerror(errno));
}

void createFolders(const fs::path& folder, mode_t mode)
{
    if (folder.empty() || fs::is_directory(folder)) return;
    createFolders(folder.parent_path(), mode);
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) fail("Ordner nicht anlegbar", folder);
}

void writeAll(int fd, std::string_view data, const fs::path& path)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Schreiben fehlgeschlagen", path);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

void writeFileAtomically(const fs::path& path, std::string_view contents, mode_t fileMode, mode_t folderMode)
{
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    createFolders(folder, folderMode);

    std::string tmpl = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) fail("Temporäre Datei nicht anlegbar", folder);
    fs::path tmp = tmpl;
    try {
        if (::fchmod(fd, fileMode) != 0) fail("Rechte nicht setzbar", tmp);
        writeAll(fd, contents, tmp);
        if (::fsync(fd) != 0) fail("fsync fehlgeschlagen", tmp);
        if (::close(fd) != 0) {
            fd = -1;
            fail("Schließen fehlgeschlagen", tmp);
        }
        fd = -1;
        if (::rename(tmp.c_str(), path.c_str()) != 0) fail("Umbenennen fehlgeschlagen", path);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::optional<std::string> readFile(const fs::path& path)
{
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

fs::path keepAside(const fs::path& path, std::string_view tag)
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
    if (::rename(path.c_str(), target.c_str()) != 0) fail("Datei nicht beiseitelegbar", path);
    return target;
}

} // namespace kelvane
