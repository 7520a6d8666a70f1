#pragma once

// The WAV replies of the local voice-clone server as an AudioChunk: 16-bit integer PCM of any
// channel count, mixed down to mono. Every field is checked against the bytes at hand; nothing
// is read past them.

#include <stdexcept>
#include <string_view>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

struct WAVDecoder {
    WAVDecoder() = delete;

    class DecodeError : public std::runtime_error {
    public:
        enum class Kind {
            notWAV,      // not RIFF/WAVE, too short, no data chunk, a format block cut short
            unsupported, // not 16-bit integer PCM, no channel, a sample rate of 0
        };
        explicit DecodeError(Kind kind);
        Kind kind() const noexcept { return kind_; }

    private:
        Kind kind_;
    };

    // Until a "fmt " chunk says otherwise: 16 bit, 24 000 Hz, mono. A data size beyond the
    // bytes is cut at their end; a partial last frame is dropped; channels are averaged,
    // rounding toward zero. Time 0.
    static AudioChunk decodePCM16(std::string_view bytes);
};

} // namespace kelvane
