// The whole road on a real PulseAudio daemon: a translated sentence's voice from the lane,
// through its interface tap and the pump, into the chosen channel of an 8-channel null sink.
#include <gtest/gtest.h>

#include "core/control/InterfaceOutputsController.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/ChannelEnergy.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "fakes/PulseDaemon.hpp"
#include "platform/audio/PulseContext.hpp"
#include "platform/audio/PulseInterfaceSink.hpp"
#include "platform/audio/PulseOutputDevices.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

// Needs a real daemon and is skipped without one. The sentence is committed as text, so only the
// way from translation to the sound card is under test.
TEST(LiveSessionInterfacePulse, ALanesVoiceSoundsOnTheChosenChannelOnly)
{
    if (!test::PulseDaemon::installed()) GTEST_SKIP() << "pulseaudio is not installed";
    test::PulseDaemon daemon;
    ASSERT_TRUE(daemon.started());
    ASSERT_TRUE(daemon.run("pactl load-module module-null-sink sink_name=eight channels=8 >/dev/null"));
    // The device list and the sink both receive this one context through `connect`, so they talk
    // to the same daemon over a shared connection.
    PulseContextPtr context = PulseContext::connect("Kelvane Live Tests");
    auto connect = [context] { return context; };

    test::IdleService s;
    // Set before build(), because the lambda below puts this translator into the configuration.
    s.translator = std::make_shared<FakeTranslator>(s.io.get_executor(), "Test", 0);
    s.build(
        "",
        [&](LiveSessionConfig& c) {
            c.audioSource = s.source;
            c.recognizer = s.recognizer;
            c.translators = {{s.translator}};
            // Only English has a voice, which is the language the line asks for.
            c.synthesizer = std::make_shared<FakeSynthesizer>(s.io.get_executor(), 0, std::set<std::string>{"en"});
            c.monitorResources = false;
            c.outputDevices = std::make_shared<PulseOutputDevices>(connect);
            c.interfaceSink = [connect] { return std::make_shared<PulseInterfaceSink>(nullptr, connect); };
        },
        false);
    s.await([&] { return s.session->start(); });

    std::string document;
    s.await([&]() -> boost::asio::awaitable<void> {
        document = co_await s.session->roles().get<InterfaceOutputsController>()->setInterfaceOutput(
            R"({"enabled":true,"deviceUID":"eight","language":"en","channels":"5"})");
    });
    const JSON doc = JSON::parse(document);
    EXPECT_EQ(doc["status"]["state"], "running") << document;
    EXPECT_EQ(doc["status"]["deviceChannels"], 8);
    ASSERT_TRUE(s.probe().languages().lanes.contains("en"));

    // Opened before the sentence is committed, so the monitor is already listening when the voice
    // starts. Channel numbers in the settings count from 1 and the energies from 0: channel 5 is
    // index 4.
    test::ChannelEnergy monitor("eight.monitor");
    s.commitText("Liebe Gemeinde, guten Morgen.", 0, 1.5);
    ASSERT_TRUE(s.runUntil([&] { return monitor.energy().at(4) > 50; }, 15s))
        << ::testing::PrintToString(monitor.energy());
    s.await([&] { return s.session->stop(); });
    const auto e = monitor.energy();
    // The bound is relative to the chosen channel: with an energy of 50 there, every other channel
    // must stay below 0.00005. This allows for rounding noise but not for a voice leaking across.
    for (std::size_t k = 0; k < e.size(); ++k) {
        if (k == 4) continue;
        EXPECT_LT(e[k], 1e-6 * e[4]) << "channel " << k + 1 << ": " << ::testing::PrintToString(e);
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
