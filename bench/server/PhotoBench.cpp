// The remote page's photo buttons from a camera photo, outside the test build:
//   photo_bench [runs] [edge]   a 24-megapixel baseline JPEG (6000 × 4000, EXIF orientation 6,
//                               as a phone held upright writes it) to a square PNG of `edge` px
//                               (default 72), `runs` times (default 20); prints the times and the
//                               peak memory of the conversions; at 72 px, the size of the panel's
//                               buttons, it fails when the median exceeds 150 ms or the peak 50 MB.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ProcessMemory.hpp"
#include "server/PhotoFixtures.hpp"
#include "server/RemotePhoto.hpp"

using namespace kelvane;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;
constexpr double timeLimitMs = 150;
constexpr double memoryLimitMB = 50;

// Smooth light with sensor noise, written row by row so the picture is never held whole here
// either: about the size a camera gives such a photo.
std::string cameraPhoto()
{
    std::uint32_t noise = 12345;
    return test::encodeJPEGRows(photoWidth, photoHeight, 92, test::exifOrientationBlock(6, true),
                                [&](int y, std::uint8_t* row) {
                                    for (int x = 0; x < photoWidth; ++x) {
                                        noise = noise * 1664525u + 1013904223u;
                                        const int grain = static_cast<int>((noise >> 24) % 25) - 12;
                                        const int base[3] = {40 + x * 170 / photoWidth, 60 + y * 150 / photoHeight,
                                                             200 - (x + y) * 120 / (photoWidth + photoHeight)};
                                        for (int c = 0; c < 3; ++c)
                                            row[static_cast<std::size_t>(x) * 3 + c] =
                                                static_cast<std::uint8_t>(std::clamp(base[c] + grain, 0, 255));
                                    }
                                });
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int edge = argc > 2 ? std::atoi(argv[2]) : 72;
    const std::string photo = cameraPhoto();
    std::cout << "Foto: " << photoWidth << " × " << photoHeight << ", " << photo.size() / 1024 << " KiB JPEG\n";

    const double before = bench::processStatusMB("VmRSS");
    const bool peakReset = bench::resetPeakMemory();
    std::vector<double> times;
    std::size_t pngBytes = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Steady::now();
        const auto png = RemotePhoto::squarePNG(photo, edge);
        times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        if (!png) {
            std::cerr << "kein PNG\n";
            return 1;
        }
        pngBytes = png->size();
    }
    const double peak = bench::processStatusMB("VmHWM");
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("%d-px-PNG (%zu Bytes): Median %.1f ms, schnellster %.1f ms, langsamster %.1f ms über %d Läufe (Ziel "
                "bei 72 px < %.0f ms)\n",
                edge, pngBytes, median, times.front(), times.back(), runs, timeLimitMs);
    std::printf("Speicher: vorher %.1f MB (mit dem JPEG), Spitze während der Umwandlungen %.1f MB, Zuwachs %.1f MB "
                "(Ziel bei 72 px < %.0f MB)%s\n",
                before, peak, peak - before, memoryLimitMB, peakReset ? "" : " [Spitze nicht zurückgesetzt]");
    if (edge != 72) return 0;
    const bool ok = median < timeLimitMs && peak < memoryLimitMB;
    std::cout << (ok ? "Ziele erreicht" : "Ziel verfehlt") << "\n";
    return ok ? 0 : 1;
}
