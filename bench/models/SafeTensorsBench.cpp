// Refusing hostile safetensors headers, outside the test build and the fuzz driver:
//   safetensors_bench [runs]   writes three files into a temporary folder and opens each `runs`
//                              times (default 5): the header of 10^6 tensors a hostile hub may
//                              announce (some 70 MB), the longest header still parsed (4 MiB of
//                              the smallest entries) and the header of whisper-tiny's 167
//                              tensors as a baseline. Prints the time per refusal, the peak
//                              memory while refusing and the memory left in use afterwards; fails
//                              when a refusal takes more than 1 s or leaves more than 16 MB.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "ProcessMemory.hpp"
#include "platform/models/SafeTensors.hpp"

using namespace kelvane;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

constexpr double timeLimitMs = 1000;
constexpr double leftLimitMB = 16;
// The file: the header's length, the header, `data` bytes of zeros.
void writeFile(const fs::path& path, const std::string& header, std::size_t data)
{
    std::ofstream out(path, std::ios::binary);
    const std::uint64_t length = header.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out << header;
    out << std::string(data, '\0');
}

// Entries `make(i)` joined into one object until `count` entries or `bytes` of header.
std::string header(std::size_t count, std::size_t bytes, const std::function<std::string(std::size_t)>& make)
{
    std::string h = "{";
    for (std::size_t i = 0; i < count; ++i) {
        std::string entry = make(i);
        if (h.size() + entry.size() + 2 > bytes) break;
        if (i) h += ',';
        h += entry;
    }
    h += '}';
    return h;
}

struct Case {
    const char* name;
    fs::path file;
    bool refused;
};

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path folder = fs::temp_directory_path() / ("safetensors-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);

    std::vector<Case> cases = {{"10^6 Tensoren", folder / "million.safetensors", true},
                               {"4 MiB kleinste Einträge", folder / "longest.safetensors", true},
                               {"167 Tensoren (whisper-tiny)", folder / "tiny.safetensors", false}};
    {
        // Written and let go before the first reading, so the figures are the refusals' own.
        const std::string tensor = R"("dtype":"F32","shape":[1],"data_offsets":[0,4])";
        const auto named = [&](std::size_t i) {
            return "\"model.encoder.layers." + std::to_string(i) + ".weight\":{" + tensor + "}";
        };
        const std::string headers[] = {header(1'000'000, std::size_t(-1), named),
                                       header(std::size_t(-1), std::size_t{4} << 20,
                                              [](std::size_t i) { return "\"" + std::to_string(i) + "\":0"; }),
                                       header(167, std::size_t(-1), named)};
        for (std::size_t i = 0; i < cases.size(); ++i) {
            writeFile(cases[i].file, headers[i], 4);
            std::printf("%s: Kopf %.1f KB\n", cases[i].name, headers[i].size() / 1e3);
        }
    }
    ::malloc_trim(0);

    bool ok = true;
    for (const auto& c : cases) {
        const double before = bench::processStatusMB("VmRSS");
        const bool peakReset = bench::resetPeakMemory();
        std::vector<double> times;
        std::string said;
        for (int i = 0; i < runs; ++i) {
            const auto start = Steady::now();
            bool threw = false;
            try {
                SafeTensors file(c.file);
            } catch (const std::exception& e) {
                threw = true;
                said = e.what();
            }
            times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
            if (threw != c.refused) {
                std::cerr << c.name << ": " << (threw ? "abgelehnt: " + said : "angenommen") << "\n";
                ok = false;
            }
        }
        const double peak = bench::processStatusMB("VmHWM"), after = bench::processStatusMB("VmRSS");
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("%s: Median %.2f ms, langsamster %.2f ms über %d Läufe; Speicher vorher %.1f MB, Spitze %.1f MB, "
                    "danach %.1f MB%s%s%s\n",
                    c.name, median, times.back(), runs, before, peak, after,
                    peakReset ? "" : " [Spitze nicht zurückgesetzt]", said.empty() ? "" : "; ", said.c_str());
        ok = ok && times.back() < timeLimitMs && after - before < leftLimitMB;
    }
    fs::remove_all(folder);
    std::cout << (ok ? "Ziele erreicht" : "Ziel verfehlt") << "\n";
    return ok ? 0 : 1;
}
