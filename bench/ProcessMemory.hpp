#pragma once

// This process's memory as the kernel counts it, for the benchmarks that print a peak.

#include <fstream>
#include <string>

namespace kelvane::bench {

// VmRSS or VmHWM of this process in MB; -1 when the field is not there.
inline double processStatusMB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
}

// Sets the peak to the memory in use now, so the next VmHWM shows only what follows.
inline bool resetPeakMemory()
{
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    return static_cast<bool>(refs);
}

} // namespace kelvane::bench
