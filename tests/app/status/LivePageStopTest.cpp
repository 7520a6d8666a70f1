// "Beenden" on the live page takes the place of "Start": a second click of a double click, or a
// click that was meant for "Start" when a resumed service came up under the mouse, must not
// end the service; a real end is asked once, and "Nicht mehr fragen" is kept.

#include "app/model/AppModelHarness.hpp"
#include "app/status/LivePageModel.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

SessionInfo liveStatus(bool live)
{
    SessionInfo s;
    s.live = live;
    return s;
}

TEST_F(AppModelFixture, LivePageStopRightAfterTheButtonsChangeIsNoEndAndAnEndIsAskedOnce)
{
    auto& m = make();
    LivePageModel live(m);
    ASSERT_TRUE(live.controlBar().showStart);

    // A double click on "Start": the first half starts, the service comes up, the second half
    // lands on "Beenden".
    live.start();
    ASSERT_TRUE(until([&] { return engine->count("start") == 1; }));
    m.applyStatus(liveStatus(true));
    ASSERT_TRUE(live.controlBar().showStop);
    clock->advance(0.2);
    live.stop();
    EXPECT_FALSE(live.endAsk());

    // The same for a service that a launch resumed: the button changes without a click.
    m.applyStatus(liveStatus(false));
    m.applyStatus(liveStatus(true));
    clock->advance(LivePageModel::stopLock - 0.01);
    live.stop();
    EXPECT_FALSE(live.endAsk());

    // A click later asks; the safe answer leaves the service running.
    clock->advance(0.02);
    live.stop();
    EXPECT_TRUE(live.endAsk());
    // While the question is open a further click asks nothing more.
    live.stop();
    live.endCancel();
    EXPECT_FALSE(live.endAsk());
    settle();
    EXPECT_EQ(engine->count("stop"), 0u);

    // Ending is one stop, and with "Nicht mehr fragen" the next end goes without the question.
    live.stop();
    ASSERT_TRUE(live.endAsk());
    live.endConfirm(true);
    EXPECT_FALSE(live.endAsk());
    ASSERT_TRUE(until([&] { return engine->count("stop") == 1; }));
    EXPECT_EQ(defaults->boolValue(LivePageModel::withoutQuestionKey), true);

    m.applyStatus(liveStatus(false));
    m.applyStatus(liveStatus(true));
    clock->advance(LivePageModel::stopLock);
    live.stop();
    EXPECT_FALSE(live.endAsk());
    ASSERT_TRUE(until([&] { return engine->count("stop") == 2; }));
}

TEST_F(AppModelFixture, LivePageQuestionGoesWhenTheServiceEndsElsewhere)
{
    auto& m = make();
    LivePageModel live(m);
    m.applyStatus(liveStatus(true));
    clock->advance(LivePageModel::stopLock);
    live.stop();
    ASSERT_TRUE(live.endAsk());
    // Ended on the admin page meanwhile: the answer has nothing left to end.
    m.applyStatus(liveStatus(false));
    EXPECT_FALSE(live.endAsk());
    live.endConfirm(false);
    settle();
    EXPECT_EQ(engine->count("stop"), 0u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
