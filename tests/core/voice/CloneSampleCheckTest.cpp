/*
 * Checks how a voice sample is judged and then cut. evaluate() takes the length, optional sound
 * windows, their length, the loudness and the peak, and returns a check together with the time
 * ranges to keep. Problems make ok() false, while warnings leave it true. The ranges go on to
 * CloneSampleCut::samples, which applies the gain and the limit in seconds and yields 16-bit
 * samples.
 */
#include "core/voice/CloneSampleCheck.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Range = CloneSampleCheck::Range;

// Windows of 1.5 s, each sung or spoken by where it starts. The defaults form an empty span, so
// nothing is sung. The 1e-9 keeps rounding from dropping the last whole window: 100.5 s give 67.
std::vector<SoundGateWindow> speechWindows(double seconds, double singingFrom = 1e9, double singingTo = 0)
{
    std::vector<SoundGateWindow> out;
    for (double t = 0; t + 1.5 <= seconds + 1e-9; t += 1.5) {
        const bool sung = t >= singingFrom && t < singingTo;
        out.push_back({t, sung ? 0.1 : 0.9, sung ? 0.9 : 0.0, 0.0});
    }
    return out;
}

TEST(CloneSampleCheck, ShortSpeechIsAProblem)
{
    struct Case {
        double seconds;
        const char* problem;
    };
    // The bound is compared before rounding: 29.6 s is shown as 30 s and is still too short.
    for (const Case c : {Case{25, "Zu kurz: 25 s, mindestens 30 s (ideal 1–3 min)."},
                         Case{29.6, "Zu kurz: 30 s, mindestens 30 s (ideal 1–3 min)."}}) {
        const auto [check, ranges] = CloneSampleCheck::evaluate(c.seconds, std::nullopt, 1.5, -20, -3);
        EXPECT_EQ(check.problems, (std::vector<std::string>{c.problem}));
        EXPECT_FALSE(check.ok());
        EXPECT_FALSE(check.speechShare);
        EXPECT_EQ(ranges, (std::vector<Range>{{0, c.seconds}}));
    }
}

TEST(CloneSampleCheck, SingingIsCutOutAndReported)
{
    // Starts from 30 up to 49.5 are sung, 14 windows or 21 s. The other 53 of 67 make 79.5 s, in
    // one range before the singing and one after it.
    const auto [check, ranges] = CloneSampleCheck::evaluate(100.5, speechWindows(100.5, 30, 50), 1.5, -20, -3);
    EXPECT_NEAR(check.speechSeconds, 79.5, 1e-9);
    EXPECT_NEAR(check.removedSeconds, 21, 1e-9);
    EXPECT_TRUE(check.ok());
    // 80 s of speech are within the ideal minute or more.
    EXPECT_EQ(check.warnings, (std::vector<std::string>{"Gesang/Musik (21 s) wird herausgeschnitten."}));
    EXPECT_EQ(ranges.size(), 2u);
    EXPECT_NEAR(*check.speechShare, 53.0 / 67, 1e-9);
}

TEST(CloneSampleCheck, LessThanAMinuteOfSpeechIsAWarning)
{
    // The first sung window starts at 21 and the last at 40.5, again 14 windows. The 49.5 s left
    // are past the 30 s minimum but short of a minute, hence a warning and no problem.
    const auto [check, ranges] = CloneSampleCheck::evaluate(70.5, speechWindows(70.5, 20, 41), 1.5, -20, -3);
    EXPECT_NEAR(check.speechSeconds, 49.5, 1e-9);
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(check.warnings, (std::vector<std::string>{"Nur 50 s Sprache – geht, ideal sind 1–3 min.",
                                                        "Gesang/Musik (21 s) wird herausgeschnitten."}));
}

TEST(CloneSampleCheck, LongSpeechIsCutAtTwoMinutesForty)
{
    const auto [check, ranges] = CloneSampleCheck::evaluate(200, std::nullopt, 1.5, -20, -3);
    EXPECT_EQ(check.usedSeconds, 160);
    EXPECT_EQ(check.warnings, (std::vector<std::string>{"Es gehen die ersten 2:40 min Sprache an ElevenLabs."}));
    // At 100 samples a second, 200 s are 20000 samples and the limit of 160 s lets 16000 through.
    std::vector<float> samples(200 * 100, 0.5f);
    EXPECT_EQ(CloneSampleCut::samples(samples, 100, ranges, 160, 0).size(), 16000u);
}

TEST(CloneSampleCheck, LoudnessAndPeak)
{
    struct Case {
        std::optional<double> lufs;
        double peak;
        std::vector<std::string> problems;
        std::vector<std::string> warnings;
        double gain;
    };
    // The gains follow from both levels: -10 LUFS lowered by 10 lands at -20. From -35 that would
    // take 15, but a peak of -6 is raised by only 5, to -1. Silence has no loudness and gets 0.
    const std::vector<Case> cases{
        {std::nullopt, -120, {"Nur Stille in der Datei."}, {}, 0},
        {-45, -30, {"Viel zu leise (-45 LUFS). Bitte eine lautere Aufnahme nehmen."}, {}, 12},
        {-35, -6, {}, {"Leise (-35 LUFS) – wird angehoben, rauscht aber evtl. mit."}, 5},
        {-10, -0.05, {}, {"Übersteuert (Spitzen bei 0 dB) – verzerrte Stellen klont ElevenLabs mit."}, -10},
    };
    for (const auto& c : cases) {
        const auto [check, ranges] = CloneSampleCheck::evaluate(90, std::nullopt, 1.5, c.lufs, c.peak);
        EXPECT_EQ(check.problems, c.problems);
        EXPECT_EQ(check.warnings, c.warnings);
        EXPECT_DOUBLE_EQ(CloneSampleCut::gain(c.lufs, c.peak), c.gain);
    }
}

TEST(CloneSampleCheck, HardlyAnySpeechBlocks)
{
    std::vector<SoundGateWindow> windows;
    // The first 10 of 40 windows are speech, a share of 0.25. That is only 15 s, so other problems
    // may stand beside this one and the sentence is searched for in the list.
    for (int i = 0; i < 40; ++i) windows.push_back({i * 1.5, i < 10 ? 0.9 : 0.2, 0.0, i < 10 ? 0.0 : 0.8});
    const auto [check, ranges] = CloneSampleCheck::evaluate(60, windows, 1.5, -20, -3);
    EXPECT_EQ(check.speechShare, 0.25);
    EXPECT_NE(std::find(check.problems.begin(), check.problems.end(),
                        "Kaum Sprache erkannt (25 % der Zeit). Bitte eine Aufnahme nur mit Sprache wählen."),
              check.problems.end());
}

TEST(CloneSampleCheck, KeepRangesJoinsNeighboursAndKeepsTheTail)
{
    const std::vector<SoundGateWindow> all{{0, 0.9, 0, 0}, {1.5, 0.9, 0, 0}, {3.0, 0.9, 0, 0}};
    EXPECT_EQ(CloneSampleCheck::keepRanges(all, 1.5, 4.5), (std::vector<Range>{{0, 4.5}}));
    auto middleSung = all;
    // Singing in the middle window splits the range, leaving 1.5 to 3.0 out.
    middleSung[1] = {1.5, 0.3, 0.8, 0};
    EXPECT_EQ(CloneSampleCheck::keepRanges(middleSung, 1.5, 4.5), (std::vector<Range>{{0, 1.5}, {3.0, 4.5}}));
    // The windows end at 4.5 s; the 0.7 s after them have no window and stay with the last range.
    EXPECT_EQ(CloneSampleCheck::keepRanges(all, 1.5, 5.2), (std::vector<Range>{{0, 5.2}}));
    EXPECT_TRUE(CloneSampleCheck::keepRanges({}, 1.5, 0).empty());
}

TEST(CloneSampleCheck, TheDictionaryAndTheDurationText)
{
    const auto [check, ranges] = CloneSampleCheck::evaluate(65.04, std::nullopt, 1.5, -23.456, -1.234);
    const JSON d = check.dictionary();
    EXPECT_EQ(d["ok"], true);
    EXPECT_EQ(d["totalSeconds"], 65.0);
    EXPECT_EQ(d["lufs"], -23.5);
    EXPECT_EQ(d["peakDB"], -1.2);
    EXPECT_FALSE(d.contains("speechShare"));
    // The fraction is cut off, not rounded: 125.7 s become 2:05.
    EXPECT_EQ(CloneSampleCheck::duration(125.7), "2:05 min");
    EXPECT_EQ(CloneSampleCheck::duration(89.4), "89 s");
    CloneSampleCheck odd;
    // JSON has no number for infinity, so the peak is written as -99.
    odd.peakDB = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(odd.dictionary()["peakDB"], -99);
}

TEST(CloneSampleCut, LevelsClampsAndStopsAtTheLimit)
{
    // At one sample a second, a range's seconds are sample indexes. Scaling by 32767 drops the
    // fraction: 0.1 gives 3276.
    const std::vector<float> samples{0.1f, 0.5f, -0.9f, 0.2f};
    EXPECT_EQ(CloneSampleCut::samples(samples, 1, {{0, 4}}, 10, 0),
              (std::vector<std::int16_t>{3276, 16383, -29490, 6553}));
    // 20 dB is a factor of 10, so 0.5 and -0.9 both pass full scale and are clamped.
    EXPECT_EQ(CloneSampleCut::samples(samples, 1, {{1, 3}}, 10, 20), (std::vector<std::int16_t>{32767, -32767}));
    // The second range reaches past the end and yields just the one sample there.
    EXPECT_EQ(CloneSampleCut::samples(samples, 1, {{1, 2}, {3, 9}}, 10, 0), (std::vector<std::int16_t>{16383, 6553}));
    EXPECT_EQ(CloneSampleCut::samples(samples, 1, {{0, 4}}, 2, 0).size(), 2u);
    // "fr" gets the English sentence, "de" its own.
    EXPECT_EQ(CloneProbe::text("fr"), "Welcome! This is how my voice sounds in the translation.");
    EXPECT_EQ(CloneProbe::text("de"), "Herzlich willkommen! So klingt meine Stimme in der Übersetzung.");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
