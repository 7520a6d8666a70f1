#include "platform/audio/ListenOutput.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

AudioChunk ramp(std::size_t n, double rate = 16000)
{
    AudioChunk chunk{{}, rate, 0};
    for (std::size_t i = 0; i < n; ++i) chunk.samples.push_back(static_cast<std::int16_t>(1 + i % 1000));
    return chunk;
}

std::vector<float> render(ListenOutput& out, std::size_t frames)
{
    std::vector<float> buffer(frames, 7.0f);
    out.render(buffer.data(), frames);
    return buffer;
}

ListenOutput idle()
{
    return ListenOutput([]() -> PulseContextPtr { throw PulseError("kein Server"); });
}

TEST(ListenOutput, AcceptsOnlySixteenKilohertz)
{
    ListenOutput out = idle();
    out.push(ramp(480, 48000));
    EXPECT_EQ(out.bufferedSeconds(), 0);
    out.push(ramp(480, 16000.5));
    EXPECT_EQ(out.bufferedSeconds(), 0.03);
    out.push(AudioChunk{{}, 16000, 0});
    EXPECT_EQ(out.bufferedSeconds(), 0.03);
}

TEST(ListenOutput, ABigPushIsTrimmedToSixtyMilliseconds)
{
    ListenOutput out = idle();
    out.push(ramp(6000));
    EXPECT_DOUBLE_EQ(out.bufferedSeconds(), 0.06);
    out.setVolume(1);
    const auto played = render(out, 480 + 960);
    // The newest 960 samples remain: the first is sample 5040 of the ramp.
    EXPECT_FLOAT_EQ(played[480], static_cast<float>(1 + 5040 % 1000) / 32768);
}

TEST(ListenOutput, LeadInSilenceUnderrunAndRePriming)
{
    ListenOutput out = idle();
    out.setVolume(1);
    EXPECT_EQ(render(out, 256), std::vector<float>(256, 0.0f)) << "empty and not primed: silence, no underrun";
    EXPECT_EQ(out.underruns(), 0);
    out.push(ramp(600));
    auto first = render(out, 256);
    EXPECT_EQ(first, std::vector<float>(256, 0.0f));
    auto second = render(out, 256);
    for (std::size_t i = 0; i < 224; ++i) ASSERT_EQ(second[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(second[224], 1.0f / 32768);
    render(out, 500);
    EXPECT_EQ(out.underruns(), 0);
    auto dry = render(out, 100);
    EXPECT_NE(dry[67], 0.0f);
    EXPECT_EQ(dry[68], 0.0f);
    EXPECT_EQ(dry[99], 0.0f);
    EXPECT_EQ(out.underruns(), 1);
    out.push(ramp(600));
    auto again = render(out, 481);
    EXPECT_EQ(again[479], 0.0f);
    EXPECT_FLOAT_EQ(again[480], 1.0f / 32768);
    EXPECT_DOUBLE_EQ(out.renderedSeconds(), (256.0 * 3 + 500 + 100 + 481) / 16000);
    out.stop();
    EXPECT_EQ(out.underruns(), 0);
    EXPECT_EQ(out.renderedSeconds(), 0);
    EXPECT_EQ(out.bufferedSeconds(), 0);
}

TEST(ListenOutput, VolumeIsClampedAndNaNKeepsIt)
{
    ListenOutput out = idle();
    EXPECT_EQ(out.volume(), 0.8);
    for (auto [value, stored] : {std::pair{1.5, 1.0}, {-0.2, 0.0}, {0.5, 0.5}, {std::nan(""), 0.5}}) {
        out.setVolume(value);
        EXPECT_EQ(out.volume(), stored) << value;
    }
    EXPECT_THROW(out.start(), ListenOutput::ListenError);
    EXPECT_EQ(out.outputName(), "") << "a failed start describes no output";
    EXPECT_FALSE(out.outputIsSpeaker());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
