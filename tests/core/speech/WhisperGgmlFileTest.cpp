#include "core/speech/WhisperGgmlFile.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Values of the filterbank that the hub publishes beside the weights
// (openai/whisper-tiny, preprocessor_config.json "mel_filters").
TEST(WhisperGgmlFile, MelFiltersAreWhispersOwn)
{
    struct Point {
        int band, bin;
        double weight;
    };
    static const Point published[] = {
        {0, 1, 0.02486259490251541},
        {0, 2, 0.0},
        {1, 1, 0.001990821911022067},
        {1, 2, 0.022871771827340126},
        {20, 19, 0.010972199961543083},
        {20, 20, 0.013890394009649754},
        {40, 43, 0.014735566452145576},
        {60, 91, 0.0034412189852446318},
        {79, 186, 0.000366741674952209},
        {79, 190, 0.0022320549469441175},
        {79, 200, 0.0},
    };
    auto filters = whisperMelFilters(80);
    ASSERT_EQ(filters.size(), 80u * whisperFFTBins);
    for (const auto& p : published)
        EXPECT_NEAR(filters[std::size_t(p.band) * whisperFFTBins + std::size_t(p.bin)], p.weight, 1e-8)
            << p.band << "/" << p.bin;
}

TEST(WhisperGgmlFile, HalfPrecisionRoundsToNearestEven)
{
    struct Case {
        float value;
        std::uint16_t half;
    };
    static const Case cases[] = {
        {0.0f, 0x0000},           {-0.0f, 0x8000},
        {1.0f, 0x3c00},           {-2.0f, 0xc000},
        {65504.0f, 0x7bff},       {65520.0f, 0x7c00},
        {1e9f, 0x7c00},           {0.1f, 0x2e66},
        {1.0009765625f, 0x3c01},  {1.00048828125f, 0x3c00}, // a tie rounds to the even mantissa
        {1.00146484375f, 0x3c02}, {5.9604645e-8f, 0x0001},  // the smallest subnormal
        {6.097555e-5f, 0x03ff},   {6.1035156e-5f, 0x0400},  // the largest subnormal, the smallest normal
        {2e-8f, 0x0000},          {std::numeric_limits<float>::infinity(), 0x7c00},
    };
    for (const auto& c : cases) EXPECT_EQ(toHalf(c.value), c.half) << c.value;
    EXPECT_TRUE(std::isnan(fromHalf(toHalf(std::numeric_limits<float>::quiet_NaN()))));
    for (std::uint32_t h = 0; h < 0x7c00; ++h) EXPECT_EQ(toHalf(fromHalf(std::uint16_t(h))), h) << h;
}

// Q8_0 as ggml reads it: per block of 32 the largest magnitude over 127 as a half, then each
// value over it rounded (half away from zero) into a signed byte.
TEST(WhisperGgmlFile, Q8BlocksAreGgmlsOwn)
{
    std::vector<float> values(64);
    for (std::size_t i = 0; i < 32; ++i) values[i] = (float(i) - 15.5f) / 10.0f; // -1.55 … 1.55
    std::vector<std::uint8_t> out;
    quantiseQ8(values, out);
    ASSERT_EQ(out.size(), 2u * 34u);
    std::uint16_t half = 0;
    std::memcpy(&half, out.data(), 2);
    const float scale = values[31] / 127.0f;
    EXPECT_EQ(half, toHalf(scale));
    EXPECT_EQ(std::int8_t(out[2 + 31]), 127);
    EXPECT_EQ(std::int8_t(out[2 + 0]), -127);
    EXPECT_EQ(std::int8_t(out[2 + 16]), std::int8_t(std::lround(values[16] / scale)));
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(std::int8_t(out[2 + i]) * fromHalf(half), values[i], scale / 2 + 1e-3) << i;
    // A block of zeros has a zero scale and zero bytes.
    for (std::size_t i = 34; i < 68; ++i) EXPECT_EQ(out[i], 0) << i;
    EXPECT_THROW(quantiseQ8(std::vector<float>(31), out), std::invalid_argument);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
