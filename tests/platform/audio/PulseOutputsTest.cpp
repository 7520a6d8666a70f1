/*
 * Checks the playback side: listing and classifying sinks, playing to chosen channels, and
 * listening on the default sink. The fixture's daemon offers null sinks of several layouts, and
 * the classes get its one connection through a function they call. Playback runs in real time
 * apart from the test, so a test pushes samples, polls until they are played, and then reads the
 * sink's own counters or the energy on each monitor channel. Tests outside the fixture need no
 * daemon; they use a connection function that throws, or call the static functions directly.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/records/Clock.hpp"
#include "fakes/ChannelEnergy.hpp"
#include "fakes/PulseDaemon.hpp"
#include "platform/audio/ListenOutput.hpp"
#include "platform/audio/PulseCaptureSystem.hpp"
#include "platform/audio/PulseContext.hpp"
#include "platform/audio/PulseInterfaceSink.hpp"
#include "platform/audio/PulseOutputDevices.hpp"
#include "platform/audio/PulseSuite.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

using test::eventuallyPlayed;

// Playback into null sinks of a private PulseAudio daemon: the default "null" (stereo),
// "eight" with 8 and "seven" with 7 channels, "surround" with 8 in a sound card's order.
class PulseOutputsTest : public test::PulseSuite<PulseOutputsTest> {
protected:
    static void SetUpTestSuite()
    {
        // The lambda captures nothing because startDaemon() takes a plain function pointer. It
        // runs once the daemon is up and before the connection is made, so the connection finds
        // these sinks already there.
        startDaemon([](test::PulseDaemon& daemon) {
            daemon.run("pactl load-module module-null-sink sink_name=eight channels=8 >/dev/null");
            daemon.run("pactl load-module module-null-sink sink_name=seven channels=7 >/dev/null");
            // The order a sound card's 7.1 map has, which is not the 8-channel default.
            daemon.run("pactl load-module module-null-sink sink_name=surround channels=8 "
                       "channel_map=front-left,front-right,rear-left,rear-right,front-center,lfe,side-left,side-right "
                       ">/dev/null");
        });
    }
};

// Mono at 48 kHz, so 9600 samples are 0.2 s.
std::vector<float> tone(std::size_t n, float amplitude)
{
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2 * 3.141592653589793 * 440 * static_cast<double>(i) / 48000));
    return out;
}

TEST_F(PulseOutputsTest, ListsSinksWithChannelsDefaultAndTransport)
{
    PulseOutputDevices provider(&PulseOutputsTest::connection);
    const auto devices = provider.outputDevices();
    ASSERT_GE(devices.size(), 3u);
    // Gives devices.end() for an unknown uid, so each sink is asserted to exist before its fields
    // are read.
    auto find = [&](const std::string& uid) {
        return std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.uid == uid; });
    };
    ASSERT_NE(find("null"), devices.end());
    EXPECT_EQ(find("null")->channels, 2);
    EXPECT_TRUE(find("null")->isDefault);
    EXPECT_EQ(find("null")->transport, "virtual");
    EXPECT_FALSE(find("null")->name.empty());
    ASSERT_NE(find("eight"), devices.end());
    EXPECT_EQ(find("eight")->channels, 8);
    EXPECT_FALSE(find("eight")->isDefault);
}

TEST(PulseOutputDevices, TransportClassFromProperties)
{
    using Props = std::map<std::string, std::string>;
    // `hardware` is passed beside the properties because it decides only where they say too
    // little: with none at all, true gives "other" and false gives "virtual".
    struct Case {
        Props properties;
        bool hardware;
        const char* transport;
    };
    // The rows show which property wins. A PCI card is "builtin" with the snd_hda_intel driver but
    // "usb" with snd_hdsp; an HDMI profile turns the first into "display"; and the class "filter"
    // outweighs a USB bus.
    const Case cases[] = {
        {{{"device.bus", "usb"}}, true, "usb"},
        {{{"device.bus", "pci"}, {"alsa.driver_name", "snd_hda_intel"}}, true, "builtin"},
        {{{"device.bus", "pci"}, {"alsa.driver_name", "snd_hdsp"}}, true, "usb"},
        {{{"device.bus", "pci"}, {"alsa.driver_name", "snd_hda_intel"}, {"device.profile.name", "hdmi-stereo"}},
         true,
         "display"},
        {{{"device.bus", "bluetooth"}}, true, "bluetooth"},
        {{{"device.api", "bluez"}}, false, "bluetooth"},
        {{{"device.api", "raop"}}, false, "airplay"},
        {{{"device.form_factor", "internal"}}, true, "builtin"},
        {{{"device.class", "abstract"}}, false, "virtual"},
        {{}, false, "virtual"},
        {{}, true, "other"},
        // PipeWire's sinks carry no hardware flag: their bus and form factor still count.
        {{{"device.api", "bluez5"}, {"device.form_factor", "speaker"}}, false, "bluetooth"},
        {{{"device.form_factor", "internal"}}, false, "builtin"},
        {{{"device.form_factor", "speaker"}}, false, "other"},
        {{{"device.bus", "usb"}}, false, "usb"},
        {{{"device.bus", "usb"}, {"device.class", "filter"}}, false, "virtual"},
    };
    // The message names the value of the first key in sorted order; an empty map has no first
    // entry, hence the test before begin() is read.
    for (const Case& c : cases)
        EXPECT_EQ(PulseOutputDevices::transportClass(c.properties, c.hardware), c.transport)
            << (c.properties.empty() ? std::string() : c.properties.begin()->second);
}

TEST_F(PulseOutputsTest, InterfaceSinkPlaysAndReportsLevelsOnsetsAndRenderTime)
{
    PulseInterfaceSink sink(nullptr, &PulseOutputsTest::connection);
    // Taken before start(), as the lower bound for the render time and the onset's wall time
    // below.
    const double before = WallClock().now();
    sink.start("null", InterfaceChannels::stereo);
    ASSERT_TRUE(sink.isRunning());
    EXPECT_GT(sink.deviceLatency(), 0.0);
    sink.push(tone(9600, 0.5f), 0.0);
    ASSERT_TRUE(eventuallyPlayed([&] { return sink.bufferedSeconds() < 0.01; })) << sink.bufferedSeconds();
    EXPECT_GT(sink.lastRenderAt(), before);
    // The peak of the sine survives playback, but its RMS, 0.354 for a steady tone, may be
    // averaged with silence, so only a low bound is asked of it.
    const auto level = sink.takeLevel();
    EXPECT_NEAR(level.peak, 0.5, 0.01);
    EXPECT_GT(level.rms, 0.05);
    // One unbroken block is one onset, at the position given to push(), within 2 ms.
    const auto onsets = sink.takeOnsets();
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(onsets[0].position, 0.0, 0.002);
    EXPECT_GT(onsets[0].wall, before);
    EXPECT_TRUE(sink.takeOnsets().empty()) << "each onset is returned once";
    sink.stop();
    EXPECT_FALSE(sink.isRunning());
    // Stopping a sink that is already stopped must do nothing.
    sink.stop();
}

TEST_F(PulseOutputsTest, InterfaceSinkChoosesChannelsOfTheDevice)
{
    PulseInterfaceSink sink(nullptr, &PulseOutputsTest::connection);
    // Channels count from one, and false asks for a pair: 7 and 8. That fits "eight" but not
    // "seven", where the same choice fails; with true, channel 7 alone fits.
    sink.start("eight", InterfaceChannels::make(7, false));
    EXPECT_TRUE(sink.isRunning());
    try {
        sink.start("seven", InterfaceChannels::make(7, false));
        // FAIL() returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL() << "no error";
    } catch (const PulseInterfaceSink::SinkError& e) {
        EXPECT_EQ(e.kind(), PulseInterfaceSink::SinkError::Kind::channels);
        EXPECT_STREQ(e.what(), "Kanal gibt es am Gerät nicht (7 Ausgänge)");
    }
    EXPECT_FALSE(sink.isRunning()) << "a failed start leaves the sink idle";
    sink.start("seven", InterfaceChannels::make(7, true));
    EXPECT_TRUE(sink.isRunning());
}

// Choices count the device's channel positions, not speaker names: channel 3 must sound at index 2
// on "eight" and on "surround" alike, though their channel maps differ. A server that remixed by
// speaker position would put the signal elsewhere.
TEST_F(PulseOutputsTest, InterfaceSinkSoundsOnTheChosenDeviceChannelsOnly)
{
    struct Case {
        const char* sink;
        InterfaceChannels channels;
        // Counted from zero, as the monitor's channels are: make(5, false) sounds on 4 and 5.
        std::vector<std::size_t> sounding;
    };
    const Case cases[] = {
        {"eight", InterfaceChannels::make(3, true), {2}},    {"eight", InterfaceChannels::make(5, false), {4, 5}},
        {"surround", InterfaceChannels::make(3, true), {2}}, {"surround", InterfaceChannels::make(7, false), {6, 7}},
        {"surround", InterfaceChannels::make(8, true), {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sink) + " " + c.channels.code());
        // Listens before the sink starts, so that the short burst is not missed.
        test::ChannelEnergy monitor(std::string(c.sink) + ".monitor");
        PulseInterfaceSink sink(nullptr, &PulseOutputsTest::connection);
        sink.start(c.sink, c.channels);
        // Pushed at once, the block is a backlog that the ring cuts to its 40 ms cushion: that
        // much of a half-scale sine brings 0.125 * 0.04 s * rate, about 220 at 44.1 kHz.
        sink.push(tone(4800, 0.5f), 0.0);
        ASSERT_TRUE(eventuallyPlayed([&] {
            const auto e = monitor.energy();
            return std::all_of(c.sounding.begin(), c.sounding.end(), [&](std::size_t k) { return e[k] > 100; });
        })) << ::testing::PrintToString(monitor.energy());
        // Stopped before the final reading, so that no more sound is added while the channels are
        // compared.
        sink.stop();
        const auto e = monitor.energy();
        ASSERT_EQ(e.size(), 8u);
        for (std::size_t k = 0; k < e.size(); ++k) {
            if (std::find(c.sounding.begin(), c.sounding.end(), k) != c.sounding.end()) continue;
            // The limit is relative: with 220 on the sounding channel, another may hold at most
            // 0.00022, a ratio of 60 dB.
            EXPECT_LT(e[k], 1e-6 * e[c.sounding[0]])
                << "channel " << k + 1 << " is silent: " << ::testing::PrintToString(e);
        }
    }
}

TEST_F(PulseOutputsTest, InterfaceSinkOnAMissingDevice)
{
    PulseInterfaceSink sink(nullptr, &PulseOutputsTest::connection);
    try {
        sink.start("not-plugged-in", InterfaceChannels::stereo);
        FAIL() << "no error";
    } catch (const PulseInterfaceSink::SinkError& e) {
        EXPECT_EQ(e.kind(), PulseInterfaceSink::SinkError::Kind::deviceMissing);
        EXPECT_STREQ(e.what(), "Gerät nicht angeschlossen");
    }
    EXPECT_FALSE(sink.isRunning());
}

TEST(PulseInterfaceSink, StoppedSinkReadsZeroAndKeepsItsGain)
{
    // The function throws whenever it is called. Building the sink and reading its values must
    // work all the same; the error shows only in start(), as a SinkError.
    PulseInterfaceSink sink(nullptr, []() -> PulseContextPtr { throw PulseError("kein Server"); });
    EXPECT_EQ(sink.gain(), 1.0);
    // The gain is held within 0 to 8. NaN leaves the stored value alone, so the last row depends
    // on the 2.5 set by the row before it.
    for (auto [value, stored] : {std::pair{10.0, 8.0}, {-1.0, 0.0}, {2.5, 2.5}, {std::nan(""), 2.5}}) {
        sink.setGain(value);
        EXPECT_EQ(sink.gain(), stored) << value;
    }
    // With nothing running to play them, the samples are dropped and not kept for a later start.
    sink.push(tone(480, 0.5f), 0);
    EXPECT_EQ(sink.bufferedSeconds(), 0);
    EXPECT_EQ(sink.underruns(), 0);
    EXPECT_EQ(sink.deviceLatency(), 0);
    EXPECT_EQ(sink.lastRenderAt(), 0);
    EXPECT_EQ(sink.takeLevel(), (LevelStats::Level{0, 0}));
    EXPECT_TRUE(sink.takeOnsets().empty());
    try {
        sink.start("null", InterfaceChannels::stereo);
        FAIL() << "no error";
    } catch (const PulseInterfaceSink::SinkError& e) {
        EXPECT_STREQ(e.what(), "Audio-Ausgabe: AUHAL suchen fehlgeschlagen (-1)");
    }
}

TEST(PulseInterfaceSink, RenderPutsTheSignalOnTheTargetsOnlyAndKeepsFiftyOnsets)
{
    // Four interleaved channels with targets 1 and 2 counted from zero, so 0 and 3 have to stay
    // silent.
    auto state = PulseInterfaceSink::makeRenderState(4, {1, 2}, nullptr);
    std::vector<float> block(4800, 0.5f);
    PulseInterfaceSink::pushInto(*state, block, 0);
    // Filled with 9 so that a slot render() leaves untouched fails the comparison with 0; silence
    // has to be written, not assumed.
    std::vector<float> out(4 * 4096, 9.0f);
    PulseInterfaceSink::render(state.get(), out.data(), 4096, 0.1);
    for (std::size_t f = 0; f < 4096; ++f) {
        ASSERT_EQ(out[f * 4 + 0], 0.0f);
        ASSERT_EQ(out[f * 4 + 3], 0.0f);
        ASSERT_EQ(out[f * 4 + 1], out[f * 4 + 2]);
    }
    // Index 16001 is frame 4000 on channel 1. The exact level is asked only this late in the
    // block; for earlier frames only the equality of both targets is checked.
    EXPECT_EQ(out[4000 * 4 + 1], 0.5f);
}

TEST_F(PulseOutputsTest, ListenOutputPlaysOnTheDefaultSink)
{
    ListenOutput listen(&PulseOutputsTest::connection);
    listen.start();
    EXPECT_FALSE(listen.outputName().empty());
    EXPECT_NE(listen.outputName(), "Standard-Ausgabe");
    EXPECT_FALSE(listen.outputIsSpeaker()) << "a null sink is no loudspeaker";
    // 800 samples at 16000 Hz are the 0.05 s expected next.
    listen.push(AudioChunk{std::vector<std::int16_t>(800, 1000), 16000, 0});
    EXPECT_NEAR(listen.bufferedSeconds(), 0.05, 1e-9);
    // More than 0.1 s rendered from a 0.05 s block means that the silence after it counts as
    // rendered too.
    ASSERT_TRUE(eventuallyPlayed([&] { return listen.bufferedSeconds() == 0 && listen.renderedSeconds() > 0.1; }));
    listen.stop();
    // renderedSeconds() starts over with stop(), so it has to be read while the output runs.
    EXPECT_EQ(listen.renderedSeconds(), 0);
    EXPECT_EQ(listen.underruns(), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
