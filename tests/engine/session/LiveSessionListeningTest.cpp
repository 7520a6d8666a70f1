/*
 * Drives a live session through its controller roles and its probe, to check listening on the
 * computer, admin audio, output metering, the input monitor with test recordings, the resource
 * light and the voice catalogues. Calls go in as coroutines that the fixture awaits on the
 * session; results come back through the probe, the recorded events, the log and the fakes. The
 * session reads a fake clock, so timeouts are reached by advancing it between two calls, and the
 * order of those steps is part of what is checked. Most tests push audio by hand; one replays a
 * WAV file instead.
 */
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/LaneTap.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/audio/SessionAudio.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeListenSink.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SessionRig;

// The session with pushed audio, the tone synthesizer and a fake listening output.
struct Periphery : test::IdleService {
    // Created before the session, so a test can set failStart ahead of make() and still inspect
    // the same object afterwards.
    std::shared_ptr<test::FakeListenSink> sink = std::make_shared<test::FakeListenSink>();
    // Read while make() builds the configuration, so a test has to change it before that call.
    bool withListenOutput = true;

    // Builds the session and waits until it is prepared, but starts no service; tests that need
    // one call goLive() afterwards. The adjust callback runs last, so it can override the values
    // set here.
    void make(const std::string& settings = "", const std::function<void(LiveSessionConfig&)>& adjust = {})
    {
        setUp(settings, 0, [&](LiveSessionConfig& c) {
            c.synthesizer = std::make_shared<FakeSynthesizer>(io.get_executor());
            // The tests call resourceTick() themselves, which keeps the number of readings, and so
            // each change of level, in their hands.
            c.monitorResources = false;
            if (withListenOutput)
                c.listenOutput = [s = sink] { return s; };
            else
                c.listenOutput = nullptr;
            // An empty std::function converts to false; calling it without this check would throw.
            if (adjust) adjust(c);
        });
        await([&] { return session->prepare(); });
    }
    // An empty optional leaves that setting as it is, so listen(std::nullopt, 0.6) changes the
    // volume without touching the switch, and listen(std::nullopt) only asks for the status.
    ListenStatus listen(std::optional<bool> on, std::optional<double> volume = std::nullopt,
                        std::optional<std::string> source = std::nullopt)
    {
        ListenStatus out;
        await([&]() -> asio::awaitable<void> { out = co_await probe().setListening(on, volume, source); });
        return out;
    }
    // Takes the way of the HTTP body: the controller role gets raw JSON and gives its answer as
    // text, so parsing and tolerance for bad input are covered too.
    std::string listenJSON(const std::string& body)
    {
        std::string out;
        await([&]() -> asio::awaitable<void> {
            out = co_await session->roles().get<AudioController>()->listenJSON(body);
        });
        return out;
    }
};

// Listening on the computer.

TEST(LiveSessionListening, VolumeSourceAndSwitching)
{
    Periphery p;
    p.make();
    // The volume is limited to 0 to 1, so 1.7 becomes 1.0 and, on the next line, -0.2 becomes 0.0.
    EXPECT_EQ(p.listen(std::nullopt, 1.7).volume, 1.0);
    EXPECT_EQ(p.listen(std::nullopt, -0.2).volume, 0.0);
    // NaN compares false with both limits, so a plain clamp would let it through. It has to be
    // ignored, and the 0.0 of the call before stays.
    EXPECT_EQ(p.listen(std::nullopt, std::nan("")).volume, 0.0) << "NaN keeps the volume";
    // An unknown source is ignored without an error, while "fr" is accepted even though listening
    // is still off.
    EXPECT_EQ(p.listen(std::nullopt, std::nullopt, "xx").source, "input");
    EXPECT_EQ(p.listen(std::nullopt, std::nullopt, "fr").source, "fr");
    // The volume is set while no output runs; the sink has to receive this 0.6 when it starts
    // further down.
    EXPECT_EQ(p.listen(std::nullopt, 0.6, "input").source, "input");

    // On with the input, outside a service: the monitor opens the input for listening.
    auto on = p.listen(true);
    EXPECT_TRUE(on.on);
    EXPECT_EQ(on.output, "Kopfhörer");
    EXPECT_EQ(p.sink->volume(), 0.6);
    EXPECT_EQ(p.source->starts, 1);
    EXPECT_TRUE(p.probe().inputMonitor().running());
    EXPECT_TRUE(p.logged("Reinhören an: Testquelle → Kopfhörer"));
    // 160 samples at 16000 Hz are 10 ms of sound, which must travel from the input through the
    // monitor to the sink.
    p.source->push(AudioChunk{std::vector<std::int16_t>(160, 8000), 16000, 0});
    ASSERT_TRUE(p.runUntil([&] { return !p.sink->pushed.empty(); }));
    EXPECT_FALSE(p.listen(true).error);
    EXPECT_EQ(p.sink->starts, 1) << "on while on changes nothing";

    auto off = p.listen(false);
    EXPECT_FALSE(off.on);
    EXPECT_EQ(off.output, "");
    // Nothing else holds the monitor here, so the end of listening also closes the input, and the
    // source counts one stop for its one start.
    EXPECT_FALSE(p.probe().inputMonitor().running());
    EXPECT_EQ(p.source->stops, 1);
    EXPECT_TRUE(p.logged("Reinhören aus"));

    // The string "ja" is no boolean, so the switch stays off, yet the valid volume in the same
    // body is taken over. One bad field does not spoil the others.
    const JSON status = json::parse(p.listenJSON(R"({"volume": 0.25, "on": "ja"})"));
    EXPECT_EQ(status, JSON::parse(R"({"on": false, "volume": 0.25, "output": "", "feedbackRisk": false,
                                      "source": "input"})"));
    // A body that is not JSON changes nothing and is answered with the current status, so the 0.25
    // from before is still there.
    EXPECT_EQ(json::parse(p.listenJSON("kein JSON"))["volume"], 0.25);
}

TEST(LiveSessionListening, OutputsThatFailOrAreMissing)
{
    Periphery broken;
    // Has to be set before listening is switched on, since the sink is started by that call.
    broken.sink->failStart = true;
    broken.make();
    auto failed = broken.listen(true);
    EXPECT_FALSE(failed.on);
    EXPECT_EQ(failed.error, "Ausgabe nicht startbar: Gerät belegt");
    EXPECT_TRUE(broken.logged("Reinhören: Ausgabe nicht startbar: Gerät belegt"));
    EXPECT_EQ(broken.probe().listening().sink, nullptr) << "a sink that did not start is not kept";

    Periphery none;
    none.withListenOutput = false;
    none.make();
    // Without an output the whole request is dropped, not just the switch: neither the 0.3 nor
    // "fr" is kept, and the status shows the earlier 0.8 and "input".
    auto status = none.listen(true, 0.3, "fr");
    EXPECT_FALSE(status.on);
    EXPECT_EQ(status.volume, 0.8);
    EXPECT_EQ(status.source, "input");
    EXPECT_EQ(status.error, "Reinhören ist hier nicht verfügbar");
    // The error belongs to the refused attempt. A mere status query afterwards carries none.
    EXPECT_EQ(none.listen(std::nullopt).error, std::nullopt);
}

TEST(LiveSessionListening, ListeningToALanguageStartsItsLaneAndFeedsTheSink)
{
    Periphery p;
    p.make();
    p.goLive();
    // This switches listening on with the sermon's own language, which needs no synthesized lane.
    p.listen(true, std::nullopt, "de");
    EXPECT_FALSE(p.hasLane("de")) << "never a lane for the sermon's own language";
    // The switch is left out, so listening stays on from the call before and only its source
    // changes. That change alone must start the lane.
    auto status = p.listen(std::nullopt, std::nullopt, "fr");
    EXPECT_TRUE(status.on);
    ASSERT_TRUE(p.hasLane("fr"));
    EXPECT_EQ(p.probe().adminListenerCount("fr"), 1) << "the computer counts as an admin listener";
    EXPECT_TRUE(p.probe().metering().task) << "listening to a language wants the lane meter";
    EXPECT_TRUE(p.probe().languages().lanes.at("fr").tap->isEnabled());

    // Spoken audio reaches the sink through the meter step, without level events.
    const auto before = p.sink->pushed.size();
    ASSERT_TRUE(p.runUntil(
        [&] {
            // Each pass moves the clock by 20 ms so that the meter step has audio to hand on. The
            // wait ends once three more chunks than before have arrived.
            p.clock->advance(0.02);
            return p.sink->pushed.size() > before + 2;
        },
        3s));
    // No page has asked for metering in this test. The meter runs for listening alone and
    // therefore stays silent towards the clients.
    EXPECT_TRUE(p.all<PipelineEvent::LaneLevels>().empty());

    // Leaving the language releases its lane when nobody else hears it.
    p.listen(false);
    EXPECT_FALSE(p.hasLane("fr"));
    EXPECT_TRUE(p.logged("Audio fr: Reinhören beendet, kein Hörer, Stimme gestoppt"));
    // Listening was the only reason for the meter task, so the task ends together with it.
    EXPECT_FALSE(p.probe().metering().task);
}

// Admin listening.

TEST(LiveSessionListening, AdminPagesHoldAndReleaseALane)
{
    Periphery p;
    p.make();
    p.goLive();
    // There is no separate sign-on: the first heartbeat of a page registers it and starts the
    // lane.
    auto heartbeat = [&](const std::string& client) {
        p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioHeartbeat("fr", client); });
    };
    auto signOff = [&](const std::string& client) {
        p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioSignOff("fr", client); });
    };
    heartbeat("a");
    ASSERT_TRUE(p.hasLane("fr"));
    p.clock->advance(2);
    // A repeated heartbeat refreshes the page and does not count it twice: after "a", "a" and "b"
    // the count is 2.
    heartbeat("a");
    heartbeat("b");
    EXPECT_EQ(p.probe().adminListenerCount("fr"), 2);
    signOff("b");
    EXPECT_EQ(p.probe().adminListenerCount("fr"), 1);
    EXPECT_TRUE(p.hasLane("fr"));

    // The last page goes; a visitor heard 30 s ago still holds the lane.
    p.await([&] { return p.session->roles().get<AudienceController>()->audioHeartbeat("fr", "besucher"); });
    p.clock->advance(30);
    signOff("a");
    EXPECT_TRUE(p.hasLane("fr"));
    // Now the visitor's last heartbeat is 30 + 20 = 50 s old and no longer counts as an audience,
    // whereas at 30 s it still did. The release is asked for by hand on the next line.
    p.clock->advance(20);
    p.await([&] { return p.probe().releaseLaneIfUnheard("fr"); });
    EXPECT_EQ(p.probe().adminListenerCount("fr"), 0);
    EXPECT_FALSE(p.probe().laneHasAudience("fr"));
    EXPECT_FALSE(p.hasLane("fr"));

    // A page's heartbeat right after its sign-off is ignored; later it restarts the lane.
    signOff("a");
    p.clock->advance(1);
    heartbeat("a");
    EXPECT_FALSE(p.hasLane("fr"));
    // 1 + 3 = 4 s after the sign-off the pause is over, and the same heartbeat counts as a new
    // listener.
    p.clock->advance(3);
    heartbeat("a");
    EXPECT_TRUE(p.hasLane("fr"));
}

TEST(LiveSessionListening, RedResourcesAndTheSermonLanguageIgnoreHeartbeats)
{
    Periphery p;
    // 50 of 1000 MB free means 95 % used, which lies above the 90 % where red begins.
    p.make("",
           [](LiveSessionConfig& c) { c.readSystem = [] { return SystemStats::Reading{0, 0, 100.0, 50.0, 1000.0}; }; });
    p.goLive();
    // Sent before the first resource tick, so the refusal comes from the language and not from the
    // red level.
    p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioHeartbeat("de", "a"); });
    EXPECT_FALSE(p.hasLane("de"));
    p.await([&] { return p.probe().resourceTick(); });
    ASSERT_EQ(p.probe().resources().level, ResourceLevel::red);
    p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioHeartbeat("fr", "a"); });
    EXPECT_FALSE(p.hasLane("fr"));
    // Under red the heartbeat is not even counted; otherwise the page would appear as a listener
    // of a lane that does not exist.
    EXPECT_EQ(p.probe().adminListenerCount("fr"), 0);
}

TEST(LiveSessionListening, MeteringClientsAndTheLevelEvents)
{
    Periphery p;
    p.make();
    auto metering = [&](bool on) {
        p.await([&] { return p.session->roles().get<AudienceController>()->setOutputMetering(on); });
    };
    // Clients are counted, not remembered as one flag: two on and one off leave 2 - 1 = 1, so the
    // task goes on until the second off.
    metering(true);
    metering(true);
    metering(false);
    EXPECT_TRUE(p.probe().metering().task);
    metering(false);
    EXPECT_FALSE(p.probe().metering().task);
    // One off more than on must not push the count below zero, or the next client's on would only
    // bring it back to zero and start no meter.
    metering(false);
    EXPECT_EQ(p.probe().metering().clients, 0);

    p.goLive();
    metering(true);
    // These three ticks and the two after the heartbeat make five, and the lanes are asked on the
    // fifth.
    for (int i = 0; i < 3; ++i) p.await([&] { return p.probe().meterTick(); });
    EXPECT_TRUE(p.all<PipelineEvent::LaneLevels>().empty()) << "nothing before the first lane";
    p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioHeartbeat("fr", "a"); });
    ASSERT_TRUE(p.hasLane("fr"));
    p.await([&] { return p.probe().meterTick(); });
    p.await([&] { return p.probe().meterTick(); });
    auto levels = p.all<PipelineEvent::LaneLevels>();
    ASSERT_FALSE(levels.empty());
    ASSERT_EQ(levels.back().value.size(), 1u);
    EXPECT_EQ(levels.back().value[0].code, "fr");
    EXPECT_EQ(levels.back().value[0].adminListeners, 1);
    EXPECT_EQ(p.probe().metering().ticks % 5, 0) << "the fifth step asked the lanes";

    p.await([&] { return p.probe().stopLane("fr"); });
    // Counted after the lane has stopped and before the ticks, so the difference shows what the
    // ticks alone emit: one event for three ticks.
    const auto count = p.all<PipelineEvent::LaneLevels>().size();
    for (int i = 0; i < 3; ++i) p.await([&] { return p.probe().meterTick(); });
    levels = p.all<PipelineEvent::LaneLevels>();
    ASSERT_EQ(levels.size(), count + 1) << "exactly one empty list after the last lane";
    EXPECT_TRUE(levels.back().value.empty());
}

// Input monitor and holds.

TEST(LiveSessionMonitor, HoldsKeepTheMonitorUntilTheLastGoes)
{
    Periphery p;
    p.make();
    // Holds go by name, and the monitor runs while at least one name is held. The admin page below
    // adds a second hold under its own name.
    p.onSession([&] { p.probe().inputMonitor().hold("mac", true); });
    EXPECT_TRUE(p.probe().inputMonitor().running());
    p.await([&] { return p.session->roles().get<AudienceController>()->setAdminInputMeter("seite1", true); });
    p.onSession([&] {
        // Starting a running monitor must do nothing. A second opening of the input would show in
        // the source's count of starts.
        p.probe().inputMonitor().start();
        p.probe().inputMonitor().start();
    });
    EXPECT_EQ(p.source->starts, 1);
    p.source->push(AudioChunk{std::vector<std::int16_t>(160, 16000), 16000, 0});
    ASSERT_TRUE(p.runUntil([&] { return p.probe().inputMonitor().level() > 0; }));
    EXPECT_FALSE(p.all<PipelineEvent::InputLevel>().empty());

    p.onSession([&] { p.probe().inputMonitor().hold("mac", false); });
    EXPECT_TRUE(p.probe().inputMonitor().running());
    p.await([&] { return p.session->roles().get<AudienceController>()->setAdminInputMeter("seite1", false); });
    EXPECT_FALSE(p.probe().inputMonitor().running());
    // The monitor ends with a level of 0, so a display does not stay at the last loudness it was
    // sent.
    EXPECT_EQ(p.all<PipelineEvent::InputLevel>().back().value, 0);

    // A hold's monitor stays for listening when the last hold goes while the input is heard.
    p.onSession([&] { p.probe().inputMonitor().hold("mac", true); });
    p.listen(true);
    p.onSession([&] { p.probe().inputMonitor().hold("mac", false); });
    EXPECT_TRUE(p.probe().inputMonitor().running());
    // Listening was the last reason left for the monitor, so switching it off closes the input.
    p.listen(false);
    EXPECT_FALSE(p.probe().inputMonitor().running());

    // A service takes over the input; afterwards the holders get their monitor back.
    p.onSession([&] { p.probe().inputMonitor().hold("original", true); });
    p.goLive();
    EXPECT_FALSE(p.probe().inputMonitor().running());
    // The hold was not withdrawn during the service, it only had no monitor. Stopping the service
    // is enough to bring the monitor back, without a new call to hold().
    p.await([&] { return p.session->stop(); });
    EXPECT_TRUE(p.probe().inputMonitor().running());
}

TEST(LiveSessionMonitor, TestRecordingFromAReplayWritesTheAskedLength)
{
    SessionRig rig;
    const auto wav = (rig.dir / "eingang.wav").string();
    test::writeWAV(wav, 16000, 1, test::sineFrames(16000, 1, 440, 0.25, 10));
    // 6 dB is a factor of 10^(6/20) ≈ 2, which the loudness check at the end relies on.
    rig.build(R"({"inputGainDb": 6})", [&](LiveSessionConfig& c) {
        c.audioSource = std::make_shared<ReplayInput>(wav, 4.0);
        c.monitorResources = false;
    });
    std::optional<fs::path> url;
    // The recording is spawned detached, because awaiting it here would block the test until it is
    // finished, and the second request has to arrive while it runs. The coroutine writes to url by
    // reference, so url lives in the test's own scope.
    rig.onSession([&] {
        asio::co_spawn(
            rig.session->strand(),
            [&]() -> asio::awaitable<void> {
                url = co_await rig.session->roles().get<AudioController>()->audioTestRecord(1.5);
            },
            asio::detached);
    });
    // Without this wait the second request could come before the first is registered, and the
    // refusal would hit the wrong one or none.
    ASSERT_TRUE(rig.runUntil([&] { return rig.probe().inputMonitor().testRecording().has_value(); }));
    std::optional<std::string> second;
    rig.await([&]() -> asio::awaitable<void> {
        try {
            co_await rig.session->roles().get<AudioController>()->audioTestRecord(1.0);
        } catch (const ControllerError& e) {
            second = e.what();
        }
    });
    ASSERT_TRUE(rig.runUntil([&] { return url.has_value(); }, 10s));
    EXPECT_EQ(second, "Testaufnahme läuft schon");
    ASSERT_TRUE(fs::exists(*url));
    // 44 bytes of WAV header, then 1.5 s × 16000 = 24000 samples of 2 bytes each: 48044 bytes in
    // all.
    EXPECT_EQ(fs::file_size(*url), 44u + 2u * 24000u);
    EXPECT_TRUE(rig.logged("Testaufnahme: 1 s von Replay: eingang.wav"));
    EXPECT_TRUE(rig.logged("Testaufnahme fertig: 1.5 s"));
    EXPECT_FALSE(rig.probe().inputMonitor().testRecording());
    std::optional<fs::path> last;
    rig.await([&]() -> asio::awaitable<void> {
        last = co_await rig.session->roles().get<AudioController>()->audioTestRecordingURL();
    });
    EXPECT_EQ(last, url);
    // The recording hears the input gain: 0.25 × 2 ≈ 0.5 of full scale.
    const auto bytes = *readFile(*url);
    int largest = 0;
    // Reads 16-bit samples, low byte first, from behind the 44-byte header. The casts to unsigned
    // char keep a byte such as 0xFF from being extended to -1 and overwriting the high byte; the
    // cast to int16_t then restores the sign of the whole sample.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        largest = std::max(largest,
                           std::abs(static_cast<int>(static_cast<std::int16_t>(
                               static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8))));
    EXPECT_NEAR(largest / 32767.0, 0.5, 0.02);
}

TEST(LiveSessionMonitor, TestRecordingRefusesBadLengthsAndASilentInput)
{
    Periphery p;
    p.make();
    // NaN fails every ordering comparison and infinity passes any lower limit, so both stand
    // beside the zero, negative and too long values.
    for (double seconds : {std::nan(""), 0.0, -1.0, 60.5, std::numeric_limits<double>::infinity()}) {
        // Stays empty when nothing is thrown, so a length that is wrongly accepted fails the
        // comparison below as well.
        std::optional<ControllerError::Kind> kind;
        p.await([&]() -> asio::awaitable<void> {
            try {
                co_await p.session->roles().get<AudioController>()->audioTestRecord(seconds);
            } catch (const ControllerError& e) {
                kind = e.kind();
            }
        });
        EXPECT_EQ(kind, ControllerError::Kind::badRequest) << seconds;
    }
    // The pushed input delivers nothing: after the length and 3 s more the call gives up.
    std::optional<std::string> error;
    p.await([&]() -> asio::awaitable<void> {
        try {
            co_await p.session->roles().get<AudioController>()->audioTestRecord(0.1);
        } catch (const ControllerError& e) {
            error = e.what();
        }
    });
    EXPECT_EQ(error, "Eingang lieferte kein Audio");
    EXPECT_FALSE(p.probe().inputMonitor().testRecording());
    // Every opening of the input is matched by a stop, also on the path where the recording gives
    // up.
    EXPECT_EQ(p.source->stops, p.source->starts);
}

TEST(LiveSessionMonitor, DuringAServiceThePipelineFeedsTheTestRecording)
{
    Periphery p;
    p.make(R"({"inputGainDb": 0})");
    p.goLive();
    std::optional<fs::path> url;
    // Detached again, since the recording can only finish with the audio that this test pushes
    // afterwards.
    p.onSession([&] {
        asio::co_spawn(
            p.session->strand(),
            [&]() -> asio::awaitable<void> {
                url = co_await p.session->roles().get<AudioController>()->audioTestRecord(0.25);
            },
            asio::detached);
    });
    ASSERT_TRUE(p.runUntil([&] { return p.probe().inputMonitor().testRecording().has_value(); }));
    // Taken with the service and the recording both running, so any later increase would mean a
    // second input.
    const int starts = p.source->starts;
    // Four chunks of 1600 samples make 6400, more than the 0.25 s × 16000 = 4000 asked for. The
    // third chunk crosses the mark at 4800, and the file must be cut to exactly 4000 samples.
    for (int i = 0; i < 4; ++i) p.source->push(AudioChunk{std::vector<std::int16_t>(1600, 1200), 16000, 0.1 * i});
    ASSERT_TRUE(p.runUntil([&] { return url.has_value(); }, 5s));
    EXPECT_EQ(p.source->starts, starts) << "no second input is opened";
    EXPECT_EQ(fs::file_size(*url), 44u + 2u * 4000u);
}

// Resource monitor.

TEST(LiveSessionResources, TrafficLightStepsUpAtOnceAndDownSlowly)
{
    // Declared before the fixture, so it outlives the session whose readSystem callback refers to
    // it.
    double used = 50;
    Periphery p;
    p.make("", [&](LiveSessionConfig& c) {
        // The free memory follows from the used share: 80 % used of 10000 MB leaves 2000 MB free,
        // as the log line below states.
        c.readSystem = [&used] { return SystemStats::Reading{0, 0, 100.0, 10000.0 * (100 - used) / 100, 10000.0}; };
    });
    p.goLive();
    p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioHeartbeat("fr", "a"); });
    p.await([&] { return p.session->roles().get<AudienceController>()->adminAudioHeartbeat("uk", "a"); });
    ASSERT_EQ(p.probe().languages().lanes.size(), 2u);
    // One call is one reading: it sets the used share, runs a single tick and gives the level that
    // results.
    auto tick = [&](double u) {
        used = u;
        p.await([&] { return p.probe().resourceTick(); });
        return p.probe().resources().level;
    };
    EXPECT_EQ(tick(50), ResourceLevel::green);
    // Going up needs no waiting; one reading at 75 % or more is enough for yellow, and one at 90 %
    // or more for red.
    EXPECT_EQ(tick(80), ResourceLevel::yellow);
    EXPECT_TRUE(p.logged("Ressourcen yellow: 2000 MB frei, 80 % belegt (gelb ab 75 %, rot ab 90 % belegt)"));
    EXPECT_EQ(tick(92), ResourceLevel::red);
    // Gives the session a moment to finish what the tick set off before the lanes are counted.
    p.runFor(5ms);
    EXPECT_TRUE(p.probe().languages().lanes.empty());
    EXPECT_EQ(p.all<PipelineEvent::AudioAvailable>().size(), 2u);
    EXPECT_TRUE(p.logged("Ressourcen rot: Audio-Ströme gestoppt, nur Text"));

    // The first green reading under red only starts a count. The yellow one 60 s later discards
    // it, the next green one starts it anew, 119 s are still too short, and at 119 + 1 = 120 s the
    // level drops from red straight to green.
    EXPECT_EQ(tick(50), ResourceLevel::red);
    p.clock->advance(60);
    EXPECT_EQ(tick(80), ResourceLevel::red) << "yellow neither lowers red nor keeps the green count";
    EXPECT_EQ(tick(50), ResourceLevel::red);
    p.clock->advance(119);
    EXPECT_EQ(tick(50), ResourceLevel::red);
    p.clock->advance(1);
    EXPECT_EQ(tick(50), ResourceLevel::green);
    EXPECT_TRUE(p.logged("Ressourcen green: 5000 MB frei, 50 % belegt (gelb ab 75 %, rot ab 90 % belegt)"));
    p.runFor(5ms);
    const auto changes = p.all<PipelineEvent::ResourceLevel>();
    // Yellow, red and green: only changes are sent, so the repeated red readings add no events.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes.back().value, ResourceLevel::green);
}

TEST(LiveSessionResources, ThresholdEdgesAndMissingReadings)
{
    // A total of 0 gives 0 instead of a division by zero. The next two lines show the limits: more
    // free than total counts as 0 % used, and negative free memory as 100 %.
    EXPECT_EQ(ResourceThresholds::usedPercent(0, 0), 0);
    EXPECT_EQ(ResourceThresholds::usedPercent(200, 100), 0);
    EXPECT_EQ(ResourceThresholds::usedPercent(-50, 100), 100);
    // 2048000 kB / 1024 = 2000 MB. The line is found by its name, and a missing name gives no
    // value rather than 0, which would look like a full memory.
    EXPECT_EQ(SystemStats::meminfoMB("MemTotal:       16384000 kB\nMemAvailable:    2048000 kB\n", "MemAvailable"),
              2000.0);
    EXPECT_EQ(SystemStats::meminfoMB("MemTotal: 1 kB\n", "MemAvailable"), std::nullopt);

    Periphery p;
    // A system that gives no memory figures must count as green; read as zero free memory, it
    // would switch off all audio.
    p.make("", [](LiveSessionConfig& c) {
        c.readSystem = [] { return SystemStats::Reading{0, 0, std::nullopt, std::nullopt, 0}; };
    });
    p.await([&] { return p.probe().resourceTick(); });
    EXPECT_EQ(p.probe().resources().level, ResourceLevel::green);
    EXPECT_FALSE(p.probe().resources().memoryMB);
    EXPECT_EQ(p.probe().resources().cpu, 0.0);
}

// Catalogues.

TEST(LiveSessionAudio, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    Periphery p;
    p.make();
    const auto role = p.session->roles().get<AudioController>();
    EXPECT_TRUE(test::isTheArea<SessionAudio>(role, p.session));
    // From the context itself, off the session's strand.
    std::string eleven;
    std::optional<std::filesystem::path> recording;
    // Runs the coroutine on the plain context, so the role itself has to move onto the session's
    // strand. The last argument keeps the loop turning until the coroutine is done.
    test::runOffStrand(
        p.io.get_executor(),
        [&]() -> asio::awaitable<void> {
            eleven = co_await role->elevenLabsVoicesJSON();
            recording = co_await role->audioTestRecordingURL();
        },
        [&](const auto& done) { p.runUntil(done); });
    EXPECT_EQ(eleven, "[]") << "no key, no cloud voices";
    EXPECT_EQ(recording, std::nullopt);
}

TEST(LiveSessionCatalogues, AnswerWithArrays)
{
    Periphery p;
    p.make();
    std::string eleven, voices, devices, ndi;
    p.await([&]() -> asio::awaitable<void> {
        eleven = co_await p.session->roles().get<AudioController>()->elevenLabsVoicesJSON();
        voices = co_await p.session->roles().get<AudioController>()->appleVoicesJSON();
        devices = co_await p.session->roles().get<AudioController>()->audioDevicesJSON();
        ndi = co_await p.session->roles().get<AudioController>()->ndiSourcesJSON(30);
    });
    EXPECT_EQ(eleven, "[]");
    // Voices, devices and network sources depend on the machine, so only the shape of the answers
    // is checked. The loop may well run zero times.
    EXPECT_TRUE(json::parse(voices).is_array());
    for (const auto& v : json::parse(voices)) {
        EXPECT_TRUE(v.contains("id") && v.contains("locale") && v.contains("quality")) << v.dump();
        EXPECT_FALSE(v["language"].get<std::string>().empty());
    }
    EXPECT_TRUE(json::parse(devices).is_array());
    EXPECT_TRUE(json::parse(ndi).is_array());
}

TEST(LiveSessionCatalogues, CloudVoicesOfTheAccount)
{
    test::FakeHTTPServer server;
    // The answers are served in the order they are queued: the first request gets the voices, the
    // second the refusal.
    server.enqueue({.status = 200, .body = R"({"voices": [{"voice_id": "v1", "name": "Anna", "category": "cloned",
                                             "labels": {"gender": "female"}},
                                            {"voice_id": "v2", "name": "Ben", "category": "premade"}]})"});
    server.enqueue({.status = 401, .body = R"({"detail": "invalid_api_key"})"});
    std::optional<std::string> key = "sk-test";
    Periphery p;
    p.make("", [&](LiveSessionConfig& c) {
        // The callback reads the variable anew whenever it is asked, so key.reset() further down
        // takes effect without a new session.
        c.elevenLabsKey = [&key] { return key; };
        c.elevenLabsBaseURL = server.url("/");
    });
    auto voices = [&] {
        std::string out;
        p.await([&]() -> asio::awaitable<void> {
            out = co_await p.session->roles().get<AudioController>()->elevenLabsVoicesJSON();
        });
        return json::parse(out);
    };
    // Ben has no labels, so his gender comes out as an empty string instead of a missing field.
    EXPECT_EQ(voices(), JSON::parse(R"([{"id": "v1", "name": "Anna", "category": "cloned", "gender": "female"},
                                       {"id": "v2", "name": "Ben", "category": "premade", "gender": ""}])"));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].target, "/v1/voices");
    EXPECT_EQ(server.requests()[0].header("xi-api-key"), "sk-test");
    EXPECT_EQ(voices(), JSON::array()) << "a refused key lists nothing";
    key.reset();
    EXPECT_EQ(voices(), JSON::array());
    EXPECT_EQ(server.requests().size(), 2u) << "no request without a key";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
