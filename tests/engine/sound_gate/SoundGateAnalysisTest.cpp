/*
 * Feeds hand-made windows of time, speech, singing and music scores to a SoundGateAnalysis and
 * checks what it builds up from them: the run of windows without clear speech, the turn of the
 * visitors to the song, the song scene and the reason a decision gives. The second argument of
 * addSoundWindow says whether that window may turn the visitors, so a test can fill the history
 * first and let only a chosen window act. State carries over from window to window, so the cases
 * in the loops start with an analysis of their own.
 */
#include "engine/sound_gate/SoundGateAnalysis.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SoundGateAnalysis, WindowsWithoutClearSpeechCountInARun)
{
    SoundGateAnalysis analysis;
    // Speech at 0.6 would be plenty, but singing at 0.7 is ahead of it, so the window counts.
    analysis.addSoundWindow({0, 0.6, 0.7, 0}, false);
    EXPECT_EQ(analysis.nonSpeechRun(), 1) << "more singing than speech";
    // Here speech does lead singing, 0.4 to 0.1, and the window still counts: being ahead is not
    // enough by itself.
    analysis.addSoundWindow({1.5, 0.4, 0.1, 0.9}, false);
    EXPECT_EQ(analysis.nonSpeechRun(), 2) << "too little speech";
    analysis.addSoundWindow({3, 0.7, 0.6, 0}, false);
    EXPECT_EQ(analysis.nonSpeechRun(), 0) << "speech ahead of singing ends the run";
    // Only the run starts over; the windows that made it stay in the history.
    EXPECT_EQ(analysis.gate().windows.size(), 3u);
}

TEST(SoundGateAnalysis, ThreeSingingWindowsTurnTheVisitorsToTheSongOnce)
{
    struct Case {
        const char* name;
        bool mayTurn;
        std::vector<SoundGateWindow> windows;
        bool singing;
    };
    const std::vector<Case> cases = {
        {"three singing windows", true, {{0, 0.1, 0.9, 0}, {1.5, 0.1, 0.9, 0}, {3, 0.1, 0.9, 0}}, true},
        {"two are not enough", true, {{0, 0.1, 0.9, 0}, {1.5, 0.1, 0.9, 0}}, false},
        {"not while the gate may not turn", false, {{0, 0.1, 0.9, 0}, {1.5, 0.1, 0.9, 0}, {3, 0.1, 0.9, 0}}, false},
        {"music turns too", true, {{0, 0.1, 0.1, 0.9}, {1.5, 0.1, 0.1, 0.9}, {3, 0.1, 0.1, 0.9}}, true},
        {"quiet does not", true, {{0, 0.1, 0.1, 0.1}, {1.5, 0.1, 0.1, 0.1}, {3, 0.1, 0.1, 0.1}}, false},
        {"speech between breaks the run",
         true,
         {{0, 0.1, 0.9, 0}, {1.5, 0.1, 0.9, 0}, {3, 0.9, 0.1, 0}, {4.5, 0.1, 0.9, 0}, {6, 0.1, 0.9, 0}},
         false},
        // The last three are quiet, but four singing windows started a song that goes on.
        {"a song in progress",
         true,
         {{0, 0.1, 0.9, 0},
          {1.5, 0.1, 0.9, 0},
          {3, 0.1, 0.9, 0},
          {4.5, 0.1, 0.9, 0},
          {6, 0.1, 0.1, 0.1},
          {7.5, 0.1, 0.1, 0.1},
          {9, 0.1, 0.1, 0.1}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundGateAnalysis analysis;
        // Turned on only by the last window: the ones before may not turn, so the result is the
        // state after the whole run.
        for (std::size_t i = 0; i < c.windows.size(); ++i)
            analysis.addSoundWindow(c.windows[i], c.mayTurn && i + 1 == c.windows.size());
        EXPECT_EQ(analysis.visitorSinging(), c.singing);
    }

    SoundGateAnalysis analysis;
    for (int i = 0; i < 3; ++i) analysis.addSoundWindow({i * 1.5, 0.1, 0.9, 0}, true);
    ASSERT_TRUE(analysis.visitorSinging());
    ASSERT_EQ(analysis.soundClass(), "singing");
    // Takes back only the turn, not the singing heard so far. One more window at 4.5 is therefore
    // enough, where a new analysis would need three.
    analysis.clearVisitorSinging();
    EXPECT_FALSE(analysis.visitorSinging());
    analysis.addSoundWindow({4.5, 0.1, 0.9, 0}, true);
    EXPECT_TRUE(analysis.visitorSinging()) << "cleared by a sentence, the song turns it on again";
}

TEST(SoundGateAnalysis, ResetsForgetWindowsRunAndSongScene)
{
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        SoundGateAnalysis analysis;
        // Four windows, one more than the turn needs, so that the song scene is on as well and
        // each kind of reset has both to clear.
        for (int i = 0; i < 4; ++i) analysis.addSoundWindow({i * 1.5, 0.1, 0.9, 0}, true);
        ASSERT_TRUE(analysis.visitorSinging());
        ASSERT_TRUE(analysis.gate().inSong);
        if (how == 0) analysis.resetSoundGate();
        if (how == 1) analysis.resetForRun(false);
        if (how == 2) analysis.resetForService();
        EXPECT_FALSE(analysis.visitorSinging());
        EXPECT_FALSE(analysis.gate().inSong);
        EXPECT_TRUE(analysis.gate().windows.empty());
        EXPECT_EQ(analysis.nonSpeechRun(), 0);
        EXPECT_EQ(analysis.soundClass(), "");
    }
}

TEST(SoundGateAnalysis, DecidesWithTheStrictnessOfTheSetting)
{
    SoundGateAnalysis analysis;
    for (int i = 0; i < 4; ++i) analysis.addSoundWindow({i * 1.5, 0.1, 0.9, 0}, false);
    analysis.addSoundWindow({6, 0.1, 0.1, 0.1}, false);
    using S = SpeakerAnalysis::Strictness;
    EXPECT_EQ(analysis.decide(6.2, 7.4, "Amen", S::normal, SourceLanguage::de()).reason, "lied");
    // decide() carries the setting over into the gate, so the gate shows the strictness of the
    // latest call.
    EXPECT_EQ(analysis.gate().strictness, SoundGate::Strictness::normal);
    EXPECT_EQ(analysis.decide(6.2, 7.4, "Amen", S::lenient, SourceLanguage::de()).reason, "gesang");
    EXPECT_EQ(analysis.gate().strictness, SoundGate::Strictness::lenient);
    // The span from 20 to 21 lies far behind the last window at 6, yet strict still names the song
    // and holds the sentence back.
    const auto strict = analysis.decide(20, 21, "Amen", S::strict, SourceLanguage::de());
    EXPECT_FALSE(strict.translate);
    EXPECT_EQ(strict.reason, "lied");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
