#pragma once

// The session recording's audio file on FFmpeg: libavcodec's AAC encoder, mono, at the
// input's rate (libswresample converts where the encoder does not offer it), into libavformat's
// MPEG-4 muxer as a fragmented file of about ten-second fragments. A fragment on disk is
// complete and playable on its own, so a kill leaves every fragment but the one being filled
// (the file's header goes out with the first fragment).

#include <memory>

#include "core/recording/RecordingAudioFile.hpp"

namespace kelvane {

class AACFileWriter final : public RecordingAudioFile {
public:
    // Throws RecordingAudioError when the file or the encoder cannot be set up.
    static std::unique_ptr<RecordingAudioFile> open(const std::filesystem::path& path, int sampleRate, int bitRate);

    ~AACFileWriter() override;
    void write(std::span<const std::int16_t> samples) override;
    void close() override;
    double secondsOnDisk() const override;

    static constexpr double fragmentSeconds = 10;

private:
    struct State;
    explicit AACFileWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace kelvane
