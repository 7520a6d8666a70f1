#include "core/settings/SpeedSettings.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/settings/VoiceBaseTempo.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SpeedSettings, TolerantDecoding)
{
    EXPECT_EQ(json::decode<SpeedSettings>(JSON::object()), SpeedSettings{});
    auto s = json::decode<SpeedSettings>(JSON::parse(
        R"({"concise": "medium", "catchUpMaxRate": "schnell", "catchUpStartBacklog": null, "maxSpeechSeconds": 9,
            "provisionalText": 1})"));
    SpeedSettings expected;
    expected.maxSpeechSeconds = 9;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.clamped().maxSpeechSeconds, 6);
    EXPECT_THROW(json::decode<SpeedSettings>(JSON::array()), DecodeError);

    SpeedSettings custom{ConciseLevel::strong, 1.3, 1.0, 3.5, true};
    EXPECT_EQ(json::decode<SpeedSettings>(json::encode(custom)), custom);
}

TEST(SpeedSettings, Clamping)
{
    struct Case {
        double in;
        double out;
    };
    auto rate = [](double v) {
        SpeedSettings s;
        s.catchUpMaxRate = v;
        return s.clamped().catchUpMaxRate;
    };
    auto start = [](double v) {
        SpeedSettings s;
        s.catchUpStartBacklog = v;
        return s.clamped().catchUpStartBacklog;
    };
    auto speech = [](double v) {
        SpeedSettings s;
        s.maxSpeechSeconds = v;
        return s.clamped().maxSpeechSeconds;
    };
    for (const Case& c : std::vector<Case>{{0.9, 1.0}, {1.5, 1.35}, {1.2, 1.2}, {nan, 1.0}})
        EXPECT_EQ(rate(c.in), c.out) << c.in;
    for (const Case& c : std::vector<Case>{{-1, 0}, {7, 4.0}, {2.26, 2.3}, {nan, 0}})
        EXPECT_EQ(start(c.in), c.out) << c.in;
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 2}, {3.3, 3.5}, {3.2, 3.0}, {10, 6}, {-5, 0}, {inf, 0}})
        EXPECT_EQ(speech(c.in), c.out) << c.in;
    EXPECT_FALSE(SpeedSettings{}.maxSpeech());
    SpeedSettings s;
    s.maxSpeechSeconds = 3.3;
    EXPECT_EQ(s.maxSpeech(), 3.5);
}

TEST(SpeedSettings, SkipLimits)
{
    SpeedSettings d;
    EXPECT_EQ(d.minimumSkip(), 6);
    struct Case {
        double in;
        double out;
    };
    for (const Case& c : std::vector<Case>{{5, 6}, {25, 20}, {7.6, 8}, {inf, 12}, {nan, 12}})
        EXPECT_EQ(d.clampSkip(c.in), c.out) << c.in;
    SpeedSettings late;
    late.catchUpStartBacklog = 4.0;
    EXPECT_EQ(late.minimumSkip(), 9.5);
    EXPECT_EQ(late.clampSkip(7), 10);
}

TEST(SpeedSettings, LaneTempoFollowsTheStandardTempo)
{
    SpeedSettings s;
    s.catchUpStartBacklog = 1.0;
    s.catchUpMaxRate = 1.3;
    LaneTempo t = s.laneTempo();
    LaneTempo expected = LaneTempo::standard;
    expected.rateStartBacklog = 1.0;
    expected.rateFullBacklog = 4.5;
    expected.maxRate = 1.3;
    EXPECT_EQ(t, expected);
    EXPECT_EQ(SpeedSettings{}.laneTempo(), LaneTempo::standard);
}

TEST(VoiceBaseTempo, ClampAndDecode)
{
    struct Case {
        double in;
        double out;
    };
    for (const Case& c : std::vector<Case>{{0.5, 0.9}, {1.156, 1.16}, {1.234, 1.2}, {1.5, 1.2}, {nan, 1.0}, {inf, 1.0}})
        EXPECT_EQ(VoiceBaseTempo::clamp(c.in), c.out) << c.in;
    EXPECT_EQ(json::decode<VoiceBaseTempo>(JSON::parse(R"({"mac": 2, "apple": "x", "eleven": null})")),
              (VoiceBaseTempo{2.0, 1.12, 1.03}));
    EXPECT_EQ(json::decode<VoiceBaseTempo>(JSON::object()), VoiceBaseTempo::standard);
    EXPECT_EQ((VoiceBaseTempo{2.0, 0.1, 1.119}).clamped(), (VoiceBaseTempo{1.2, 0.9, 1.12}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
