#pragma once

// An AudioChunk as the bytes of a WAV file in memory: RIFF, one 16-byte PCM format block
// (mono, 16 bit) and one data block, 44 bytes of header. The chunk's time is not written.

#include <string>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

struct WAVEncoder {
    WAVEncoder() = delete;

    static constexpr std::size_t headerBytes = 44;

    // The sample rate is the chunk's rate to the nearest integer, at least 1. Throws
    // std::length_error when the sizes would not fit their 32-bit fields (more than
    // (2^32 - 37) / 2 samples, or a rate of 2^31 or more), instead of writing wrapped sizes.
    static std::string data(const AudioChunk& chunk);
};

} // namespace kelvane
