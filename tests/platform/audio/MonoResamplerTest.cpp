/*
 * Feeds a float sine through the converter and judges the 16-bit samples it appends to a vector
 * the caller owns. The factory refuses unusable rates with a null pointer. A stream cut into
 * uneven blocks must match one single call, which holds only if state survives between calls to
 * the same object.
 */
#include "platform/audio/MonoResampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Starts at phase zero on each call, so a continuous signal has to be cut from one result, as the
// block test does.
std::vector<float> tone(double rate, std::size_t count)
{
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
    return out;
}

TEST(MonoResampler, RatesNotAboveZeroOrTooLargeMakeNone)
{
    // NaN compares false with everything, so a check such as "rate <= 0" would let it pass; it is
    // tried on both sides.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double from, to;
    } cases[] = {{0, 16000}, {16000, 0}, {-44100, 16000}, {nan, 16000}, {16000, nan}, {3e9, 16000}, {0.4, 16000}};
    for (const auto& c : cases) EXPECT_EQ(MonoResampler::create(c.from, c.to), nullptr) << c.from << " " << c.to;
    const auto made = MonoResampler::create(44100, 16000);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->inputRate(), 44100);
    EXPECT_EQ(made->outputRate(), 16000);
}

// Devices deliver blocks of whatever length they like, at rates that do not divide the target's:
// the filter state carries over, so the pieces give what the whole gives.
TEST(MonoResampler, BlocksOfUnevenLengthGiveWhatTheWholeGives)
{
    // Cycled by n % 8. The 0 puts an empty block in mid-stream, and the other lengths move `at`
    // on, so the loop ends.
    const std::size_t lengths[] = {1, 7, 441, 1000, 3, 0, 2048, 13};
    const struct {
        double from, to;
    } rates[] = {{44100, 16000}, {48000, 16000}, {22050, 16000}, {16000, 48000}, {11025, 44100}};
    for (const auto& r : rates) {
        SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
        const auto input = tone(r.from, static_cast<std::size_t>(r.from / 2));
        auto whole = MonoResampler::create(r.from, r.to);
        auto pieces = MonoResampler::create(r.from, r.to);
        ASSERT_TRUE(whole && pieces);
        std::vector<std::int16_t> once, inPieces;
        ASSERT_TRUE(whole->convert(input.data(), input.size(), once));
        for (std::size_t at = 0, n = 0; at < input.size(); ++n) {
            const std::size_t length = std::min(lengths[n % std::size(lengths)], input.size() - at);
            ASSERT_TRUE(pieces->convert(input.data() + at, length, inPieces));
            at += length;
        }
        // From 44100 to 16000, half a second is 22050 samples in and 8000 out. The 64 samples of
        // tolerance are needed because nothing here flushes the converter at the end.
        const double expected = static_cast<double>(input.size()) * r.to / r.from;
        EXPECT_NEAR(static_cast<double>(once.size()), expected, 64);
        EXPECT_NEAR(static_cast<double>(inPieces.size()), expected, 64);
        // The two results may differ in length, so only the shared front is compared; the
        // assertion after it keeps an empty front from passing.
        const std::size_t common = std::min(once.size(), inPieces.size());
        ASSERT_GT(common, 0u);
        EXPECT_TRUE(std::equal(once.begin(), once.begin() + static_cast<std::ptrdiff_t>(common), inPieces.begin()));
        // The tone keeps its level: the peaks of a 0.5 sine are near 16384.
        const auto peak = *std::max_element(once.begin(), once.end());
        EXPECT_NEAR(peak, 16384, 600);
    }
}

TEST(MonoResampler, NothingInNothingOut)
{
    auto resampler = MonoResampler::create(44100, 16000);
    ASSERT_NE(resampler, nullptr);
    // The 7 must survive: convert() appends and does not clear, and a null pointer is accepted
    // with a count of 0.
    std::vector<std::int16_t> out{7};
    EXPECT_TRUE(resampler->convert(nullptr, 0, out));
    EXPECT_EQ(out, std::vector<std::int16_t>{7});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
