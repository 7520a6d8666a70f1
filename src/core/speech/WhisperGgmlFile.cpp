#include "core/speech/WhisperGgmlFile.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kelvane {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t ggmlMagic = 0x67676d6c;
constexpr std::int32_t typeF32 = 0;
constexpr std::int32_t typeF16 = 1;
constexpr std::int32_t typeQ8 = 8;
// The header's weight type: ggml's file type, quantised ones with ggml's quantisation version
// (2) in the thousands.
constexpr std::int32_t fileF16 = 1;
constexpr std::int32_t fileQ8 = 2 * 1000 + 7;
constexpr double sampleRate = 16000;

// Slaney's scale: linear below 1 kHz (200/3 Hz a mel), logarithmic above.
constexpr double melStep = 200.0 / 3.0;
constexpr double logStart = 1000.0;
constexpr double logStartMel = logStart / melStep;
const double logStep = std::log(6.4) / 27.0;

double hzToMel(double hz) { return hz < logStart ? hz / melStep : logStartMel + std::log(hz / logStart) / logStep; }
double melToHz(double mel)
{
    return mel < logStartMel ? mel * melStep : logStart * std::exp(logStep * (mel - logStartMel));
}

} // namespace

std::vector<float> whisperMelFilters(int bands)
{
    const int fftSize = (whisperFFTBins - 1) * 2;
    std::vector<double> centres(std::size_t(bands) + 2);
    const double top = hzToMel(sampleRate / 2);
    for (std::size_t i = 0; i < centres.size(); ++i) centres[i] = melToHz(top * double(i) / double(bands + 1));
    std::vector<float> filters(std::size_t(bands) * whisperFFTBins);
    for (int m = 0; m < bands; ++m) {
        const double low = centres[std::size_t(m)], mid = centres[std::size_t(m) + 1],
                     high = centres[std::size_t(m) + 2];
        const double norm = 2.0 / (high - low);
        for (int k = 0; k < whisperFFTBins; ++k) {
            const double f = double(k) * sampleRate / fftSize;
            const double rising = (f - low) / (mid - low);
            const double falling = (high - f) / (high - mid);
            filters[std::size_t(m) * whisperFFTBins + std::size_t(k)] =
                float(std::max(0.0, std::min(rising, falling)) * norm);
        }
    }
    return filters;
}

std::uint16_t toHalf(float value)
{
    const auto x = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (x >> 16) & 0x8000u;
    const std::uint32_t magnitude = x & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) // infinity, NaN
        return std::uint16_t(sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x200u : 0u));
    if (magnitude >= 0x477ff000u) return std::uint16_t(sign | 0x7c00u); // rounds beyond 65504
    if (magnitude < 0x38800000u) { // below the smallest normal half: subnormal or zero
        const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f; // × 2^24, units of 2^-24
        return std::uint16_t(sign | std::uint32_t(std::nearbyint(scaled)));
    }
    std::uint32_t half = ((magnitude - 0x38000000u) >> 13);
    const std::uint32_t rest = magnitude & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
    return std::uint16_t(sign | half);
}

float fromHalf(std::uint16_t value)
{
    const std::uint32_t sign = std::uint32_t(value & 0x8000u) << 16;
    const std::uint32_t exponent = (value >> 10) & 0x1fu;
    const std::uint32_t mantissa = value & 0x3ffu;
    if (exponent == 0) {
        const float m = float(mantissa) / 16777216.0f; // × 2^-24
        return sign ? -m : m;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
}

void quantiseQ8(std::span<const float> values, std::vector<std::uint8_t>& out)
{
    if (values.size() % q8Block != 0) throw std::invalid_argument("Q8_0 takes whole blocks of 32 values");
    out.resize(values.size() / q8Block * (2 + q8Block));
    auto* at = out.data();
    for (std::size_t b = 0; b < values.size(); b += q8Block) {
        float largest = 0;
        for (std::size_t i = 0; i < q8Block; ++i) largest = std::max(largest, std::fabs(values[b + i]));
        const float scale = largest / 127.0f;
        const float inverse = scale != 0 ? 1.0f / scale : 0.0f;
        const std::uint16_t half = toHalf(scale);
        std::memcpy(at, &half, 2);
        at += 2;
        for (std::size_t i = 0; i < q8Block; ++i)
            *at++ = std::uint8_t(std::int8_t(std::lround(values[b + i] * inverse)));
    }
}

WhisperGgmlWriter::WhisperGgmlWriter(const fs::path& path, const WhisperHyperparameters& hyper,
                                     std::span<const float> melFilters, const std::vector<std::string>& tokens,
                                     Storage matrices)
    : out_(path, std::ios::binary | std::ios::trunc)
{
    if (matrices == Storage::f32) throw std::invalid_argument("matrices are f16 or q8_0");
    if (!out_) throw std::runtime_error("cannot write " + path.string());
    if (melFilters.size() != std::size_t(hyper.melBands) * whisperFFTBins)
        throw std::invalid_argument("mel filters do not match the bands");
    put<std::uint32_t>(ggmlMagic);
    for (int v : {hyper.vocabulary, hyper.audioContext, hyper.audioState, hyper.audioHeads, hyper.audioLayers,
                  hyper.textContext, hyper.textState, hyper.textHeads, hyper.textLayers, hyper.melBands,
                  matrices == Storage::q8_0 ? fileQ8 : fileF16})
        put<std::int32_t>(v);
    put<std::int32_t>(hyper.melBands);
    put<std::int32_t>(whisperFFTBins);
    bytes(melFilters.data(), melFilters.size() * sizeof(float));
    put<std::int32_t>(std::int32_t(tokens.size()));
    for (const auto& t : tokens) {
        put<std::uint32_t>(std::uint32_t(t.size()));
        bytes(t.data(), t.size());
    }
}

void WhisperGgmlWriter::bytes(const void* data, std::size_t n)
{
    out_.write(static_cast<const char*>(data), std::streamsize(n));
}

void WhisperGgmlWriter::tensor(const std::string& name, const std::vector<int>& ne, Storage storage, const Fill& fill)
{
    if (storage == Storage::q8_0 && (ne.empty() || ne.front() % int(q8Block) != 0))
        throw std::invalid_argument(name + ": Q8_0 needs rows of whole blocks of 32");
    // Checked before a byte is written: a negative or overflowing shape would make the loop
    // below ask its source for values far beyond what it holds.
    std::size_t count = 1;
    for (int n : ne)
        if (n < 1 || __builtin_mul_overflow(count, std::size_t(n), &count))
            throw std::invalid_argument(name + ": impossible shape");
    if (ne.empty() || ne.size() > 4) throw std::invalid_argument(name + ": ggml holds 1 to 4 dimensions");
    put<std::int32_t>(std::int32_t(ne.size()));
    put<std::int32_t>(std::int32_t(name.size()));
    put<std::int32_t>(storage == Storage::q8_0 ? typeQ8 : storage == Storage::f16 ? typeF16 : typeF32);
    for (int n : ne) put<std::int32_t>(n);
    bytes(name.data(), name.size());
    constexpr std::size_t block = 1 << 16;
    std::vector<float> values;
    std::vector<std::uint16_t> halves;
    std::vector<std::uint8_t> blocks;
    for (std::size_t done = 0; done < count; done += block) {
        const std::size_t n = std::min(block, count - done);
        values.assign(n, 0.0f);
        fill(values);
        if (storage == Storage::q8_0) {
            quantiseQ8(values, blocks);
            bytes(blocks.data(), blocks.size());
        } else if (storage == Storage::f16) {
            halves.resize(n);
            std::transform(values.begin(), values.end(), halves.begin(), toHalf);
            bytes(halves.data(), n * 2);
        } else {
            bytes(values.data(), n * 4);
        }
    }
    if (!out_) throw std::runtime_error("model file not written");
}

WhisperGgmlWriter::Storage WhisperGgmlWriter::storageFor(const std::string& name, std::size_t dimensions,
                                                         Storage matrices)
{
    if (dimensions < 2 || name == "encoder.conv1.bias" || name == "encoder.conv2.bias" ||
        name == "encoder.positional_embedding" || name == "decoder.positional_embedding")
        return Storage::f32;
    return dimensions == 2 && matrices == Storage::q8_0 ? Storage::q8_0 : Storage::f16;
}

void WhisperGgmlWriter::close()
{
    out_.close();
    if (!out_) throw std::runtime_error("model file not written");
}

} // namespace kelvane
