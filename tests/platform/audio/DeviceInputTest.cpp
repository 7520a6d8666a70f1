#include "platform/audio/DeviceInput.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "fakes/ChunkCollector.hpp"
#include "fakes/FakeAudioCaptureSystem.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::ChunkCollector;
using test::FakeAudioCaptureSystem;
using test::LogRecorder;

const std::string notFound =
    "Audio-Eingang nicht verfügbar (Gerät nicht gefunden): warte auf das Gerät, Stille läuft weiter.";
const std::string changed = "Audio-Gerät geändert oder abgezogen: warte auf das Gerät, Stille läuft weiter.";

FakeAudioCaptureSystem::Device device(std::string uid, std::string name, int channels, double rate = 48000)
{
    return {AudioDeviceInfo{std::move(uid), std::move(name), channels}, rate};
}

// `seconds` of interleaved audio: a tone on `toneChannel`, zeros elsewhere.
std::vector<float> tone(double rate, int channels, int toneChannel, double seconds)
{
    auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<float> out(frames * static_cast<std::size_t>(channels), 0.0f);
    for (std::size_t i = 0; i < frames; ++i)
        out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(toneChannel)] =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
    return out;
}

struct Rig {
    std::shared_ptr<FakeAudioCaptureSystem> system = std::make_shared<FakeAudioCaptureSystem>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(100.0);
    LogRecorder log;

    DeviceInputPtr make(std::optional<std::string> uid, int channel)
    {
        return DeviceInput::create(std::move(uid), channel, log.callable(), {system, clock, true});
    }

    // Ticks and waits until they went through the queue (each silent tick yields a chunk).
    void ticks(DeviceInput& input, ChunkCollector& collector, int n)
    {
        auto before = collector.count();
        for (int i = 0; i < n; ++i) input.tick();
        ASSERT_TRUE(collector.waitFor(before + static_cast<std::size_t>(n)));
    }
};

void expectContinuous(const std::vector<AudioChunk>& chunks)
{
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        ASSERT_EQ(chunks[k].samples.size(), 1600u) << k;
        EXPECT_EQ(chunks[k].sampleRate, 16000.0);
        EXPECT_DOUBLE_EQ(chunks[k].time, static_cast<double>(k) * 1600 / 16000) << k;
    }
}

TEST(DeviceInputTest, DisplayNames)
{
    struct Case {
        std::optional<std::string> uid;
        int channel;
        bool withDefault;
        std::string name;
    } cases[] = {
        {std::nullopt, 0, true, "Pult · Kanal 1"},       {"usb", 1, true, "USB-Interface · Kanal 2"},
        {"weg", 2, true, "Unbekanntes Gerät · Kanal 3"}, {std::nullopt, 0, false, "Standard-Eingang · Kanal 1"},
        {std::nullopt, -4, true, "Pult · Kanal 1"},
    };
    for (const auto& c : cases) {
        FakeAudioCaptureSystem system;
        system.setDevices({device("pult", "Pult", 2), device("usb", "USB-Interface", 4)},
                          c.withDefault ? std::optional<std::string>("pult") : std::nullopt);
        EXPECT_EQ(DeviceInput::displayName(system, c.uid, c.channel), c.name);
    }
}

TEST(DeviceInputTest, MissingDeviceGivesSilenceAndIsTakenUpAtTheNextRetry)
{
    Rig rig;
    auto input = rig.make(std::nullopt, 1);
    EXPECT_EQ(input->name(), "Standard-Eingang · Kanal 2");
    ChunkCollector collector(input->start());
    rig.ticks(*input, collector, 5);
    EXPECT_EQ(rig.log.lines(), std::vector<std::string>{notFound});

    // Plugged in between two retries: taken up at the 20th tick, not before.
    rig.system->setDevices({device("mic", "Mikrofon", 2, 44100)}, "mic");
    rig.ticks(*input, collector, 14);
    EXPECT_FALSE(rig.system->isOpen());
    rig.ticks(*input, collector, 1);
    ASSERT_TRUE(rig.log.waitFor("wieder da"));
    EXPECT_EQ(rig.log.lines().back(), "Audio-Eingang wieder da: Standard-Eingang · Kanal 2");
    ASSERT_TRUE(rig.system->isOpen());

    // Real audio continues the time line: 1 s at 44.1 kHz gives (about) ten chunks.
    ASSERT_TRUE(rig.system->push(tone(44100, 2, 1, 1.0)));
    ASSERT_TRUE(collector.waitFor(20 + 9));
    auto chunks = collector.chunks();
    expectContinuous(chunks);
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(chunks[k].peak(), 0.0) << k;
    // The tone is on the second channel, which the input was told to take.
    EXPECT_NEAR(chunks[25].peak(), 0.5, 0.05);
    EXPECT_EQ(rig.log.lines().size(), 2u);
}

TEST(DeviceInputTest, AHotPlugEventWhileWaitingRetriesAtTheNextTick)
{
    Rig rig;
    auto input = rig.make("usb", 0);
    ChunkCollector collector(input->start());
    rig.ticks(*input, collector, 3);
    rig.system->setDevices({device("usb", "USB-Interface", 2)}, std::nullopt);
    rig.system->announceChange();
    input->drainQueue();
    rig.ticks(*input, collector, 1);
    ASSERT_TRUE(rig.log.waitFor("Audio-Eingang wieder da: Unbekanntes Gerät · Kanal 1"));
    EXPECT_TRUE(rig.system->isOpen());
}

TEST(DeviceInputTest, EveryChunkHoldsExactly1600SamplesWhateverTheRateAndBlockSize)
{
    struct Case {
        double rate;
        std::size_t block;
    } cases[] = {{48000, 1024}, {44100, 441}, {96000, 37}, {22050, 5000}, {16000, 1600}, {8000, 333}};
    for (const auto& c : cases) {
        Rig rig;
        rig.system->setDevices({device("d", "D", 1, c.rate)}, "d");
        auto input = rig.make(std::nullopt, 0);
        ChunkCollector collector(input->start());
        ASSERT_TRUE(rig.log.waitFor("Audio-Eingang läuft: D · Kanal 1"));
        auto audio = tone(c.rate, 1, 0, 2.0);
        // Half a second at a time: 2 s at 96 kHz is more than the ring holds, and a loaded
        // machine may not drain it while the whole file is pushed at once.
        const auto half = static_cast<std::size_t>(c.rate / 2);
        for (std::size_t at = 0, portion = 1; at < audio.size(); at += c.block) {
            rig.system->push(
                std::vector<float>(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                   audio.begin() + static_cast<std::ptrdiff_t>(std::min(at + c.block, audio.size()))));
            if (at + c.block >= portion * half) {
                // Each half second makes 5 chunks, less what the filter still holds.
                ASSERT_TRUE(collector.waitFor(5 * portion - 1)) << c.rate;
                ++portion;
            }
        }
        ASSERT_TRUE(collector.waitFor(19)) << c.rate;
        input->stop();
        ASSERT_TRUE(collector.waitFinished());
        auto chunks = collector.chunks();
        EXPECT_LE(chunks.size(), 20u) << c.rate;
        expectContinuous(chunks);
    }
}

TEST(DeviceInputTest, UnplugAndWatchdogBothLeadToSilenceAndRetries)
{
    for (bool watchdog : {false, true}) {
        Rig rig;
        rig.system->setDevices({device("d", "Pult", 2, 16000)}, "d");
        auto input = rig.make("d", 0);
        ChunkCollector collector(input->start());
        ASSERT_TRUE(rig.log.waitFor("Audio-Eingang läuft: Pult · Kanal 1"));
        rig.system->push(tone(16000, 2, 0, 0.35));
        ASSERT_TRUE(collector.waitFor(3));

        if (watchdog) {
            // Open but silent for more than a second: a live device never does that.
            rig.clock->advance(1.1);
            input->tick();
            rig.system->setDevices({}, std::nullopt);
        } else {
            rig.system->unplug();
        }
        ASSERT_TRUE(rig.log.waitFor(changed));
        rig.ticks(*input, collector, 19);
        rig.system->setDevices({device("d", "Pult", 2, 16000)}, "d");
        rig.ticks(*input, collector, 1);
        ASSERT_TRUE(rig.log.waitFor("Audio-Eingang wieder da: Pult · Kanal 1")) << watchdog << "\n" << rig.log.joined();
        rig.system->push(tone(16000, 2, 0, 0.2));
        ASSERT_TRUE(collector.waitFor(3 + 20 + 2));

        auto chunks = collector.chunks();
        // The 0.05 s short of a chunk at the loss are given up; the axis runs on.
        expectContinuous(chunks);
        EXPECT_GT(chunks[2].peak(), 0.4);
        for (std::size_t k = 3; k < 23; ++k) EXPECT_EQ(chunks[k].peak(), 0.0) << k;
        EXPECT_GT(chunks[24].peak(), 0.4);
        EXPECT_EQ(rig.log.count(changed), 1u) << watchdog;
        EXPECT_EQ(rig.log.lines().size(), 3u) << watchdog;
    }
}

TEST(DeviceInputTest, WatchdogGivesAnOpenedDeviceLongerForItsFirstBuffer)
{
    Rig rig;
    rig.system->setDevices({device("d", "Pult", 1, 16000)}, "d");
    auto input = rig.make("d", 0);
    ChunkCollector collector(input->start());
    ASSERT_TRUE(rig.log.waitFor("Audio-Eingang läuft"));
    rig.clock->advance(2.5);
    input->tick();
    input->drainQueue();
    EXPECT_EQ(rig.log.count(changed), 0u);
    rig.clock->advance(0.6);
    input->tick();
    EXPECT_TRUE(rig.log.waitFor(changed));
}

TEST(DeviceInputTest, MissingChannelIsWarnedOncePerStreamAndTheFirstIsTaken)
{
    Rig rig;
    rig.system->setDevices({device("d", "Pult", 2, 16000)}, "d");
    auto input = rig.make("d", 5);
    ChunkCollector collector(input->start());
    ASSERT_TRUE(rig.log.waitFor("Audio-Eingang läuft"));
    rig.system->push(tone(16000, 2, 0, 0.1));
    ASSERT_TRUE(collector.waitFor(1));
    EXPECT_GT(collector.chunks()[0].peak(), 0.4);

    rig.system->unplug();
    ASSERT_TRUE(rig.log.waitFor(changed));
    rig.system->setDevices({device("d", "Pult", 2, 16000)}, "d");
    rig.ticks(*input, collector, 20);
    ASSERT_TRUE(rig.log.waitFor("wieder da"));
    EXPECT_EQ(rig.log.count("Kanal 6 gibt es auf diesem Gerät nicht (2 Kanäle), nehme Kanal 1."), 1u);

    // A new stream warns again.
    ChunkCollector second(input->start());
    ASSERT_TRUE(collector.waitFinished());
    ASSERT_TRUE(rig.log.waitForCount("Audio-Eingang läuft: Pult · Kanal 6", 2));
    EXPECT_EQ(rig.log.count("Kanal 6 gibt es"), 2u);
}

TEST(DeviceInputTest, RestartBeginsANewTimeLineAndStopDropsTheRest)
{
    Rig rig;
    rig.system->setDevices({device("d", "Pult", 1, 16000)}, "d");
    auto input = rig.make("d", 0);
    input->stop(); // idle: nothing happens
    ChunkCollector first(input->start());
    ASSERT_TRUE(rig.log.waitFor("Audio-Eingang läuft"));
    rig.system->push(tone(16000, 1, 0, 0.25));
    ASSERT_TRUE(first.waitFor(2));

    ChunkCollector second(input->start());
    ASSERT_TRUE(first.waitFinished());
    EXPECT_EQ(first.count(), 2u);
    ASSERT_TRUE(rig.log.waitForCount("Audio-Eingang läuft", 2));
    rig.system->push(tone(16000, 1, 0, 0.15));
    ASSERT_TRUE(second.waitFor(1));
    input->stop();
    ASSERT_TRUE(second.waitFinished());
    auto chunks = second.chunks();
    ASSERT_EQ(chunks.size(), 1u); // the 0.05 s short of a chunk are not delivered
    EXPECT_EQ(chunks[0].time, 0.0);
    EXPECT_FALSE(rig.system->isOpen());
}

TEST(DeviceInputTest, ConsumerThatStopsReadingClosesTheDevice)
{
    Rig rig;
    rig.system->setDevices({device("d", "Pult", 1, 16000)}, "d");
    auto input = rig.make("d", 0);
    {
        ChunkCollector collector(input->start());
        ASSERT_TRUE(rig.log.waitFor("Audio-Eingang läuft"));
    }
    EXPECT_TRUE(rig.system->waitOpen(false));
}

TEST(DeviceInputTest, DroppingTheInputFinishesItsStream)
{
    Rig rig;
    auto input = rig.make(std::nullopt, 0);
    ChunkCollector collector(input->start());
    ASSERT_TRUE(rig.log.waitFor("nicht verfügbar"));
    input.reset();
    EXPECT_TRUE(collector.waitFinished());
}

TEST(DeviceInputTest, DeviceInfoJSON)
{
    AudioDeviceInfo info{"alsa_input.usb-1", "Pult", 4};
    auto j = json::encode(info);
    EXPECT_EQ(json::dump(j), R"({"channels":4,"name":"Pult","uid":"alsa_input.usb-1"})");
    EXPECT_EQ(json::decode<AudioDeviceInfo>(j), info);
    EXPECT_THROW(json::decode<AudioDeviceInfo>(json::parse(R"({"uid":"a","name":"b"})")), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
