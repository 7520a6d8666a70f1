#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace kelvane::test {

// Writes interleaved 16-bit PCM as a RIFF/WAVE file.
inline void writeWAV(const std::string& path, int rate, int channels, const std::vector<std::int16_t>& interleaved)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    auto bytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
}

// The 16-bit samples of a canonical WAV file (its data chunk found by name), as they stand.
inline std::vector<std::int16_t> wavSamples(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (bytes.compare(pos, 4, "data") == 0) {
            std::vector<std::int16_t> out(std::min<std::size_t>(size, bytes.size() - pos - 8) / 2);
            std::memcpy(out.data(), bytes.data() + pos + 8, out.size() * 2);
            return out;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// The LibriVox clips of Debian's pocketsphinx-testdata: the real human speech the tests hear.
inline const std::filesystem::path librivoxClips = "/usr/share/pocketsphinx/test/data/librivox";

// A sine of `frequency` Hz at `amplitude` (0..1) on every channel, `seconds` long.
inline std::vector<std::int16_t> sineFrames(int rate, int channels, double frequency, double amplitude, double seconds)
{
    auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(std::lround(
            amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate)));
        for (int c = 0; c < channels; ++c)
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
    }
    return out;
}

} // namespace kelvane::test
