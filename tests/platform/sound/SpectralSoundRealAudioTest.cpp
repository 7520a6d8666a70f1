// The sound classifier on real recordings that Debian packages ship (installed by
// scripts/install-deps), cut at test time: a LibriVox reader, game music, and a room and hands
// made here. None of these recordings was used to fit the weights.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/MonoResampler.hpp"
#include "platform/media/AudioClipDecoder.hpp"
#include "platform/sound/SpectralSoundClassifier.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// `seconds` of a recording from `offset`, mono at 16 kHz; empty when it cannot be read.
std::vector<float> cut(const fs::path& file, double offset, double seconds)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto clip = AudioClipDecoder::decode(bytes, offset + seconds);
    if (!clip || clip->channels < 1) return {};
    std::vector<float> mono(clip->frames());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < clip->channels; ++c) sum += clip->samples[i * static_cast<std::size_t>(clip->channels) + c];
        mono[i] = sum / static_cast<float>(clip->channels);
    }
    const auto first = std::min(mono.size(), static_cast<std::size_t>(offset * clip->sampleRate));
    auto resampler = MonoResampler::create(clip->sampleRate, SoundClassifier::sampleRate);
    std::vector<std::int16_t> pcm;
    if (!resampler || !resampler->convert(mono.data() + first, mono.size() - first, pcm)) return {};
    std::vector<float> out(pcm.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return out;
}

double rmsLevel(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return 10 * std::log10(sum / static_cast<double>(x.size()) + 1e-20);
}

void scaleTo(std::vector<float>& x, double level)
{
    const auto gain = static_cast<float>(std::pow(10.0, (level - rmsLevel(x)) / 20));
    for (auto& v : x) v *= gain;
}

// Pink noise at -34 dB below full scale: a quiet church's air conditioning and people.
std::vector<float> pinkRoom(double seconds)
{
    std::mt19937 random(11);
    std::normal_distribution<double> white(0, 1);
    // Paul Kellet's filter: white noise to 1/f within half a dB over the audible band.
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<float> out(static_cast<std::size_t>(seconds * SoundClassifier::sampleRate));
    for (auto& v : out) {
        const double w = white(random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        v = static_cast<float>(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
    scaleTo(out, -34);
    return out;
}

// One person clapping three times a second, loud: short bright bursts that fade in 5 ms.
std::vector<float> clapping(double seconds)
{
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> jitter(0.9, 1.1);
    std::vector<float> out(static_cast<std::size_t>(seconds * SoundClassifier::sampleRate));
    for (double t = 0.1; t < seconds - 0.05; t += jitter(random) / 3) {
        const auto at = static_cast<std::size_t>(t * SoundClassifier::sampleRate);
        for (std::size_t i = 0; i < 480 && at + i < out.size(); ++i) {
            const double s = static_cast<double>(i) / SoundClassifier::sampleRate;
            const double ring = 1 + 0.5 * std::sin(2 * std::numbers::pi * 1500 * s);
            out[at + i] += static_cast<float>(noise(random) * ring * std::exp(-s / 0.005));
        }
    }
    scaleTo(out, -16);
    return out;
}

struct Heard {
    int windows = 0;
    int speech = 0; // speech without music
    int music = 0;  // music, neither speech nor singing
    int active = 0;
    int anySpeech = 0;
};

Heard heard(const std::vector<float>& samples)
{
    Heard h;
    const auto windows = SpectralSoundClassifier::classify(samples);
    EXPECT_TRUE(windows);
    for (const auto& w : windows.value_or(std::vector<SoundGateWindow>{})) {
        ++h.windows;
        h.speech += w.isSpeech() && w.music < 0.5;
        h.anySpeech += w.isSpeech();
        h.music += w.music >= 0.5 && !w.isSpeech() && !w.isSinging();
        h.active += w.isActive();
    }
    return h;
}

const fs::path librivox = "/usr/share/pocketsphinx/test/data/librivox";
const fs::path drascula = "/usr/share/scummvm/drascula/audio";
const fs::path frozenBubble = "/usr/share/games/frozen-bubble/snd";

TEST(SpectralSoundClassifierRealAudio, AReaderIsSpeechWithoutMusic)
{
    if (!fs::exists(librivox)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    // The classifier was heard calling this reader "speechmusic" for whole clips.
    for (const char* clip :
         {"sense_and_sensibility_01_austen_64kb-0870.wav", "sense_and_sensibility_01_austen_64kb-0920.wav"}) {
        const auto samples = cut(librivox / clip, 0, 6.1);
        ASSERT_GE(samples.size(), 64000u) << clip;
        const auto h = heard(samples);
        EXPECT_EQ(h.windows, 4) << clip;
        EXPECT_EQ(h.speech, h.windows) << clip;
    }
}

TEST(SpectralSoundClassifierRealAudio, GameMusicIsMusic)
{
    if (!fs::exists(drascula) || !fs::exists(frozenBubble))
        GTEST_SKIP() << "drascula-music or frozen-bubble-data is not installed";
    struct Piece {
        fs::path file;
        double offset;
    };
    int windows = 0, music = 0, speech = 0;
    for (const auto& piece : {Piece{drascula / "track14.ogg", 20}, Piece{drascula / "track26.ogg", 20},
                              Piece{frozenBubble / "frozen-mainzik-2p.ogg", 30}}) {
        const auto samples = cut(piece.file, piece.offset, 9.1);
        ASSERT_GE(samples.size(), 144000u) << piece.file;
        const auto h = heard(samples);
        windows += h.windows;
        music += h.music;
        speech += h.anySpeech;
    }
    EXPECT_EQ(windows, 18);
    EXPECT_GE(music, 16) << "of " << windows;
    EXPECT_LE(speech, 1) << "of " << windows;
}

TEST(SpectralSoundClassifierRealAudio, RoomNoiseAndClappingAreNoneOfTheThree)
{
    // Before: the room was music or singing most of the time, one person clapping was speech.
    for (const auto& [name, samples] :
         {std::pair{"pink room noise", pinkRoom(9.1)}, std::pair{"clapping", clapping(9.1)}}) {
        const auto h = heard(samples);
        EXPECT_EQ(h.windows, 6) << name;
        EXPECT_EQ(h.anySpeech, 0) << name;
        EXPECT_LE(h.active, 1) << name;
    }
    if (!fs::exists(frozenBubble)) return;
    const auto applause = cut(frozenBubble / "applause.ogg", 0, 1.6);
    ASSERT_FALSE(applause.empty());
    EXPECT_EQ(heard(applause).anySpeech, 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
