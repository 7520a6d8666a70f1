#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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
};

// The rules of the resource traffic light: used memory in percent of the total.
namespace ResourceThresholds {

// (total − free) ÷ total × 100, held within 0 … 100; 0 for a total that is not positive.
double usedPercent(double freeMB, double totalMB);

} // namespace ResourceThresholds

} // namespace kelvane
