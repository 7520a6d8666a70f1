#pragma once

// What the speaker embedder needs of a speaker model: an embedding of fixed length from 16 kHz
// mono audio, and the diarisation of a recording into labelled turns. The implementation here
// is LogMelSpeakerModel; a neural model can take its place behind this interface.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

class SpeakerModelEngine {
public:
    struct Segment {
        double start = 0;
        double end = 0;
        std::string speaker;
        std::vector<float> embedding;
    };

    virtual ~SpeakerModelEngine() = default;
    // Makes the model ready; throws a std::exception whose text says why it cannot be.
    virtual void load() = 0;
    // One vector of the model's fixed length for the whole stretch.
    virtual std::vector<float> embedding(std::span<const float> samples16k) = 0;
    virtual std::vector<Segment> diarize(std::span<const float> samples16k) = 0;
};

using SpeakerModelEngineFactory = std::function<std::unique_ptr<SpeakerModelEngine>()>;

} // namespace kelvane
