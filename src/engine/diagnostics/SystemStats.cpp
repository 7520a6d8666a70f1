/*
 * Takes one reading of process CPU time, a monotonic clock and memory figures, and parses the
 * /proc text they come from. The CPU and wall values are running counters, so a load figure needs
 * the difference between two readings. Parsing works on text passed in, apart from the reading of
 * the files.
 */
#include "engine/diagnostics/SystemStats.hpp"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <sstream>

#include "core/util/AtomicFile.hpp"

namespace kelvane {

namespace {

// Answers 0 when the clock cannot be read.
std::int64_t nanos(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// /proc files that cannot be read count as missing: the figure is simply unknown.
std::optional<std::string> readProc(const char* path)
{
    try {
        return readFile(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::vector<std::string>> SystemStats::statFields(std::string_view stat)
{
    // Searching from the end copes with brackets in the name: "42 (a) b) S 1" gives "S" and "1".
    // Field n of the line is therefore at index n − 3.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::istringstream in{std::string(stat.substr(close + 1))};
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(std::move(field));
    return fields;
}

std::optional<std::vector<std::string>> SystemStats::processStatFields(int pid)
{
    const auto path = "/proc/" + std::to_string(pid) + "/stat";
    const auto stat = readProc(path.c_str());
    if (!stat) return std::nullopt;
    return statFields(*stat);
}

std::optional<double> SystemStats::meminfoMB(std::string_view meminfo, std::string_view field)
{
    std::size_t at = 0;
    while (at < meminfo.size()) {
        // The last line may lack a newline; find then gives npos, and min turns it into the end of
        // the text.
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // Requiring the colon right after the name keeps a longer name with the same beginning
        // from matching.
        if (line.size() <= field.size() || line.substr(0, field.size()) != field || line[field.size()] != ':') continue;
        line.remove_prefix(field.size() + 1);
        // meminfo pads with spaces, /proc/self/status with a tab first.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::int64_t kb = 0;
        // from_chars skips no blanks itself, hence the loop above, and stops before the unit:
        // "16384 kB" reads 16384 and gives 16.0.
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        if (ec != std::errc() || ptr == line.data()) return std::nullopt;
        return static_cast<double>(kb) / 1024.0;
    }
    return std::nullopt;
}

SystemStats::Reading SystemStats::read()
{
    Reading r;
    r.cpuNanos = nanos(CLOCK_PROCESS_CPUTIME_ID);
    r.wallNanos = nanos(CLOCK_MONOTONIC_RAW);
    if (auto status = readProc("/proc/self/status")) r.processMB = meminfoMB(*status, "VmRSS");
    if (auto meminfo = readProc("/proc/meminfo")) {
        r.freeMB = meminfoMB(*meminfo, "MemAvailable");
        // An unknown total becomes 0, for which usedPercent answers 0.
        r.totalMB = meminfoMB(*meminfo, "MemTotal").value_or(0);
    }
    return r;
}

double ResourceThresholds::usedPercent(double freeMB, double totalMB)
{
    // Written as a negation so that NaN is caught as well.
    if (!(totalMB > 0)) return 0;
    // 4,000 free of 16,000 gives 75; more free than total would be negative and is held at 0.
    return std::clamp((totalMB - freeMB) / totalMB * 100.0, 0.0, 100.0);
}

} // namespace kelvane
