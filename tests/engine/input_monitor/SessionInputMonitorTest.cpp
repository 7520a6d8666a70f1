// The input monitor alone, against a fake host: the holds that open and close the input, the
// hand-over to listening and to a service, the level of what the monitor hears, and the test
// recording from the input of its own or from the pump.
#include "engine/input_monitor/SessionInputMonitor.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/records/AudioChunk.hpp"
#include "core/util/TaskGroup.hpp"
#include "fakes/FakeInputMonitorHost.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A monitor over a fake host. The task group takes its executor from io and therefore has to be
// declared after it, and the area comes last so that it is destroyed before the things it was
// given.
struct MonitorRig {
    test::TempDir dir;
    boost::asio::io_context io;
    TaskGroup tasks{io.get_executor()};
    test::FakeInputMonitorHost host;
    std::shared_ptr<SessionInputMonitor> area;

    MonitorRig()
    {
        host.folder = dir.path();
        area = SessionInputMonitor::create(host, io.get_executor(), tasks);
    }
    // Runs the handlers that are ready, without waiting for timers. The restart is needed because
    // an io_context that has run out of work stays stopped and would ignore the next poll.
    void settle()
    {
        io.restart();
        io.poll();
    }
};

// The holds in order, and whether the input is open after each step.
TEST(SessionInputMonitor, HoldsOpenTheInputAndTheLastOneClosesIt)
{
    struct Step {
        std::string holder;
        bool on;
        bool open;
    };
    // Holds are kept by name. The input opens with the first and closes with the last, so
    // releasing mac changes nothing while plattform remains, and releasing a name that never held
    // has no effect.
    const std::vector<Step> steps{{"mac", true, true},
                                  {"plattform", true, true},
                                  {"mac", false, true},
                                  {"unbekannt", false, true},
                                  {"plattform", false, false}};
    MonitorRig rig;
    for (const auto& step : steps) {
        rig.area->hold(step.holder, step.on);
        EXPECT_EQ(rig.area->running(), step.open) << step.holder << (step.on ? " an" : " aus");
    }
    // One start and one stop over five steps: a second hold must not open the input again.
    EXPECT_EQ(rig.host.input->starts, 1);
    EXPECT_EQ(rig.host.input->stops, 1);
    EXPECT_TRUE(rig.area->holders().empty());
}

TEST(SessionInputMonitor, AServiceTakesTheInputAndGivesItBackToTheHolds)
{
    MonitorRig rig;
    rig.area->hold("mac", true);
    ASSERT_TRUE(rig.area->running());
    // The monitor lets go before the host reports a service, so the input is free when the pump
    // needs it.
    rig.area->serviceStarts();
    rig.host.service = true;
    EXPECT_FALSE(rig.area->running());
    // A hold taken during the service is accepted but opens nothing; the input returns only with
    // serviceEnded.
    rig.area->hold("admin-1", true);
    EXPECT_FALSE(rig.area->running()) << "the pump reads the input during a service";
    rig.host.service = false;
    rig.area->serviceEnded();
    EXPECT_TRUE(rig.area->running());
}

TEST(SessionInputMonitor, ListeningToTheInputKeepsWhatTheLastHoldOpened)
{
    MonitorRig rig;
    rig.host.listening = true;
    rig.area->hold("mac", true);
    // The last hold is gone, yet the input stays open because the host is still listening to it.
    rig.area->hold("mac", false);
    EXPECT_TRUE(rig.area->running());
    // The host's listening flag is still set at this point, so it is the call itself that closes
    // the input.
    rig.area->listeningReleases();
    EXPECT_FALSE(rig.area->running());
}

TEST(SessionInputMonitor, WhatTheMonitorHearsSetsTheLevelAndItsEndSetsItBack)
{
    MonitorRig rig;
    rig.area->start();
    // 16384 is half of the 16-bit range, a level of about 0.5, so 0.4 leaves some room. The chunk
    // lasts 10 ms and reaches the host only once settle has run the handlers.
    rig.host.input->push(AudioChunk{std::vector<std::int16_t>(160, 16384), 16000, 0});
    rig.settle();
    ASSERT_EQ(rig.host.heard.size(), 1u);
    EXPECT_GT(rig.area->level(), 0.4);
    rig.area->stop();
    ASSERT_FALSE(rig.host.levels().empty());
    // The host must be told about the zero as well, or its display would keep the last level.
    EXPECT_EQ(rig.host.levels().back(), 0);
    EXPECT_EQ(rig.area->level(), 0);
}

TEST(SessionInputMonitor, TheTestRecordingReadsTheInputOrThePump)
{
    for (const bool pump : {false, true}) {
        MonitorRig rig;
        rig.host.pump = pump;
        std::optional<std::filesystem::path> file;
        boost::asio::co_spawn(
            rig.io, [&]() -> boost::asio::awaitable<void> { file = co_await rig.area->recordTestClip(0.1); },
            [](std::exception_ptr) {});
        // Brings the coroutine to the point where it waits for audio; only then does testRecording
        // report true.
        rig.settle();
        ASSERT_TRUE(rig.area->testRecording());
        std::exception_ptr second;
        // The refusal comes out of the coroutine, so it arrives in the completion handler and is
        // rethrown below to check its type.
        boost::asio::co_spawn(rig.io, rig.area->recordTestClip(1), [&](std::exception_ptr e, auto) { second = e; });
        rig.settle();
        ASSERT_TRUE(second);
        EXPECT_THROW(std::rethrow_exception(second), ControllerError) << "one at a time";
        // 0.1 s at 16 kHz needs 1600 samples, so a single block of 2000 fills the recording.
        const std::vector<std::int16_t> samples(2000, 1000);
        if (pump)
            EXPECT_FALSE(rig.area->feedTestRecording(samples, 16000)) << "full after 0.1 s";
        else
            rig.host.input->push(AudioChunk{samples, 16000, 0});
        rig.io.restart();
        // Unlike settle, run waits until no work is left, so the clip is finished and its file
        // written before the checks.
        rig.io.run();
        ASSERT_TRUE(file) << (pump ? "pump" : "own input");
        EXPECT_TRUE(std::filesystem::exists(*file));
        EXPECT_EQ(rig.area->testRecordingURL(), file);
        EXPECT_FALSE(rig.area->testRecording());
        // With the pump as source the monitor must not open an input of its own.
        EXPECT_EQ(rig.host.input->starts, pump ? 0 : 1);
        EXPECT_TRUE(rig.host.logged("Testaufnahme fertig: 0.1 s"));
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
