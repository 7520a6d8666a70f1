#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The machine and process figures of the resource monitor, read from /proc.
struct SystemStats {
    // The previous CPU sample, nanoseconds.
    std::int64_t lastCPUNanos = 0;
    std::int64_t lastWallNanos = 0;

    struct Reading {
        // CPU time of the process and the raw monotonic clock, nanoseconds.
        std::int64_t cpuNanos = 0;
        std::int64_t wallNanos = 0;
        // Resident memory of the process, MB; none when it cannot be read.
        std::optional<double> processMB;
        // Memory available to new work (MemAvailable, so a warm page cache counts as free).
        std::optional<double> freeMB;
        double totalMB = 0;
    };

    static Reading read();
    // A field of /proc/meminfo ("MemAvailable", "MemTotal") or /proc/self/status ("VmRSS") in MB.
    static std::optional<double> meminfoMB(std::string_view meminfo, std::string_view field);
    // The fields of a /proc/<pid>/stat line after the command name, field 3 (the state) first;
    // the name is cut at its last ')' since it may hold spaces and brackets. None when unreadable.
    static std::optional<std::vector<std::string>> statFields(std::string_view stat);
    static std::optional<std::vector<std::string>> processStatFields(int pid);
};

// The rules of the resource traffic light: used memory in percent of the total.
namespace ResourceThresholds {

// (total − free) ÷ total × 100, held within 0 … 100; 0 for a total that is not positive.
double usedPercent(double freeMB, double totalMB);

} // namespace ResourceThresholds

} // namespace kelvane
