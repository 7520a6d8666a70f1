#include "speakers/SpeakerResampler.hpp"

#include <gtest/gtest.h>

#include "speakers/SpeakerMath.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SpeakerResampler, To16k)
{
    const std::vector<float> ramp{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(SpeakerResampler::to16k(ramp, 16000.5), ramp);
    EXPECT_TRUE(SpeakerResampler::to16k(ramp, 0).empty());
    EXPECT_TRUE(SpeakerResampler::to16k(std::vector<float>{}, 48000).empty());

    std::vector<float> at48(4800);
    for (std::size_t i = 0; i < at48.size(); ++i) at48[i] = static_cast<float>(i % 3);
    const auto down = SpeakerResampler::to16k(at48, 48000);
    ASSERT_EQ(down.size(), 1600u);
    for (float x : down) EXPECT_FLOAT_EQ(x, 1.0f) << "each the average of three";

    const auto up = SpeakerResampler::to16k(ramp, 8000);
    ASSERT_EQ(up.size(), 20u);
    EXPECT_FLOAT_EQ(up[0], 1);
    EXPECT_FLOAT_EQ(up[1], 1.5f);
    EXPECT_FLOAT_EQ(up[18], 10);
    EXPECT_FLOAT_EQ(up[19], 10) << "the last input sample repeated";

    const std::vector<std::int16_t> pcm{16384, -32768, 0};
    EXPECT_EQ(SpeakerResampler::to16k(pcm, 16000), (std::vector<float>{0.5f, -1.0f, 0.0f}));
    std::vector<float> out{9, 9, 9, 9, 9, 9};
    SpeakerResampler::to16k(pcm, 16000, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST(SpeakerMath, Cosine)
{
    const std::vector<float> a{1, 0}, b{0, 2}, c{3, 0}, zero{0, 0}, three{1, 2, 3};
    EXPECT_FLOAT_EQ(SpeakerMath::cosine(a, c), 1);
    EXPECT_FLOAT_EQ(SpeakerMath::cosine(a, b), 0);
    EXPECT_EQ(SpeakerMath::cosine(a, three), -1);
    EXPECT_EQ(SpeakerMath::cosine(std::vector<float>{}, std::vector<float>{}), -1);
    EXPECT_EQ(SpeakerMath::cosine(zero, a), 0);
    EXPECT_TRUE(SpeakerMath::mean({}).empty());
    const auto m = SpeakerMath::mean({a, three, b});
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0] * m[0] + m[1] * m[1], 1, 1e-6);
    EXPECT_EQ(SpeakerMath::rms(std::vector<float>{}), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
