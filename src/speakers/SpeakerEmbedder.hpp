#pragma once

// Speaker embeddings on this machine: the enrolment of a speaker from a long recording of that
// speaker alone, the embedding of one stretch of live audio, the diarisation of a recording,
// and the decoding of uploaded audio files (WAV, M4A, MP3 ... through FFmpeg) to mono float.
// All audio given to it is mono float at 16 000 Hz.
//
// Thread safety: every member may be called from any thread; `mutex_` serialises the model's
// use and its loading (a caller that arrives while another loads waits for that load).
// decodeAudioFile touches no state.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "speakers/SpeakerModelEngine.hpp"
#include "speakers/SpeakerResampler.hpp"

namespace kelvane {

class SpeakerError : public std::runtime_error {
public:
    enum class Kind { model, audio };
    SpeakerError(Kind kind, std::string text) : std::runtime_error(std::move(text)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

namespace SpeakerEnrollment {
inline constexpr float minRMS = 0.005f;
}

class SpeakerEmbedder {
public:
    enum class State { idle, loading, ready, failed };

    struct Segment {
        double start = 0;
        double end = 0;
        std::string speaker;
        std::vector<float> embedding;
        float duration = 0;
    };

    // The log-mel model when no factory is given.
    explicit SpeakerEmbedder(SpeakerModelEngineFactory factory = {});

    State state() const;
    std::optional<std::string> lastError() const;
    // Loads now unless loaded; a failure is kept in the state and lastError.
    void startLoading();
    // Throws SpeakerError::model when the model cannot be loaded.
    void ensureReady();
    // None while the model is not loaded (it starts no load).
    std::optional<std::vector<float>> embedding(std::span<const float> samples);
    // Throws SpeakerError::model("Erkennungsmodell fehlt") while not loaded.
    std::vector<Segment> diarize(std::span<const float> samples);
    // (averaged embedding, seconds considered); at most 300 s are used.
    std::pair<std::vector<float>, double> enroll(std::span<const float> samples);

    // Mono float at `sampleRate`, at most `maxSeconds` of the file (and the converter's tail).
    // A file declaring a rate outside FileSampleRate is refused before decoding
    // (SpeakerError::audio, "Format nicht unterstützt"); what it converts is bounded by
    // `maxSeconds`, never by the ratio of the rates.
    static std::vector<float> decodeAudioFile(const std::filesystem::path& file, double maxSeconds, double sampleRate);

private:
    void loadLocked();

    const SpeakerModelEngineFactory factory_;
    mutable std::mutex mutex_;
    State state_ = State::idle;
    std::optional<std::string> lastError_;
    std::unique_ptr<SpeakerModelEngine> model_;
};

using SpeakerEmbedderPtr = std::shared_ptr<SpeakerEmbedder>;

} // namespace kelvane
