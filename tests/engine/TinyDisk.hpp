#pragma once

// A file system of a few hundred kilobytes in a temporary folder, for what happens when the
// disk fills: a tmpfs mounted there while the object lives. Mounting needs the right to; a
// test without it skips (see available()).

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestSupport.hpp"

namespace kelvane::test {

class TinyDisk {
public:
    explicit TinyDisk(std::size_t kilobytes) : kilobytes_(kilobytes)
    {
        root_ = dir_.path() / "klein";
        std::filesystem::create_directories(root_);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~TinyDisk()
    {
        if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool available() const { return mounted_; }
    // Mounted again read-only, as a data disk the system turned read-only after an error.
    bool makeReadOnly()
    {
        const std::string options = "size=" + std::to_string(kilobytes_) + "k";
        return ::mount("tmpfs", root_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       options.c_str()) == 0;
    }
    const std::filesystem::path& path() const { return root_; }

    // Writes a file until the disk has no room left.
    void fill()
    {
        std::FILE* file = std::fopen((root_ / "fueller").c_str(), "wb");
        if (!file) return;
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {}
        std::fclose(file);
        // What is left is smaller than one block; a byte at a time takes it.
        file = std::fopen((root_ / "fueller2").c_str(), "wb");
        if (!file) return;
        std::setvbuf(file, nullptr, _IONBF, 0);
        while (std::fputc('x', file) != EOF) {}
        std::fclose(file);
    }

private:
    TempDir dir_;
    std::filesystem::path root_;
    std::size_t kilobytes_ = 0;
    bool mounted_ = false;
};

} // namespace kelvane::test
