// Prints the sound classifier's features of every 1.5 s window of 16 kHz mono 16-bit WAV
// files, one tab-separated line per window (file, window, features, then the three scores),
// for tests/sound/fit-classifier.py.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/SpectralSoundClassifier.hpp"

namespace {

std::vector<float> soundFeaturesReadWAV(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (bytes.compare(pos, 4, "data") == 0) {
            std::vector<float> out(std::min<std::size_t>(size, bytes.size() - pos - 8) / 2);
            for (std::size_t i = 0; i < out.size(); ++i) {
                std::int16_t v = 0;
                std::memcpy(&v, bytes.data() + pos + 8 + 2 * i, 2);
                out[i] = static_cast<float>(v) / 32768.0f;
            }
            return out;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    using kelvane::SpectralSoundClassifier;
    std::cout << "file\twindow";
    for (const char* name : SpectralSoundClassifier::featureNames) std::cout << '\t' << name;
    std::cout << "\tspeech\tsinging\tmusic\n";
    for (int a = 1; a < argc; ++a) {
        const auto samples = soundFeaturesReadWAV(argv[a]);
        const auto all = SpectralSoundClassifier::features(samples);
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::cout << argv[a] << '\t' << i;
            for (double v : all[i]) std::cout << '\t' << v;
            const auto w = SpectralSoundClassifier::score(0, all[i]);
            std::cout << '\t' << w.speech << '\t' << w.singing << '\t' << w.music << '\n';
        }
    }
    return 0;
}
