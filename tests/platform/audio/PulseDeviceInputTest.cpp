/*
 * Plays a signal into a null sink of a private daemon and checks what DeviceInput captures from
 * that sink's monitor. TonePlayer renders from a PulseAudio callback while ChunkCollector gathers
 * the chunks that start() delivers, so the tests wait for log lines and chunk counts before they
 * take the next step. One daemon, held in a static pointer, serves the whole suite. Whatever the
 * device does, the chunks must form one timeline without gaps.
 */
#include <atomic>
#include <cctype>
#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>

#include "fakes/ChunkCollector.hpp"
#include "fakes/PulseDaemon.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/audio/PulseCaptureSystem.hpp"
#include "platform/audio/PulseContext.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::ChunkCollector;
using test::LogRecorder;

// Chunk k has to start at k * 0.1 s, because 1600 samples at 16000 Hz last 0.1 s; a lost or
// doubled chunk would shift the times after it. ASSERT_* returns from this helper only, so the
// caller goes on after a failure.
void expectContinuous(const std::vector<AudioChunk>& chunks)
{
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        ASSERT_EQ(chunks[k].samples.size(), 1600u) << k;
        ASSERT_EQ(chunks[k].sampleRate, 16000.0);
        ASSERT_DOUBLE_EQ(chunks[k].time, static_cast<double>(k) * 0.1) << k;
    }
}

// Zero counts as not negative: -5, 0, 5 is one crossing, while -5, 0, -5 is two.
int zeroCrossings(const AudioChunk& chunk)
{
    int n = 0;
    for (std::size_t i = 1; i < chunk.samples.size(); ++i)
        if ((chunk.samples[i - 1] < 0) != (chunk.samples[i] < 0)) ++n;
    return n;
}

// Plays into the null sink without a pause, so the sink renders (and its monitor delivers)
// all the time, as a live device would: silence until tone() is called, then `seconds` of
// a 1 kHz sine at half scale, then silence again.
class TonePlayer {
public:
    TonePlayer(PulseContextPtr context, const std::string& sink) : context_(std::move(context))
    {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
        // The stream belongs to a context whose callbacks run on another thread, so it is set up
        // and torn down under the context's lock. The write callback is set before connecting, so
        // that the first request for data already finds it.
        PulseContext::Lock lock(*context_);
        stream_ = pa_stream_new(context_->context(), "Testton", &spec, nullptr);
        pa_stream_set_write_callback(stream_, &TonePlayer::onWrite, this);
        // A field set to -1 leaves the choice to the server. Only tlength is fixed: 40 ms of two
        // float channels at 48 kHz is 15360 bytes, which keeps the delay between tone() and the
        // sink short.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(40'000, &spec));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        pa_stream_connect_playback(stream_, sink.c_str(), &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    }
    ~TonePlayer()
    {
        PulseContext::Lock lock(*context_);
        // The callback holds a raw `this`, so it is removed first, under the lock; otherwise it
        // could run on a destroyed object. The lock is released at the end of this body, before
        // the member context_ goes.
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    // Called from the test's thread while onWrite counts down, hence the atomic. A new call
    // replaces what is left of an earlier tone; 1.0 gives 48000 frames.
    void tone(double seconds) { toneFrames_ = static_cast<long>(seconds * 48000); }

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* user)
    {
        auto* self = static_cast<TonePlayer*>(user);
        std::vector<float> buffer(bytes / sizeof(float));
        // One step is one stereo frame, with the same value on both channels. phase_ moves on only
        // while the tone sounds, and only this callback touches it, so it needs no atomic.
        for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
            float v = 0;
            if (self->toneFrames_.load() > 0) {
                v = 0.5f * static_cast<float>(
                               std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(self->phase_++) / 48000));
                --self->toneFrames_;
            }
            buffer[i] = buffer[i + 1] = v;
        }
        // Without a free callback PulseAudio copies the data, so the local buffer may end with
        // this call.
        pa_stream_write(stream, buffer.data(), buffer.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    }

    PulseContextPtr context_;
    pa_stream* stream_ = nullptr;
    std::atomic<long> toneFrames_{0};
    long phase_ = 0;
};

// Real capture through a private PulseAudio daemon with a null sink: what is played into
// the sink comes back through its monitor source.
class PulseDeviceInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // daemon_ stays null here, which SetUp() turns into a skip instead of a failure.
        if (!test::PulseDaemon::installed()) return;
        daemon_ = new test::PulseDaemon();
    }
    static void TearDownTestSuite()
    {
        delete daemon_;
        daemon_ = nullptr;
    }
    void SetUp() override
    {
        if (!daemon_) GTEST_SKIP() << "pulseaudio is not installed; the real device path is not exercised";
        ASSERT_TRUE(daemon_->started()) << "the private pulseaudio daemon did not start";
    }

    static test::PulseDaemon* daemon_;
};

test::PulseDaemon* PulseDeviceInputTest::daemon_ = nullptr;

TEST_F(PulseDeviceInputTest, ListsSourcesByPersistentNameWithTheMonitorAsDefault)
{
    auto devices = DeviceInput::availableDevices();
    auto monitor = std::find_if(devices.begin(), devices.end(), [](auto& d) { return d.uid == "null.monitor"; });
    ASSERT_NE(monitor, devices.end());
    EXPECT_EQ(monitor->channels, 2);
    EXPECT_FALSE(monitor->name.empty());
    EXPECT_EQ(DeviceInput::defaultInputUID(), "null.monitor");

    auto context = PulseCaptureSystem::shared()->context();
    auto sink = context->sinkByName("null");
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->channelNames, (std::vector<std::string>{"front-left", "front-right"}));
    EXPECT_EQ(context->serverInfo().defaultSinkName, "null");
}

TEST_F(PulseDeviceInputTest, CapturesWhatIsPlayedIntoTheSinkAsExactChunks)
{
    TonePlayer player(PulseCaptureSystem::shared()->context(), "null");
    LogRecorder log;
    // The channel is counted from zero here and from one in the name: 1 shows as "Kanal 2". The
    // name is compared by its last 10 bytes, since "·" takes two in UTF-8.
    auto input = DeviceInput::create("null.monitor", 1, log.callable());
    EXPECT_EQ(input->name().substr(input->name().size() - 10), "· Kanal 2");
    ChunkCollector collector(input->start());
    ASSERT_TRUE(log.waitFor("Audio-Eingang läuft: "));
    // Five chunks of silence come first, so the tone starts inside a running capture. The 20
    // awaited after it last 2 s, enough for the 1 s tone and its delay.
    ASSERT_TRUE(collector.waitFor(5));
    player.tone(1.0);
    ASSERT_TRUE(collector.waitFor(5 + 20));
    input->stop();
    ASSERT_TRUE(collector.waitFinished());

    auto chunks = collector.chunks();
    expectContinuous(chunks);
    int loud = 0;
    for (const auto& chunk : chunks) {
        if (chunk.peak() < 0.4) continue;
        ++loud;
        EXPECT_LT(chunk.peak(), 0.6);
        // Chunks entirely inside the tone cross zero twice per period: 200 times in 0.1 s.
        if (loud > 1 && loud < 9) {
            EXPECT_NEAR(zeroCrossings(chunk), 200, 4);
        }
    }
    // The tone is not aligned to the chunks: 1 s touches 10 or 11 of them, and a barely touched
    // one at an end may stay below the 0.4 limit.
    EXPECT_GE(loud, 9);
    EXPECT_LE(loud, 11);
    // The single line is the start message, so no loss or return of the device was logged.
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
}

TEST_F(PulseDeviceInputTest, MissingDeviceIsSilenceUntilItAppearsAndAgainWhenItGoes)
{
    LogRecorder log;
    DeviceInputOptions options;
    // The test drives the clock itself: five calls of tick() have to bring five chunks of silence
    // with no device there.
    options.manualTicks = true;
    auto input = DeviceInput::create("kelvane_probe.monitor", 0, log.callable(), options);
    EXPECT_EQ(input->name(), "Unbekanntes Gerät · Kanal 1");

    std::atomic<int> added{0};
    auto context = PulseCaptureSystem::shared()->context();
    auto listener =
        context->addListener([&](PulseContext::Facility facility, PulseContext::Change change, std::uint32_t) {
            if (facility == PulseContext::Facility::source && change == PulseContext::Change::added) ++added;
        });

    ChunkCollector collector(input->start());
    ASSERT_TRUE(log.waitFor("nicht verfügbar"));
    EXPECT_EQ(log.lines()[0],
              "Audio-Eingang nicht verfügbar (Gerät nicht gefunden): warte auf das Gerät, Stille läuft weiter.");
    for (int i = 0; i < 5; ++i) input->tick();
    ASSERT_TRUE(collector.waitFor(5));

    // pactl prints the index of the new module and a line end. The white space is stripped because
    // the index is put into the unload command later.
    auto module = daemon_->output("pactl load-module module-null-sink sink_name=kelvane_probe");
    while (!module.empty() && std::isspace(static_cast<unsigned char>(module.back()))) module.pop_back();
    ASSERT_FALSE(module.empty());
    // A sink renders, and its monitor delivers, only while something plays into it.
    auto player = std::make_unique<TonePlayer>(context, "kelvane_probe");
    for (int i = 0; i < 15; ++i) input->tick();
    ASSERT_TRUE(log.waitFor("Audio-Eingang wieder da: Unbekanntes Gerät · Kanal 1"));
    EXPECT_GE(added.load(), 1);
    // The listener captures the local `added` by reference, so it has to go before this function
    // ends.
    context->removeListener(listener);

    // The player's silence arrives in real time; 0.5 s of it.
    ASSERT_TRUE(collector.waitFor(20 + 5));
    ASSERT_TRUE(daemon_->run("pactl unload-module " + module));
    player.reset();
    ASSERT_TRUE(log.waitFor("Audio-Gerät geändert oder abgezogen: warte auf das Gerät, Stille läuft weiter."));
    // Counted after the loss was logged, so the three further chunks must come from the ticks and
    // not from the device.
    auto before = collector.count();
    for (int i = 0; i < 3; ++i) input->tick();
    ASSERT_TRUE(collector.waitFor(before + 3));
    input->stop();
    ASSERT_TRUE(collector.waitFinished());
    // Covers all three phases, missing, present and gone again: neither change may break the 0.1 s
    // grid.
    expectContinuous(collector.chunks());
    // One line for each change of state: not found, back, gone. Repeated ticks without a device
    // must not log again.
    EXPECT_EQ(log.lines().size(), 3u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
