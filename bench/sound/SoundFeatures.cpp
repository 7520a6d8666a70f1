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

#include "core/util/JSON.hpp"
#include "core/voice/WAVDecoder.hpp"
#include "platform/sound/SpectralSoundClassifier.hpp"

namespace {

std::vector<float> soundFeaturesReadWAV(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const auto chunk = kelvane::WAVDecoder::decodePCM16(bytes);
        std::vector<float> out(chunk.samples.size());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(chunk.samples[i]) / 32768.0f;
        return out;
    } catch (const kelvane::WAVDecoder::DecodeError&) {
        return {};
    }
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
