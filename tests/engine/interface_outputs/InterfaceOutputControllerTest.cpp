/*
 * Drives InterfaceOutputController with fake devices, sinks and time to check which lines open on
 * an audio interface, what status and log lines result and which audio reaches which line.
 * Settings go in through apply, which compares them with the devices present and starts, stops or
 * adjusts one sink per line. Audio goes in through feedOriginal, feedRemote and setFeeds, and tick
 * moves it to the sinks that play. Most tests have no pump thread and call tick with times of
 * their own; the last one uses the real thread.
 */
#include "engine/interface_outputs/InterfaceOutputController.hpp"

#include <mutex>

#include <gtest/gtest.h>

#include "fakes/FakeInterfaceSink.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using State = InterfaceOutputStatus::State;
using test::FakeInterfaceSink;

// The result of fromCode is used without a check, so channels must be a code it knows, such as
// "3/4" or "5".
InterfaceLine line(std::string code, const char* channels, double gainDb = 0)
{
    return InterfaceLine::make(std::move(code), *InterfaceChannels::fromCode(channels), gainDb);
}

// One controller with its surroundings. The controller's initialiser uses the devices, sinks,
// clock and log, so these must be declared before it, and the log callback keeps a pointer to the
// Rig, which therefore must not move.
struct Rig {
    std::shared_ptr<test::FakeOutputDevices> devices = std::make_shared<test::FakeOutputDevices>(
        std::vector<OutputDeviceInfo>{{"usb-1", "Focusrite", 8, false, "usb"}});
    test::FakeInterfaceSinks sinks;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000);
    std::mutex logMutex;
    std::vector<std::pair<LogLevel, std::string>> log;
    // The closing false leaves out the pump thread, so audio moves only when a test calls tick.
    InterfaceOutputControllerPtr c = InterfaceOutputController::create(
        devices, sinks.factory(),
        [this](LogLevel level, std::string text) {
            std::lock_guard lock(logMutex);
            log.emplace_back(level, std::move(text));
        },
        clock, false);
    // The starting point for the tests: en on the default pair 1/2 and the original on 3/4 at -6
    // dB, both on the one device with 8 outputs.
    InterfaceOutputSettings s = [] {
        InterfaceOutputSettings s;
        s.enabled = true;
        s.language = "en";
        s.deviceUID = "usb-1";
        s.deviceName = "Focusrite";
        s.extras = {line("original", "3/4", -6)};
        return s;
    }();
    // Handed to apply on each call. Tests move it by hand to reach the retry and stall limits; it
    // is independent of the clock above.
    double now = 1000;

    // Returns true when the pass changed something and false when it left everything as it was.
    bool apply(bool live = true, bool monitor = false, bool online = false)
    {
        return c->apply(s, live, monitor, online, now);
    }
    std::shared_ptr<FakeInterfaceSink> sink(std::size_t i) { return sinks.at(i); }
    int count(LogLevel level)
    {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& [l, t] : log) n += l == level;
        return n;
    }
    std::vector<std::string> texts()
    {
        std::lock_guard lock(logMutex);
        std::vector<std::string> out;
        for (const auto& [l, t] : log) out.push_back(t);
        return out;
    }
};

TEST(InterfaceOutputController, StatesWithoutAPlayingLine)
{
    struct Case {
        const char* what;
        std::function<void(Rig&)> setUp;
        bool live;
        bool monitor;
        State state;
        const char* text;
        std::string deviceName;
        std::int64_t channels;
    };
    // A single line that does not fit stops the whole output: on a stereo device en would fit on
    // 1/2, but the original on 3/4 makes the state missing. The monitor alone is no reason to play
    // either, unless there is an original line.
    const Case cases[] = {
        {"switched off", [](Rig& r) { r.s.enabled = false; }, true, false, State::off, "aus", "Focusrite", 0},
        {"no device chosen", [](Rig& r) { r.s.deviceUID.clear(); }, true, false, State::missing, "kein Gerät gewählt",
         "", 0},
        {"device absent", [](Rig& r) { r.devices->set({}); }, true, false, State::missing, "Gerät fehlt: Focusrite",
         "Focusrite", 0},
        {"device absent, no stored name",
         [](Rig& r) {
             r.devices->set({});
             r.s.deviceName.clear();
         },
         true, false, State::missing, "Gerät fehlt: unbekanntes Gerät", "unbekanntes Gerät", 0},
        {"a line beyond the device", [](Rig& r) { r.devices->set({{"usb-1", "Stereo", 2, false, "usb"}}); }, true,
         false, State::missing, "Kanal 3/4 gibt es an „Stereo“ nicht (2 Ausgänge)", "Stereo", 2},
        {"no service, no monitor", [](Rig&) {}, false, false, State::waiting, "wartet auf Sitzung", "Focusrite", 8},
        {"no service, monitor, no original line", [](Rig& r) { r.s.extras.clear(); }, false, true, State::waiting,
         "wartet auf Sitzung", "Focusrite", 8},
    };
    // A fresh Rig for each case, so that the first pass always starts from an untouched
    // controller.
    for (const auto& c : cases) {
        Rig r;
        c.setUp(r);
        EXPECT_TRUE(r.apply(c.live, c.monitor)) << c.what;
        const auto base = r.c->base();
        EXPECT_EQ(base.state, c.state) << c.what;
        EXPECT_EQ(base.text, c.text) << c.what;
        EXPECT_EQ(base.deviceName, c.deviceName) << c.what;
        EXPECT_EQ(base.deviceChannels, c.channels) << c.what;
        EXPECT_EQ(r.sinks.count(), 0u) << c.what << ": nothing is opened";
        EXPECT_FALSE(r.apply(c.live, c.monitor)) << c.what << ": a second pass changes nothing";
        // A device that was never playing is only shown in the status. The warning is kept for one
        // that disappears during playback, as the unplugging test shows.
        EXPECT_EQ(r.count(LogLevel::warning), 0) << c.what;
    }
}

TEST(InterfaceOutputController, OpensEveryLineOnceAndFollowsGainChannelAndLineChanges)
{
    Rig r;
    EXPECT_TRUE(r.apply());
    EXPECT_EQ(r.c->base(), (InterfaceOutputController::Base{State::running, "läuft", "Focusrite", 8, std::nullopt}));
    ASSERT_EQ(r.sinks.count(), 2u);
    EXPECT_EQ(r.sink(0)->starts,
              (std::vector<std::pair<std::string, InterfaceChannels>>{{"usb-1", InterfaceChannels::stereo}}));
    EXPECT_EQ(r.sink(1)->starts.at(0).second, *InterfaceChannels::fromCode("3/4"));
    // Decibels become an amplitude factor by 10^(dB/20): -6 dB gives about 0.501, and the -20 dB
    // used further down gives 0.1.
    EXPECT_NEAR(r.sink(1)->gain(), std::pow(10.0, -6.0 / 20), 1e-12);
    EXPECT_TRUE(r.c->pumpRunning());
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"Ausgang Interface: Focusrite, en auf Kanal 1/2 (Stereo), +0 dB",
                                                   "Ausgang Interface: Focusrite, original auf Kanal 3/4, -6 dB"}));
    // The main language's sink is the primary one, not that of an extra line.
    EXPECT_EQ(r.c->primarySink(), r.sink(0));

    // The same settings again: nothing restarts.
    EXPECT_FALSE(r.apply());
    EXPECT_EQ(r.sink(0)->starts.size(), 1u);

    // Only the gain: set on the running sink.
    r.s.gainDb = -20;
    r.apply();
    EXPECT_EQ(r.sink(0)->starts.size(), 1u);
    EXPECT_NEAR(r.sink(0)->gain(), 0.1, 1e-12);

    // New channels: stopped and started with them.
    r.s.channels = *InterfaceChannels::fromCode("5");
    r.apply();
    // The same sink has now been started twice and stopped once: a channel change restarts it
    // without making a new one.
    ASSERT_EQ(r.sink(0)->starts.size(), 2u);
    EXPECT_EQ(r.sink(0)->starts[1].second, *InterfaceChannels::fromCode("5"));
    EXPECT_EQ(r.sink(0)->stops, 1);

    // A removed line stops; when it comes back its sink object is used again.
    const auto extras = r.s.extras;
    r.s.extras.clear();
    r.apply();
    EXPECT_FALSE(r.sink(1)->isRunning());
    r.s.extras = extras;
    r.apply();
    EXPECT_EQ(r.sinks.count(), 2u);
    EXPECT_TRUE(r.sink(1)->isRunning());

    // Switched off: every sink and the pump stop.
    r.s.enabled = false;
    // Switching off also sets the reported channel count to 0, although the device is still
    // present.
    EXPECT_TRUE(r.apply());
    EXPECT_FALSE(r.sink(0)->isRunning());
    EXPECT_FALSE(r.sink(1)->isRunning());
    EXPECT_FALSE(r.c->pumpRunning());
    EXPECT_EQ(r.c->base(), (InterfaceOutputController::Base{State::off, "aus", "Focusrite", 0, std::nullopt}));
}

TEST(InterfaceOutputController, AnUnpluggedDeviceIsSaidOnceAndReopenedWhenItReturns)
{
    Rig r;
    r.apply();
    r.devices->set({});
    r.apply();
    // The second pass without the device must stay silent. The one warning also covers both lines,
    // not one each.
    r.apply();
    EXPECT_EQ(r.count(LogLevel::warning), 1);
    EXPECT_EQ(r.texts().back(), "Ausgang Interface: Gerät „Focusrite“ fehlt, läuft weiter, sobald es wieder da ist");
    EXPECT_EQ(r.c->base().text, "Gerät fehlt: Focusrite");
    EXPECT_FALSE(r.c->anyRunning());
    EXPECT_FALSE(r.c->isActive());
    r.devices->set({{"usb-1", "Focusrite", 8, false, "usb"}});
    // The time has not moved since the loss, so a returned device is opened without waiting for
    // the retry delay.
    r.apply();
    EXPECT_EQ(r.c->base().state, State::running);
    EXPECT_EQ(r.count(LogLevel::warning), 1);
    // Two lines opened twice make four messages: a reopened line is announced again.
    EXPECT_EQ(r.count(LogLevel::info), 4);
}

TEST(InterfaceOutputController, AFailingStartIsSaidOnceAndRetriedAfterThreeSeconds)
{
    Rig r;
    r.s.extras.clear();
    r.apply(); // makes the sink
    // Switching off and on again forces a new start, this time with the error set. The fake can
    // only be told to fail once its sink exists, hence the successful start before.
    r.s.enabled = false;
    r.apply();
    r.s.enabled = true;
    r.sink(0)->startError = "Gerät nicht angeschlossen";
    r.apply();
    const auto base = r.c->base();
    EXPECT_EQ(base.state, State::missing);
    EXPECT_EQ(base.text, "Gerät nicht startbar: Gerät nicht angeschlossen");
    EXPECT_EQ(base.error, "Gerät nicht angeschlossen");
    EXPECT_EQ(r.texts().back(), "Ausgang Interface: „Focusrite“ nicht startbar (Gerät nicht angeschlossen)");
    // The failed start was at 1000. At 1002.9 the controller still waits, and at 1003.1 it tries
    // again, which gives the third start including the first successful one.
    r.now += 2.9;
    r.apply();
    EXPECT_EQ(r.sink(0)->starts.size(), 2u) << "no try within 3 s";
    EXPECT_EQ(r.c->base().text, "Gerät nicht startbar: Gerät nicht angeschlossen");
    r.now += 0.2;
    r.apply();
    EXPECT_EQ(r.sink(0)->starts.size(), 3u);
    EXPECT_EQ(r.count(LogLevel::error), 1) << "the same text is said once";
    r.sink(0)->startError.reset();
    // Counted from the last try at 1003.1, not from the first failure: 1006.2 is again just past
    // three seconds.
    r.now += 3.1;
    r.apply();
    EXPECT_EQ(r.c->base().state, State::running);
    EXPECT_EQ(r.sinks.count(), 1u);
}

TEST(InterfaceOutputController, AStalledSinkIsReopenedAtOnce)
{
    Rig r;
    r.s.extras.clear();
    r.apply();
    // The sink last played at 1000.5. At 1002.4 that is 1.9 s ago and still accepted; at 1002.6 it
    // is 2.1 s, and the sink is reopened in the same pass, without the delay that follows a failed
    // start.
    r.sink(0)->renderedAt = r.now + 0.5;
    r.now += 2.4;
    r.apply();
    EXPECT_EQ(r.sink(0)->starts.size(), 1u) << "rendered 1.9 s ago";
    r.now += 0.2;
    r.apply();
    EXPECT_EQ(r.sink(0)->starts.size(), 2u);
    EXPECT_EQ(r.count(LogLevel::warning), 1);
    // The entry before it is the message of the first opening.
    EXPECT_EQ(r.texts().at(1), "Ausgang Interface: „Focusrite“ spielt nicht mehr (en), neu geöffnet");
}

TEST(InterfaceOutputController, WithoutAServiceOnlyTheSermonLinePlaysFromTheMonitor)
{
    Rig r;
    // Without a service but with the monitor, only the original line has a source, so en gets no
    // sink.
    r.apply(false, true);
    ASSERT_EQ(r.sinks.count(), 1u);
    EXPECT_EQ(r.c->base().state, State::running);
    // Online output opens every line without a service.
    r.apply(false, false, true);
    EXPECT_EQ(r.sinks.count(), 2u);
}

TEST(InterfaceOutputController, ThePumpMovesSermonOnlineAndLaneAudioOnlyToPlayingLines)
{
    Rig r;
    r.s.extras.push_back(line("fr", "5"));
    r.apply();
    ASSERT_EQ(r.sinks.count(), 3u);
    // Sinks are numbered in the order they were made: the main language first, then the extras as
    // listed.
    auto en = r.sink(0), original = r.sink(1), fr = r.sink(2);

    AudioChunk input;
    input.samples.assign(3200, 8192);
    input.sampleRate = 16000;
    // 3200 samples at 16 kHz become 9600 at 48 kHz. The first tick only sets the starting time, so
    // the next one, 0.05 s later, delivers 2400 samples from position 0. The value 8192 turns into
    // 0.25 because samples are scaled by 32768.
    r.c->feedOriginal(input); // 0.2 s at 48 kHz
    r.c->tick(10.0);          // primes
    r.c->tick(10.05);
    ASSERT_EQ(original->pushed.size(), 1u);
    EXPECT_EQ(original->pushed[0].samples.size(), 2400u);
    EXPECT_DOUBLE_EQ(original->pushed[0].position, 0);
    EXPECT_FLOAT_EQ(original->pushed[0].samples[0], 0.25f);

    const std::vector<float> remote(9600, 0.1f);
    r.c->feedRemote("fr", remote, 48000);
    r.c->feedRemote("xx", remote, 48000); // no such line: dropped
    r.c->tick(10.06);
    // As with the original, the first tick after new audio only sets the time. The 10 ms after it
    // give 480 samples, with one either way for rounding.
    r.c->tick(10.07);
    ASSERT_EQ(fr->pushed.size(), 1u);
    EXPECT_NEAR(static_cast<double>(fr->pushed[0].samples.size()), 480, 1);

    auto tap = std::make_shared<LaneTap>(48000);
    // A lane keeps its own timeline through the tap, started at 20.0, so its first tick at 20.05
    // already delivers: 0.05 s is 2400 of the 4800 recorded samples.
    tap->start(20.0);
    tap->setEnabled(true, 20.0);
    AudioChunk voice;
    voice.samples.assign(4800, 16384);
    voice.sampleRate = 48000;
    voice.time = 0;
    tap->record(voice);
    r.c->setFeeds({{"en", tap}});
    r.c->tick(20.05);
    ASSERT_EQ(en->pushed.size(), 1u);
    EXPECT_EQ(en->pushed[0].samples.size(), 2400u);
    EXPECT_DOUBLE_EQ(en->pushed[0].position, 0);
    EXPECT_FLOAT_EQ(en->pushed[0].samples[0], 0.5f);

    // A line that stops loses its queued sound; the tap is drained all the same.
    const auto originalBlocks = original->pushed.size();
    // Stopped directly at the sink, without the controller's doing, so tick has to ask the sink
    // itself whether it plays.
    en->stop();
    original->stop();
    r.c->feedOriginal(input);
    r.c->tick(20.1);
    EXPECT_EQ(en->pushed.size(), 1u);
    EXPECT_EQ(original->pushed.size(), originalBlocks);
    // The tick at 20.1 took the remaining 2400 samples out of the tap although nobody played them,
    // so nothing is left for this call. Otherwise old speech would be heard when the line starts
    // again.
    EXPECT_FALSE(tap->drain(20.1)) << "already drained";

    fr->level = {0.5, 0.25};
    en->level = {0.9, 0.9};
    const auto levels = r.c->levels();
    EXPECT_EQ(levels.at("fr"), (LevelStats::Level{0.5, 0.25}));
    EXPECT_EQ(levels.at("en"), (LevelStats::Level{})) << "a line that does not play reads 0";
    // A stopped sink is not even asked for its level, so the 0.9 set above remains untouched.
    EXPECT_EQ(en->levelTakes, 0);
}

TEST(InterfaceOutputController, TheRealPumpTicksOnItsOwnThreadUntilClosed)
{
    Rig r;
    // Replaces the Rig's controller with one that runs its own pump thread. That thread takes its
    // time from the ManualClock, so the test still decides how much audio is due.
    r.c = InterfaceOutputController::create(r.devices, r.sinks.factory(), [](LogLevel, std::string) {}, r.clock, true);
    r.s.extras.clear();
    r.apply();
    auto tap = std::make_shared<LaneTap>(48000);
    tap->start(r.clock->now());
    // The tap is enabled before anything is recorded, since what comes next has to be captured.
    tap->setEnabled(true, r.clock->now());
    AudioChunk voice;
    voice.samples.assign(48000, 1000);
    voice.sampleRate = 48000;
    tap->record(voice);
    r.c->setFeeds({{"en", tap}});
    // One second is recorded but only 0.1 s passes on the clock, so exactly 4800 samples are due,
    // however long the thread really runs.
    r.clock->advance(0.1);
    // Waits about a second at most (500 rounds of 2 ms); if the thread delivers too little, the
    // check below fails instead of the test hanging.
    for (int i = 0; i < 500 && r.sink(0)->pushedSamples() < 4800; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(r.sink(0)->pushedSamples(), 4800u);
    r.s.enabled = false;
    r.apply();
    EXPECT_FALSE(r.c->pumpRunning());
    r.c.reset(); // joins the pump's thread
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
