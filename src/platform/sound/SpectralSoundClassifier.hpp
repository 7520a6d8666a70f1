#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/SoundClassifier.hpp"

namespace kelvane {

// The sound classifier of this platform, without a large trained network: per 1.5-second window
// it measures what the literature separates speech, singing and music by (the 4 Hz syllable
// rhythm of the level, spectral flux and how much it varies, how often the pitch holds and
// for how long it stays within a semitone, harmonic-to-noise ratio, the share of quiet frames,
// a few spectral shapes, the timbre as mel cepstra up to 4 kHz with their spread and how fast
// they change, and the bass), and a small network (one tanh layer, then a softmax over six
// fixture classes) turns them into the three confidences. The weights are fitted offline
// (tests/sound/fit-classifier.py) on synthetic fixtures and on real recordings that Debian
// packages ship (tests/sound/real-corpus.py), and live in SpectralSoundWeights.hpp.
//
// The work per window is spread over the fed samples (one spectrum every 10 ms of audio), so a
// feed costs in proportion to its length and the window's end only adds the summary.
//
// Thread safety: as the interface (`mutex_`); the handler is called without the lock held.
class SpectralSoundClassifier final : public SoundClassifier {
public:
    static constexpr std::size_t frameLength = 512; // 32 ms
    static constexpr std::size_t hop = 160;         // 10 ms
    static constexpr std::size_t fftSize = 1024;    // twice the frame: the autocorrelation is linear
    static constexpr std::size_t windowFrames = 150;
    // Cepstra of the timbre, each with its mean and spread over the window.
    static constexpr std::size_t cepstra = 12;
    static constexpr std::size_t firstCepstrumFeature = 18;
    static constexpr std::size_t featureCount = firstCepstrumFeature + 2 * cepstra + 3;
    // The window's mean level in tens of dB, one of the features.
    static constexpr std::size_t levelFeature = 15;
    // A window quieter than this mean level (dB below full scale) is none of the three.
    static constexpr double silentLevel = -65;
    using Features = std::array<double, featureCount>;
    static const std::array<const char*, featureCount> featureNames;

    explicit SpectralSoundClassifier(WindowHandler onWindow);
    ~SpectralSoundClassifier() override;

    void reset(double base) override;
    void feed(std::span<const float> samples) override;
    void stop() override;
    std::optional<std::string> failed() const override;

    // Classifies a whole recording in windows from 0; nothing when the FFT cannot be set up.
    static std::optional<std::vector<SoundGateWindow>> classify(std::span<const float> samples);
    // The features of each whole window of a recording, for the fitting script and tests.
    static std::vector<Features> features(std::span<const float> samples);
    // The three confidences of one window's features.
    static SoundGateWindow score(double start, const Features& features);

    class Analysis;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Analysis> analysis_;
    bool running_ = false;
    double base_ = 0;
    std::int64_t windowIndex_ = 0;
    std::optional<std::string> failed_;
};

} // namespace kelvane
