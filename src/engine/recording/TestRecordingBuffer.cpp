/*
 * Builds a complete WAV file in memory, header first and then the samples, and hands it over in a
 * single write; the sizes in the header are therefore known before the first byte is put out.
 */
#include "engine/recording/TestRecordingBuffer.hpp"

#include <cmath>
#include <string>

#include "core/util/AtomicFile.hpp"

namespace kelvane {

namespace {

// Least significant byte first, as WAV requires, whatever the byte order of the host.
void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::filesystem::path TestRecordingBuffer::fileURL(const std::filesystem::path& dataFolder)
{
    return dataFolder / "Testaufnahme.wav";
}

void TestRecordingBuffer::writeWAV(std::span<const std::int16_t> samples, double sampleRate,
                                   const std::filesystem::path& url)
{
    const double rounded = std::round(sampleRate);
    // A rate that is zero, negative, NaN or at least 1e9 becomes 16000, which also keeps the cast
    // in range.
    const auto rate = static_cast<std::uint32_t>(rounded > 0 && rounded < 1e9 ? rounded : 16000);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts what follows this field: 16000 samples make 32000 data bytes, so 32036 is written.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (auto s : samples) put16(out, static_cast<std::uint16_t>(s));
    writeFileAtomically(url, out);
}

} // namespace kelvane
