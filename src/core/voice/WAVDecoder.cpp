/*
 * Walks the chunks of a WAV byte string in file order and returns the first data chunk as mono
 * samples. What a fmt chunk says stays in local variables until data is met, so a fmt chunk behind
 * the data has no effect. Input that cannot be used ends in a DecodeError.
 */
#include "core/voice/WAVDecoder.hpp"

#include <cstdint>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Builds the value from the lowest byte up: 80 BB gives 0x80 | 0xBB << 8 = 48000. The cast through
// unsigned char keeps a byte above 7F from spreading its sign into the higher bits. The caller
// checks the range first.
std::uint32_t readLE(std::string_view b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

} // namespace

WAVDecoder::DecodeError::DecodeError(Kind kind)
    : std::runtime_error(kind == Kind::notWAV ? "keine WAV-Datei" : "WAV-Format nicht unterstützt"), kind_(kind)
{
}

AudioChunk WAVDecoder::decodePCM16(std::string_view b)
{
    using Kind = DecodeError::Kind;
    const std::size_t n = b.size();
    if (n < 44) throw DecodeError(Kind::notWAV);
    if (b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") throw DecodeError(Kind::notWAV);

    std::uint32_t bits = 16;
    std::uint32_t rate = 24000;
    std::uint32_t channels = 1;
    std::size_t at = 12;
    while (true) {
        if (at + 8 > n) throw DecodeError(Kind::notWAV);
        const std::string_view id = b.substr(at, 4);
        // Held in 64 bits, so body + size does not wrap even when the field is FFFFFFFF.
        const std::uint64_t size = readLE(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            // Every field this reads must lie inside the bytes.
            if (size < 16 || body + 16 > n) throw DecodeError(Kind::notWAV);
            if (readLE(b, body, 2) != 1) throw DecodeError(Kind::unsupported);
            channels = readLE(b, body + 2, 2);
            rate = readLE(b, body + 4, 4);
            bits = readLE(b, body + 14, 2);
        } else if (id == "data") {
            if (bits != 16 || channels < 1 || rate == 0) throw DecodeError(Kind::unsupported);
            const std::uint64_t end = std::min<std::uint64_t>(n, body + size);
            const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
            // Ten bytes of stereo give frames of 4 bytes and 10 / 4 = 2 frames.
            const std::size_t frames = static_cast<std::size_t>((end - body) / frameBytes);
            AudioChunk chunk;
            chunk.sampleRate = static_cast<double>(rate);
            chunk.samples.reserve(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                std::int64_t sum = 0;
                const std::size_t base = body + f * frameBytes;
                for (std::uint32_t c = 0; c < channels; ++c)
                    sum += static_cast<std::int16_t>(static_cast<std::uint16_t>(readLE(b, base + 2 * c, 2)));
                chunk.samples.push_back(static_cast<std::int16_t>(sum / static_cast<std::int64_t>(channels)));
            }
            return chunk;
        }
        // Chunks start on even offsets: a body at 20 with size 5 puts the next header at 26, not
        // 25.
        const std::uint64_t next = body + size + (size % 2);
        if (next + 8 > n) throw DecodeError(Kind::notWAV);
        at = static_cast<std::size_t>(next);
    }
}

} // namespace kelvane
