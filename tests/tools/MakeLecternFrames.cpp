// The picture sequence of trying the speaker recognition by picture by hand: the preacher at
// the lectern, then a guest, then the preacher again, drawn (VideoTestPattern), as binary PPM
// files that the fake NDI runtime sends (FAKE_NDI_VIDEO_DIR). Each person stands a little
// differently in every picture, as between the frames of a camera.
// usage: make_lectern_frames OUTDIR [PICTURES-PER-PERSON] [WIDTH HEIGHT]

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vision/VideoTestPattern.hpp"

int main(int argc, char** argv)
{
    using namespace kelvane;
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_lectern_frames OUTDIR [PICTURES-PER-PERSON] [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int each = argc > 2 ? std::stoi(argv[2]) : 16;
    const int width = argc > 4 ? std::stoi(argv[3]) : 960;
    const int height = argc > 4 ? std::stoi(argv[4]) : 540;
    std::filesystem::create_directories(out);
    const VideoTestPattern::Person people[] = {VideoTestPattern::jonas(), VideoTestPattern::anna(),
                                               VideoTestPattern::jonas()};
    int n = 0;
    for (const auto& person : people)
        for (int i = 0; i < each; ++i) {
            const double sway = 0.015 * std::sin(i * 0.9);
            const double size = 1 + 0.02 * std::cos(i * 0.7);
            auto picture = VideoTestPattern::closeUp(width, height, person, sway, size);
            if (!picture) return 1;
            char name[32];
            std::snprintf(name, sizeof name, "bild-%04d.ppm", n++);
            std::ofstream file(out / name, std::ios::binary);
            file << "P6\n" << picture->width << " " << picture->height << "\n255\n";
            file.write(reinterpret_cast<const char*>(picture->rgb.data()),
                       static_cast<std::streamsize>(picture->rgb.size()));
        }
    std::printf("%d Bilder in %s\n", n, out.c_str());
    return 0;
}
