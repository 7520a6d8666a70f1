/*
 * Records 16-bit tones into a tap and checks which samples a drain hands out, then checks how the
 * HLS settings follow from a transport name and environment variables. The start time given to the
 * tap becomes stream position zero, a recorded chunk is placed by its own time, and a drain turns
 * the clock time it gets into the end of the piece it returns. A tap has to be enabled before
 * recording, or the audio is not kept. Times are passed in as arguments, so no test waits.
 */
#include "core/voice/LaneTap.hpp"

#include <gtest/gtest.h>

#include "core/voice/HLSProfile.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

AudioChunk tone(std::size_t count, double rate, double time, std::int16_t value = 1000)
{
    return AudioChunk{std::vector<std::int16_t>(count, value), rate, time};
}

TEST(LaneTap, RecordsAtTheStreamPositionInItsOwnRate)
{
    LaneTap tap(48000);
    tap.start(100);
    tap.setEnabled(true, 100);
    // 2400 samples at 24000 Hz last 0.1 s and become 4800 at the tap's 48000 Hz.
    tap.record(tone(2400, 24000, 1.0));
    auto drained = tap.drain(101.1);
    ASSERT_TRUE(drained);
    // Only the newest half second is handed out; the tone fills its last 4800 frames.
    ASSERT_EQ(drained->chunk.samples.size(), 24000u);
    // The clock reads 101.1 and the stream began at 100, so the piece ends at 1.1 and starts half
    // a second earlier.
    EXPECT_DOUBLE_EQ(drained->chunk.time, 0.6);
    EXPECT_EQ(drained->chunk.samples[24000 - 4800 - 1], 0);
    EXPECT_EQ(drained->chunk.samples[24000 - 4800], 1000);
    EXPECT_EQ(drained->chunk.samples.back(), 1000);
    EXPECT_NEAR(drained->peak, 1000 / 32767.0, 1e-9);
    EXPECT_FALSE(tap.drain(101.1)) << "nothing new is due";
}

TEST(LaneTap, JoinsTinyGapsAndKeepsRealOnesSilent)
{
    struct Case {
        int late;
        bool gap;
    };
    // Up to two samples early or late, a chunk is joined to the one before; from three samples
    // late the gap stays as silence.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{-2, false}, Case{3, true}}) {
        LaneTap tap(16000);
        tap.start(0);
        tap.setEnabled(true, 0);
        tap.record(tone(1600, 16000, 0.0));
        tap.record(tone(1600, 16000, (1600.0 + c.late) / 16000.0));
        auto drained = tap.drain(0.25);
        ASSERT_TRUE(drained);
        const auto& s = drained->chunk.samples;
        ASSERT_EQ(s.size(), 4000u);
        // Samples 1600 to 1602 are where the gap would be: zero when it is kept, tone when the
        // chunks were joined.
        for (int i = 1600; i < 1603; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)] == 0, c.gap) << c.late << " " << i;
        // Joined tones end at sample 3200 whether the second came early or late, so none of its
        // samples are lost; a kept gap moves the end to 3203.
        EXPECT_EQ(s[3199 + (c.gap ? 3 : 0)], 1000) << c.late;
        EXPECT_EQ(s[3200 + (c.gap ? 3 : 0)], 0) << c.late;
    }
}

TEST(LaneTap, DisabledOrRestartedTapsHandOutNothingOld)
{
    LaneTap tap(16000);
    tap.start(0);
    tap.record(tone(1600, 16000, 0.0));
    EXPECT_FALSE(tap.drain(0.1)) << "disabled";
    tap.setEnabled(true, 0);
    tap.record(tone(1600, 16000, 0.0));
    // Enabling a tap that is already on leaves it on; the off and on that follow are what empty
    // it.
    tap.setEnabled(true, 0.05);
    EXPECT_TRUE(tap.isEnabled());
    tap.setEnabled(false, 0.05);
    tap.setEnabled(true, 0.05);
    auto drained = tap.drain(0.1);
    ASSERT_TRUE(drained);
    // Counting starts at the last switch-on: 0.05 s at 16000 Hz is 800 samples, all silent.
    EXPECT_EQ(drained->chunk.samples.size(), 800u);
    EXPECT_EQ(drained->peak, 0) << "what was buffered before the switch is gone";
}

TEST(LaneTap, ResamplesLinearly)
{
    const std::vector<std::int16_t> three{0, 300, 600};
    // Rates half a hertz apart give the input back unchanged.
    EXPECT_EQ(LaneTap::resample(three, 16000, 16000.5), three);
    EXPECT_EQ(LaneTap::resample(three, 48000, 16000), (std::vector<std::int16_t>{0}));
    // Twice the rate puts every second output halfway between two inputs, such as 150 between 0
    // and 300. The last one lies past the final input and repeats 600.
    EXPECT_EQ(LaneTap::resample(three, 16000, 32000), (std::vector<std::int16_t>{0, 150, 300, 450, 600, 600}));
    // A rate of zero gives no ratio to work with, so the samples come back as they were.
    EXPECT_EQ(LaneTap::resample(three, 0, 16000), three);
}

TEST(HLSProfile, FollowsTheTransportAndTheTuningVariables)
{
    using Env = std::map<std::string, std::string>;
    struct Case {
        std::string transport;
        Env env;
        HLSProfile expected;
    };
    // A segment length counts from 0.25 to 6 and a window as a whole number up to 60; a value out
    // of range or with stray characters leaves the default of 0.5 or 12. Transport names are
    // case-sensitive. The start value behaves differently: one that cannot be read clears even the
    // preset of the transport, so "abc" turns the -1.5 of "hls-fast" into no value.
    const std::vector<Case> cases{
        {"hls", {}, {0.5, 12, std::nullopt}},
        {"hls-fast", {}, {0.5, 12, -1.5}},
        {"hls-min", {}, {0.5, 12, -1.0}},
        {"HLS-FAST", {}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", "2"}}, {2.0, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", "0.2"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", "7"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", " 1"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", "1s"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", "6"}}, {6.0, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_SEG", "0.25"}}, {0.25, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "30"}}, {0.5, 30, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "+30"}}, {0.5, 30, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "2"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "61"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "30.0"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "3e1"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", ""}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_WIN", "60"}}, {0.5, 60, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_START", "-3"}}, {0.5, 12, -3.0}},
        {"hls-fast", {{"KELVANELIVE_HLS_START", "abc"}}, {0.5, 12, std::nullopt}},
        {"hls", {{"KELVANELIVE_HLS_START", "5"}}, {0.5, 12, 5.0}},
    };
    for (const auto& c : cases) {
        const auto p = HLSProfile::forTransport(c.transport, c.env);
        // No case sets more than one variable, so the first entry's value is enough to tell the
        // cases apart.
        EXPECT_EQ(p, c.expected) << c.transport << " " << (c.env.empty() ? "" : c.env.begin()->second);
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
