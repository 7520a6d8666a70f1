#include "app/shell/JSONLineOutput.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/util/WriteAll.hpp"

namespace kelvane {

JSONLineOutput& JSONLineOutput::claimStandardOutput()
{
    static JSONLineOutput output([] {
        // What C and C++ buffered so far belongs to the old descriptor.
        std::cout.flush();
        std::fflush(stdout);
        const int lines = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (lines < 0) return static_cast<int>(STDOUT_FILENO);
        if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            ::close(lines);
            return static_cast<int>(STDOUT_FILENO);
        }
        return lines;
    }());
    return output;
}

void JSONLineOutput::write(std::string_view line)
{
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::lock_guard lock(mutex_);
    // A reader that went away takes no more of this line.
    writeAllBytes(fd_, text);
}

} // namespace kelvane
