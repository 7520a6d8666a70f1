#include "support/CueReplay.hpp"

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::CueReplay;

// A service from the countdown through worship, two introductions, a reading read part by
// part, a sermon point with its slide and worship again: the cues in the order they leave
// the coordinator. Rewrite with KELVANE_UPDATE_GOLDEN=1 and read the diff.
TEST(CueReplayTest, TheScriptedServiceGivesTheGoldenCueSequence)
{
    const auto folder = test::dataPath("cues/gottesdienst");
    CueReplay replay(CueReplay::loadRunningOrder(folder / "ablauf.json"), {});
    replay.run(CueReplay::loadScript(folder / "skript.jsonl"));
    test::expectGolden("cues/gottesdienst/cues.jsonl", replay.cueLines());
    // Without clients nothing is asked.
    EXPECT_EQ(replay.log().calls(), 0);
    EXPECT_EQ(replay.log().cueDirectorCalls(), 0);
}

// The same service with the look-ahead and director stand-ins: their requests, answers, the
// planner's notes on them and the cues that followed.
TEST(CueReplayTest, WithTheStateInsTheRequestsAnswersAndNotesAreGolden)
{
    const auto folder = test::dataPath("cues/gottesdienst");
    CueReplay replay(CueReplay::loadRunningOrder(folder / "ablauf.json"), {.fakeClients = true});
    replay.run(CueReplay::loadScript(folder / "skript.jsonl"));
    test::expectGolden("cues/gottesdienst/cues-mit-ki.jsonl", replay.cueLines() + replay.feedLines());
    EXPECT_EQ(replay.log().errors(), 0);
    EXPECT_EQ(replay.log().cueDirectorErrors(), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
