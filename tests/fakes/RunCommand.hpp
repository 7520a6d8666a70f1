#pragma once

// Runs a shell command (ffmpeg, ffprobe, pactl) and collects its standard output.

#include <cstdio>
#include <string>

namespace kelvane::test {

struct CommandResult {
    // The wait status pclose gives; 0 when the command succeeded.
    int status = -1;
    std::string out;
};

inline CommandResult runCommand(const std::string& command)
{
    CommandResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[16384];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    r.status = ::pclose(pipe);
    return r;
}

} // namespace kelvane::test
