#pragma once

// A speaker model without a neural network: the statistics of 40 log-mel bands over the voiced
// frames of a stretch (per band the mean, with the level of the whole stretch taken out, and
// the deviation: 80 values). Diarisation embeds 1.5 s windows and groups them by cosine
// similarity. It tells speakers apart only roughly (a clear difference of voice and room);
// two similar voices in one room look alike to it.
//
// Thread safety: one call at a time (the embedder serialises them).

#include <cstddef>
#include <memory>

#include "speakers/SpeakerModelEngine.hpp"

struct AVTXContext;

namespace kelvane {

class LogMelSpeakerModel final : public SpeakerModelEngine {
public:
    static constexpr int bands = 40;
    static constexpr std::size_t dimension = 2 * bands;
    static constexpr std::size_t frameLength = 400; // 25 ms
    static constexpr std::size_t hop = 160;         // 10 ms
    static constexpr std::size_t fftSize = 512;
    // Frames quieter than this RMS count as unvoiced.
    static constexpr float voicedRMS = 0.003f;
    static constexpr double diarizeWindow = 1.5;
    static constexpr double diarizeHop = 0.75;
    static constexpr float sameSpeaker = 0.85f;

    LogMelSpeakerModel();
    ~LogMelSpeakerModel() override;

    void load() override;
    std::vector<float> embedding(std::span<const float> samples16k) override;
    std::vector<Segment> diarize(std::span<const float> samples16k) override;

private:
    AVTXContext* tx_ = nullptr;
    void (*transform_)(AVTXContext*, void*, void*, std::ptrdiff_t) = nullptr;
    std::vector<std::vector<float>> filters_;
    std::vector<std::size_t> filterStart_;
};

} // namespace kelvane
