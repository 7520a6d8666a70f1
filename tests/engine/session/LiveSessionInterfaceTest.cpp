/*
 * Covers the interface outputs of a session: lines that play a translated voice, or the original
 * sound, on chosen channels of an audio device. Settings go in through the web controller or the
 * session's own save call; the tests then compare the status, the events, the log and the fake
 * sinks. A translated line holds its language like a listener and plays from that language's lane,
 * while the original comes from the input monitor. Session state is mostly read on the session's
 * strand, and the sinks are looked up in the order they were created.
 */
#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/InterfaceOutputsController.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/LaneTap.hpp"
#include "engine/SessionRig.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeInterfaceSink.hpp"
#include "fakes/FakeSynthesizer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using State = InterfaceOutputStatus::State;
using test::readText;

// The main line names no channels and so gets the default 1/2, which the first test finds in the
// log; the extra line asks for 3/4.
const char* enAndOriginal =
    R"({"enabled":true,"deviceUID":"usb-1","language":"en","extras":[{"language":"original","channels":"3/4"}]})";

// A service on pushed audio with the tone synthesizer, an 8-channel fake device and fake sinks.
struct IfService : test::IdleService {
    std::shared_ptr<test::FakeOutputDevices> devices =
        std::make_shared<test::FakeOutputDevices>(std::vector<OutputDeviceInfo>{
            {"usb-1", "Focusrite", 8, false, "usb"}, {"hdmi", "Bildschirm", 2, true, "display"}});
    test::FakeInterfaceSinks sinks;
    // Fill this before begin(), which hands it to the synthesizer. Tests that leave it empty still
    // get an English lane.
    std::set<std::string> voices;

    void configure(LiveSessionConfig& c)
    {
        c.synthesizer = std::make_shared<FakeSynthesizer>(io.get_executor(), 0, voices);
        c.monitorResources = false;
        c.outputDevices = devices;
        c.interfaceSink = sinks.factory();
    }
    // With `live` false the session is set up but no service is started, for the tests of what
    // plays outside a service.
    void begin(bool live = true)
    {
        if (live)
            start("", 0, [this](LiveSessionConfig& c) { configure(c); });
        else
            setUp("", 0, [this](LiveSessionConfig& c) { configure(c); });
    }
    // Sends the body through the controller as a partial change: fields it leaves out keep their
    // values. The answer is the whole document, and a refused body throws a ControllerError.
    JSON change(const std::string& body)
    {
        std::string out;
        await([&]() -> boost::asio::awaitable<void> {
            out = co_await session->roles().get<InterfaceOutputsController>()->setInterfaceOutput(body);
        });
        return JSON::parse(out);
    }
    void refresh()
    {
        await([&] { return probe().refreshOutputs(); });
    }
    // The snapshot is taken on the session's strand. value() throws if it holds no interface
    // status, so a test cannot go on with an empty one.
    InterfaceOutputStatus status()
    {
        std::optional<InterfaceOutputStatus> s;
        onSession([&] { s = probe().statusSnapshot().interfaceOutput; });
        return s.value();
    }
    std::shared_ptr<test::FakeInterfaceSink> sink(std::size_t i) const { return sinks.at(i); }
    // Compares whole messages, so it can prove that something was said exactly once.
    int logCount(const std::string& message) const
    {
        int n = 0;
        for (const auto& m : logMessages()) n += m == message;
        return n;
    }
};

// No phone listens here: the output line alone must bring up the English lane. The original needs
// no lane, so it is neither a held code nor a carried language.
TEST(LiveSessionInterface, ACarriedLanguageIsHeldAndGetsItsLaneOnce)
{
    IfService s;
    s.begin();
    s.change(enAndOriginal);
    EXPECT_TRUE(s.logged("Ausgang Interface an: Sprache en, Focusrite, Kanal 1/2 (Stereo), weitere: original 3/4"));
    EXPECT_TRUE(s.probe().languages().lanes.contains("en"));
    EXPECT_EQ(s.probe().interfaceRuntime().heldCodes, (std::set<std::string>{"en"}));
    EXPECT_TRUE(s.probe().inputMonitor().holders().contains("original"));
    EXPECT_TRUE(s.probe().interfaceCarries("en"));
    EXPECT_FALSE(s.probe().interfaceCarries("original"));
    EXPECT_TRUE(s.probe().isLanguageWanted("en"));
    ASSERT_EQ(s.sinks.count(), 2u);
    EXPECT_TRUE(s.sink(0)->isRunning());
    EXPECT_TRUE(s.sink(1)->isRunning());
    // Refreshing again must change nothing: the two messages below stay at one each, and the sink
    // has been started only once.
    s.refresh();
    s.refresh();
    EXPECT_EQ(s.logCount("Ausgang Interface: Stimme en gestartet (zählt als Hörer)"), 1);
    EXPECT_EQ(s.logCount("Audio en: Strom gestartet"), 1);
    EXPECT_EQ(s.sink(0)->starts.size(), 1u);
    EXPECT_TRUE(s.probe().languages().lanes.at("en").ifTap->isEnabled());
    EXPECT_TRUE(s.probe().interfaceRuntime().feed);

    const auto status = s.status();
    EXPECT_EQ(status.state, State::running);
    EXPECT_EQ(status.stateText, "läuft");
    EXPECT_EQ(status.languageName, "English");
    EXPECT_EQ(status.deviceName, "Focusrite");
    EXPECT_EQ(status.deviceChannels, 8);
    EXPECT_EQ(status.channelsTitle, "1/2 (Stereo)");
    ASSERT_TRUE(status.extras);
    ASSERT_EQ(status.extras->size(), 1u);
    EXPECT_FALSE(status.latency);
    const auto events = s.all<PipelineEvent::InterfaceOutput>();
    ASSERT_FALSE(events.empty());
    // The last event and the polled status must agree, as a client may learn the state either way.
    EXPECT_EQ(events.back().value, status);
    std::optional<SessionInfo> info;
    s.onSession([&] { info = s.probe().statusSnapshot(); });
    ASSERT_TRUE(info->lanes);
    // The output counts as one listener of the lane, which keeps the lane wanted without an
    // audience.
    EXPECT_EQ(info->lanes->at(0).interfaceListeners, 1);

    // A removed line lets go of its language at once.
    s.change(R"({"language":"original","extras":[]})");
    // With the main line switched to the original and the extras gone, no line plays English any
    // more, so the lane is stopped at once.
    EXPECT_TRUE(s.logged("Audio en: Reinhören beendet, kein Hörer, Stimme gestoppt"));
    EXPECT_FALSE(s.probe().languages().lanes.contains("en"));
    EXPECT_TRUE(s.probe().interfaceRuntime().heldCodes.empty());
    EXPECT_EQ(s.status().languageName, "Originalton");
    EXPECT_EQ(s.status().stateText, "läuft");
}

TEST(LiveSessionInterface, TheEndOfTheServiceDropsTheHoldsWithoutReleaseAndWaits)
{
    IfService s;
    s.begin();
    s.change(enAndOriginal);
    // The clock is moved on before the stop, so a hold time stamped at the end of the service is
    // clearly later than `before`.
    const double before = s.clock->now();
    s.clock->advance(5);
    s.await([&] { return s.session->stop(); });
    EXPECT_FALSE(s.probe().interfaceCarries("en"));
    EXPECT_TRUE(s.probe().interfaceRuntime().heldCodes.empty());
    // The end still stamps when the language was last held, but the release message of the running
    // service must not appear.
    EXPECT_GT(s.probe().interfaceRuntime().lastHeldAt.at("en"), before);
    EXPECT_FALSE(s.logged("Audio en: Reinhören beendet, kein Hörer, Stimme gestoppt"));
    // Outside the service the sermon line plays from the input monitor; the main line's
    // language is not voiced.
    EXPECT_TRUE(s.probe().inputMonitor().running());
    EXPECT_EQ(s.status().state, State::paused);
    EXPECT_EQ(s.status().stateText, "Sprache pausiert: Pause");
    // Only the translated line falls silent; the line with the original keeps its sink running.
    EXPECT_FALSE(s.sink(0)->isRunning());
    EXPECT_TRUE(s.sink(1)->isRunning());
    s.change(R"({"extras":[]})");
    // Once the extra line is gone, the text changes from the pause to waiting for a session, and
    // the original no longer holds the input monitor.
    EXPECT_EQ(s.status().stateText, "wartet auf Sitzung");
    EXPECT_FALSE(s.probe().inputMonitor().holders().contains("original"));
}

TEST(LiveSessionInterface, TheStateTextSaysWhyTheMainLanguageIsNotHeard)
{
    // `body` selects the language, and `act` then changes the session; an empty `act` leaves it as
    // it is.
    struct Case {
        const char* what;
        std::string body;
        std::function<void(IfService&)> act;
        State state;
        std::string text;
    };
    const std::vector<Case> cases{
        {"paused", R"({"language":"en"})", [](IfService& s) { s.await([&] { return s.session->pause(); }); },
         State::paused, "Sprache pausiert: Sitzung pausiert"},
        {"a song", R"({"language":"en"})",
         [](IfService& s) { s.await([&] { return s.session->setScene(Scene::song); }); }, State::paused,
         "Sprache pausiert: Lied"},
        {"the source language",
         R"({"language":"de"})",
         {},
         State::paused,
         "Sprache pausiert: Ausgangssprache ist Deutsch · Untertitel"},
        {"no voice", R"({"language":"fr"})", {}, State::paused, "Sprache pausiert: keine Stimme für Français"},
        {"the sermon", R"({"language":"original"})", {}, State::running, "läuft"},
        {"a lane that cannot start yet", R"({"language":"uk"})", {}, State::running, "Stimme startet …"},
    };
    for (const auto& c : cases) {
        IfService s;
        // Voices exist for en and uk only, so the French case has to report a missing voice.
        s.voices = {"en", "uk"};
        s.begin();
        // uk's stream folder is a plain file: its lane cannot start.
        test::writeText(s.dir / "hls" / "uk", "kein Ordner");
        // Switches the output on first, so each case's body changes nothing but the language.
        s.change(R"({"enabled":true,"deviceUID":"usb-1"})");
        s.change(c.body);
        if (c.act) c.act(s);
        s.refresh();
        const auto status = s.status();
        EXPECT_EQ(status.state, c.state) << c.what;
        EXPECT_EQ(status.stateText, c.text) << c.what;
        std::optional<InterfaceOutputStatus::State> levelState;
        // The state used for level events is worked out by a separate call and must match the one
        // in the status.
        s.onSession([&] { levelState = s.probe().interfaceState(); });
        EXPECT_EQ(levelState, c.state) << c.what;
    }
}

TEST(LiveSessionInterface, TheWebDocumentAndItsRefusals)
{
    IfService s;
    s.voices = {"en"};
    s.begin(false);
    s.await([&] { return s.session->prepare(); });
    // An empty object changes nothing, which makes this a plain read of the document with its
    // default settings.
    const JSON doc = s.change("{}");
    EXPECT_EQ(doc["settings"]["enabled"], false);
    EXPECT_EQ(doc["settings"]["channels"], "1/2");
    ASSERT_EQ(doc["devices"].size(), 2u);
    EXPECT_EQ(doc["devices"][1]["roomSpeaker"], true);
    EXPECT_EQ(doc["devices"][1]["options"],
              JSON::parse(R"j([{"code":"1/2","title":"1/2 (Stereo)"},{"code":"1","title":"Kanal 1 mono"},)j"
                          R"j({"code":"2","title":"Kanal 2 mono"},{"code":"all","title":"Alle Kanäle"}])j"));
    EXPECT_EQ(doc["languages"].size(), 12u);
    EXPECT_EQ(doc["languages"][0], JSON::parse(R"({"code":"en","name":"English","voice":true})"));
    EXPECT_EQ(doc["languages"][1]["voice"], false);
    // The original comes last in the list, with its own flag, and counts as having a voice because
    // none has to be synthesized.
    EXPECT_EQ(
        doc["languages"].back(),
        JSON::parse(R"({"code":"original","name":"Originalton · ohne Übersetzung","original":true,"voice":true})"));
    EXPECT_EQ(doc["status"]["state"], "off");
    EXPECT_EQ(doc["status"]["stateText"], "aus");

    struct Refusal {
        const char* body;
        const char* text;
    };
    // Text that is no JSON and JSON that is no object get the same answer. The others name an
    // unknown language, an invalid channel pair and an extra line without channels.
    const Refusal refusals[] = {
        {"[]", "JSON-Objekt erwartet"},
        {"kein JSON", "JSON-Objekt erwartet"},
        {R"({"enabled":true,"language":"xx"})", "Sprache xx gibt es nicht"},
        {R"({"enabled":true,"channels":"7/9"})", "ungültiger Wert (Sprache oder Kanäle)"},
        {R"({"enabled":true,"extras":[{"language":"en"}]})", "ungültiger Wert (Sprache oder Kanäle)"},
    };
    for (const auto& r : refusals) {
        try {
            s.change(r.body);
            ADD_FAILURE() << r.body;
        } catch (const ControllerError& e) {
            EXPECT_EQ(e.kind(), ControllerError::Kind::badRequest) << r.body;
            EXPECT_EQ(e.text(), r.text) << r.body;
        }
        // The last three bodies also ask for enabled, so a change that was applied in part would
        // show here.
        EXPECT_FALSE(s.session->settings().interfaceOutput.enabled) << r.body << ": nothing stored";
    }

    // A listed device's name comes from the list, whatever the request says.
    JSON changed = s.change(R"({"enabled":true,"deviceUID":"usb-1","deviceName":"Falsch","gainDb":-3.04})");
    EXPECT_EQ(changed["settings"]["deviceName"], "Focusrite");
    // The gain is kept to one decimal: -3.04 becomes -3.0.
    EXPECT_EQ(changed["settings"]["gainDb"], -3.0);
    // The session is prepared but no service is running, so the line waits instead of playing.
    EXPECT_EQ(changed["status"]["state"], "waiting");
    const auto stored = JSON::parse(readText(s.dir / "settings.json"));
    EXPECT_EQ(stored["interfaceOutput"]["deviceUID"], "usb-1");
    // The empty uid clears the name too.
    changed = s.change(R"({"deviceUID":""})");
    EXPECT_EQ(changed["settings"]["deviceName"], "");
    EXPECT_EQ(changed["status"]["stateText"], "kein Gerät gewählt");
}

TEST(LiveSessionInterface, SettingsChangesAreAppliedAndOnlyWhatTheLinesPlayIsLogged)
{
    IfService s;
    s.voices = {"en"};
    s.begin();
    s.change(R"({"enabled":true,"deviceUID":"usb-1"})");
    // Taken once the line is running, so any log line added by the gain change shows up as a
    // difference.
    const auto lines = s.logMessages().size();
    std::optional<InterfaceOutputStatus> saved;
    auto next = s.session->settings().interfaceOutput;
    next.gainDb = -20;
    next.deviceName = "Falsch";
    // Goes to the session directly instead of through the web document, and must still replace the
    // wrong device name with the listed one.
    s.await([&]() -> boost::asio::awaitable<void> { saved = co_await s.probe().saveInterfaceOutput(next); });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->gainDb, -20);
    EXPECT_EQ(saved->deviceName, "Focusrite");
    EXPECT_EQ(s.logMessages().size(), lines) << "a gain is no line change";
    EXPECT_EQ(s.sink(0)->starts.size(), 1u);
    // -20 dB is a factor of 10^(-20/20) = 0.1. It reaches the running sink, which is not restarted
    // for it.
    EXPECT_NEAR(s.sink(0)->gain(), 0.1, 1e-12);
    // Equal once the listed name is taken: nothing is stored.
    next = s.session->settings().interfaceOutput;
    // The cleared name is filled from the device list before the comparison, so the settings equal
    // the stored ones and the file stays as it is.
    next.deviceName.clear();
    const auto before = readText(s.dir / "settings.json");
    s.await([&]() -> boost::asio::awaitable<void> { saved = co_await s.probe().saveInterfaceOutput(next); });
    EXPECT_EQ(readText(s.dir / "settings.json"), before);
    // New channels restart the line.
    s.change(R"({"channels":"5/6"})");
    // The same sink is started a second time; no new one takes its place.
    EXPECT_EQ(s.sink(0)->starts.size(), 2u);
    EXPECT_TRUE(s.logged("Ausgang Interface an: Sprache en, Focusrite, Kanal 5/6"));
}

TEST(LiveSessionInterface, AFailedSaveIsOneWarningAndTheChangeStillApplies)
{
    IfService s;
    s.voices = {"en"};
    s.begin();
    // A folder in place of the settings file: every save of it fails.
    std::filesystem::remove(s.dir / "settings.json");
    std::filesystem::create_directories(s.dir / "settings.json" / "x");
    auto next = s.session->settings().interfaceOutput;
    next.enabled = true;
    next.deviceUID = "usb-1";
    std::optional<InterfaceOutputStatus> saved;
    s.await([&]() -> boost::asio::awaitable<void> { saved = co_await s.probe().saveInterfaceOutput(next); });
    ASSERT_TRUE(saved);
    // The running session uses the new device although the file could not be written.
    EXPECT_EQ(s.session->settings().interfaceOutput.deviceUID, "usb-1");
    // Only the start and the closing bracket are compared, as the reason in between depends on the
    // system.
    std::size_t warnings = 0;
    for (const auto& m : s.logMessages())
        warnings += m.rfind("Ausgang Interface: Einstellungen nicht gespeichert (", 0) == 0 && m.ends_with(")");
    EXPECT_EQ(warnings, 1u);
}

TEST(LiveSessionInterface, AStartFailureOfTheDeviceIsShownWithItsText)
{
    IfService s;
    s.begin();
    *s.sinks.failWith = "Gerät nicht angeschlossen";
    // The sink fails while this change is applied, yet the call itself returns normally; the
    // failure appears in the status.
    s.change(R"({"enabled":true,"deviceUID":"usb-1"})");
    const auto status = s.status();
    EXPECT_EQ(status.state, State::missing);
    EXPECT_EQ(status.stateText, "Gerät nicht startbar: Gerät nicht angeschlossen");
    EXPECT_EQ(status.error, "Gerät nicht angeschlossen");
    // A line whose device did not start does not carry its language.
    EXPECT_FALSE(s.probe().interfaceCarries("en"));
    // Runs the loop for a moment before the log is read, so that queued work can finish.
    s.runFor(5ms);
    EXPECT_TRUE(s.logged("Ausgang Interface: „Focusrite“ nicht startbar (Gerät nicht angeschlossen)"));
    // The device goes away: said once.
    s.devices->set({});
    s.refresh();
    s.refresh();
    s.runFor(5ms);
    EXPECT_EQ(s.status().stateText, "Gerät fehlt: Focusrite");
}

TEST(LiveSessionInterface, LevelsOfEveryLineRoundedToFourDecimals)
{
    IfService s;
    s.voices = {"en"};
    s.begin();
    s.change(enAndOriginal);
    // The values lie close to a rounding edge: 0.123456 goes up to 0.1235, and 0.0444449 goes down
    // to 0.0444.
    s.sink(0)->level = {0.123456, 0.0444449};
    s.sink(1)->level = {0.5, 0.25};
    // The level event awaited below is expected once metering is on, so the sink levels are set
    // before this.
    s.await([&] { return s.session->roles().get<AudienceController>()->setOutputMetering(true); });
    ASSERT_TRUE(s.runUntil([&] { return !s.all<PipelineEvent::InterfaceLevel>().empty(); }));
    const auto level = s.all<PipelineEvent::InterfaceLevel>().front().value;
    EXPECT_EQ(level.peak, 0.1235);
    EXPECT_EQ(level.rms, 0.0444);
    EXPECT_EQ(level.state, State::running);
    // The main line appears in the list as well, with the same numbers as the fields at the top.
    EXPECT_EQ(level.lines, (std::vector<InterfaceLineLevel>{{"en", 0.1235, 0.0444}, {"original", 0.5, 0.25}}));
}

TEST(LiveSessionInterface, TheDelayOfTheMainLineIsMeasuredFromTheSinksOnsets)
{
    IfService s;
    s.voices = {"en"};
    s.begin();
    s.change(R"({"enabled":true,"deviceUID":"usb-1"})");
    auto sink = s.sink(0);
    const double t = s.clock->now();
    // Sentence n starts at time t + n and stream position 10 n. Only the first also has a time at
    // which its voice was ready, half a second before its start.
    s.onSession([&] {
        for (int seq = 1; seq <= 6; ++seq)
            s.probe().recordInterfaceStart(LaneTiming{seq, "en", LaneStage::firstAudio, t + seq, 10.0 * seq},
                                           seq == 1 ? std::optional<double>(t + seq - 0.5) : std::nullopt);
        // Another language or no position: not a start of the main line.
        s.probe().recordInterfaceStart(LaneTiming{9, "fr", LaneStage::firstAudio, t, 1.0}, std::nullopt);
        s.probe().recordInterfaceStart(LaneTiming{9, "en", LaneStage::firstAudio, t, std::nullopt}, std::nullopt);
    });
    // Six remain: the French start and the one without a position were not taken.
    EXPECT_EQ(s.probe().interfaceRuntime().starts.size(), 6u);
    // Each call replaces the sink's onsets, given as position and time. The inner scope frees the
    // mutex before the measurement, which reads from the same sink.
    auto measure = [&](std::vector<InterfaceSink::Onset> onsets) {
        {
            std::lock_guard lock(sink->mutex);
            sink->onsets = std::move(onsets);
        }
        s.onSession([&] { s.probe().measureInterfaceLatency(); });
    };
    // Just before the start matches; a second onset of a sentence and one 1 s late do not.
    measure({{9.996, t + 1.2}, {10.5, t + 1.7}, {21.0, t + 3}});
    // Position 9.996 belongs to the start at 10. It was heard at t + 1.2: 0.2 s after the start at
    // t + 1 and 0.7 s after the voice was ready at t + 0.5.
    EXPECT_EQ(s.probe().interfaceRuntime().measured, 1);
    measure({{30.0, t + 3.3}, {40.0, t + 4.4}, {50.0, t + 5.2}, {60.0, t + 6.1}});
    // The four new delays are 0.3, 0.4, 0.2 and 0.1 s. Together with the first 0.2 their median is
    // 0.2, while the delay from the ready voice rests on the single value 0.7.
    EXPECT_EQ(s.probe().interfaceRuntime().measured, 5);
    EXPECT_TRUE(s.logged("Ausgang Interface: Verzögerung Stimme fertig → hörbar 0.70 s, Strom → hörbar 0.20 s "
                         "(Median, 5 Sätze)"));
    const auto status = s.status();
    EXPECT_EQ(status.latency, 0.7);
    EXPECT_EQ(status.latencyFromStream, 0.2);
}

TEST(LiveSessionInterface, TheSermonLinePlaysTheInputOutsideAService)
{
    IfService s;
    s.begin(false);
    s.change(R"({"enabled":true,"deviceUID":"usb-1","language":"original"})");
    // No service is running, so the input monitor itself has to be opened for the line.
    ASSERT_TRUE(s.probe().inputMonitor().running());
    ASSERT_EQ(s.sinks.count(), 1u);
    EXPECT_TRUE(s.sink(0)->isRunning());
    EXPECT_EQ(s.status().stateText, "läuft");
    AudioChunk chunk;
    // 3200 samples at 16000 a second are 0.2 s of a constant value, so any sample that arrives can
    // be checked.
    chunk.samples.assign(3200, 8192);
    chunk.sampleRate = 16000;
    s.source->push(chunk);
    // The pump releases the sound as the session's clock moves on.
    ASSERT_TRUE(s.runUntil([&] {
        s.clock->advance(0.01);
        return s.sink(0)->pushedSamples() >= 2400;
    }));
    // 16-bit samples become floats by dividing by 32768: 8192 gives 0.25.
    EXPECT_FLOAT_EQ(s.sink(0)->pushed.at(0).samples.at(0), 0.25f);
}

TEST(LiveSessionInterface, TheOnlineOutputPlaysThePlatformsAudioInsteadOfTheLanes)
{
    IfService s;
    s.voices = {"en"};
    s.begin(false);
    s.change(R"({"enabled":true,"deviceUID":"usb-1","language":"en","extras":[{"language":"de","channels":"3/4"},)"
             R"({"language":"original","channels":"5"},{"language":"en","channels":"7/8"}]})");
    // Four lines are set, yet only English is wanted from the platform: its two lines count once,
    // and neither German nor the original is in the list.
    EXPECT_EQ(s.probe().onlineOutputLanguages(), (std::vector<std::string>{"en"}));
    s.await([&] { return s.probe().setOnlineOutput(true); });
    // Counted after the first call, so an event sent by the repeated one would be noticed.
    const auto events = s.all<PipelineEvent::InterfaceOutput>().size();
    s.await([&] { return s.probe().setOnlineOutput(true); });
    EXPECT_EQ(s.all<PipelineEvent::InterfaceOutput>().size(), events) << "the second call does nothing";
    // Three sinks for four lines: the second English line opens none of its own.
    ASSERT_EQ(s.sinks.count(), 3u);
    // The sermon line opened first, from the input monitor; then en and de.
    auto en = s.sink(1), de = s.sink(2);
    ASSERT_EQ(en->starts.at(0).second, InterfaceChannels::stereo);
    EXPECT_EQ(s.status().state, State::running);
    // While the platform supplies the voice, the line no longer counts as carrying the lane's
    // language.
    EXPECT_FALSE(s.probe().interfaceCarries("en"));
    const std::vector<float> audio(9600, 0.1f);
    s.onSession([&] {
        s.probe().onlineAudio("en", audio, 48000);
        s.probe().onlineAudio("fr", audio, 48000); // no line of its own: dropped
    });
    ASSERT_TRUE(s.runUntil([&] {
        s.clock->advance(0.01);
        return en->pushedSamples() > 0;
    }));
    // The platform's samples are floats already and arrive unchanged. The German sink stays empty,
    // so audio reaches only the line of its own language.
    EXPECT_FLOAT_EQ(en->pushed.at(0).samples.at(0), 0.1f);
    EXPECT_EQ(de->pushedSamples(), 0u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
