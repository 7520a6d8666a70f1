#pragma once

// The program's standard output, which carries JSON lines and nothing else (the window writes none). Libraries
// and stray prints (spdlog's default sink, GLib, a raw std::cout) write to file descriptor 1
// whenever they like; claiming the output moves descriptor 1 onto the standard error, so all of
// them land there, and keeps the real standard output for the lines written here.
//
// Thread safety: write may be called from any thread; each line goes out whole.

#include <mutex>
#include <string_view>

namespace kelvane {

class JSONLineOutput {
public:
    // Writes to `fd`, which stays open; for tests and for the claimed standard output.
    explicit JSONLineOutput(int fd) : fd_(fd) {}

    // Once per process, before anything else prints: from here on descriptor 1 (and so
    // std::cout, printf and every library) is the standard error. Falls back to writing to
    // descriptor 1 as it is when the descriptors cannot be moved.
    static JSONLineOutput& claimStandardOutput();

    // One line: `line` (which holds no line break) and "\n".
    void write(std::string_view line);

private:
    int fd_;
    std::mutex mutex_;
};

} // namespace kelvane
