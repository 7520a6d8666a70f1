/*
 * Writes the fixed header and then the samples, low byte first, once the sizes and the rate are
 * known to fit.
 */
#include "core/voice/WAVEncoder.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace kelvane {

namespace {

void putLE(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string WAVEncoder::data(const AudioChunk& chunk)
{
    const std::uint64_t count = chunk.samples.size();
    constexpr std::uint64_t maxField = std::numeric_limits<std::uint32_t>::max();
    // The RIFF size counts what follows its own field: 36 header bytes and two per sample.
    if (36 + 2 * count > maxField) throw std::length_error("WAV: zu viele Samples für eine WAV-Datei");
    // Casting NaN or infinity to an integer is undefined, so such a rate becomes 1.
    double rounded = std::isfinite(chunk.sampleRate) ? std::round(chunk.sampleRate) : 1.0;
    if (rounded < 1) rounded = 1;
    // The byte rate, twice this value, must fit 32 bits too: 2147483647 gives 4294967294.
    if (rounded >= 2147483648.0) throw std::length_error("WAV: Abtastrate zu groß");
    const auto rate = static_cast<std::uint64_t>(rounded);

    std::string out;
    out.reserve(headerBytes + 2 * count);
    out += "RIFF";
    putLE(out, 36 + 2 * count, 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, 1, 2);
    putLE(out, rate, 4);
    putLE(out, rate * 2, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out += "data";
    putLE(out, 2 * count, 4);
    for (std::int16_t s : chunk.samples) putLE(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

} // namespace kelvane
