#pragma once

// Store files that are there but cannot be opened, for the failure paths of loading and saving.
// Permissions stop no one running as root (as the containers here do), so the kinds come as a
// list: a socket in the file's place refuses every open(), a file of mode 000 only the others.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvane::test {

enum class Unopenable { socket, noPermission };

inline std::string toString(Unopenable kind) { return kind == Unopenable::socket ? "socket" : "noPermission"; }

// The kinds that this process cannot open.
inline std::vector<Unopenable> unopenableKinds()
{
    if (::geteuid() == 0) return {Unopenable::socket};
    return {Unopenable::socket, Unopenable::noPermission};
}

// Puts an unopenable file of that kind at `path`; false when it could not be made.
inline bool makeUnopenable(const std::filesystem::path& path, Unopenable kind)
{
    if (kind == Unopenable::noPermission) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = ::write(fd, "{}", 2) == 2;
        ::close(fd);
        return written && ::chmod(path.c_str(), 0) == 0;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The bound name stays in the folder after the socket is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Whether `path` is still the unopenable file made there (not replaced by a write).
inline bool stillUnopenable(const std::filesystem::path& path, Unopenable kind)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return kind == Unopenable::socket ? S_ISSOCK(info.st_mode) : S_ISREG(info.st_mode) && (info.st_mode & 0777) == 0;
}

} // namespace kelvane::test
