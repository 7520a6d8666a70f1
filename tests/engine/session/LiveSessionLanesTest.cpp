/*
 * Exercises how a live session starts, feeds, times and stops its per-language audio lanes. One
 * test replays a written sermon through scripted recognition and fake translation down to playable
 * HLS files; the others use LaneService, where time moves by hand and lane calls go through the
 * controllers or the session's probe. A lane starts from a visitor heartbeat or a direct startLane
 * call, then appears in the probe's lane map, log lines and pipeline events. Session state is read
 * between awaited steps, so a test first lets the session finish its work and then looks. Where an
 * effect arrives late, a short runFor or runUntil comes before the check.
 */
#include <cstdio>

#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/control/AudioController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/voice/LanguageAudioLane.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "fakes/RunCommand.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SessionRig;

// A live service on pushed audio and a manual clock, with the tone synthesizer.
struct LaneService : test::IdleService {
    // Created in start, because it needs the executor of io, and empty until then.
    std::shared_ptr<FakeSynthesizer> synthesizer;

    void start(const std::string& settings = "", const std::function<void(LiveSessionConfig&)>& adjust = {})
    {
        synthesizer = std::make_shared<FakeSynthesizer>(io.get_executor());
        IdleService::start(settings, 0, [&](LiveSessionConfig& c) {
            c.synthesizer = synthesizer;
            c.monitorResources = false;
            // Runs after the defaults, so a test can replace or clear the synthesizer set above.
            // The check is needed because calling an empty std::function throws.
            if (adjust) adjust(c);
        });
    }
    // Waits for the controller's coroutine to finish, which is why tests can check hasLane
    // directly afterwards.
    void heartbeat(const std::string& code, const std::string& client = "v1")
    {
        await([&] { return session->roles().get<AudienceController>()->audioHeartbeat(code, client); });
    }
    // Counts matches instead of reporting whether there is one, so a repeated stop notice would
    // show up as 2.
    int audioAvailable(const std::string& code, bool available) const
    {
        int n = 0;
        for (const auto& e : all<PipelineEvent::AudioAvailable>())
            if (e.code == code && e.available == available) ++n;
        return n;
    }
    bool loggedPrefix(const std::string& prefix) const
    {
        for (const auto& m : logMessages())
            if (m.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

std::string run(const std::string& command) { return test::runCommand(command).out; }

TEST(LiveSessionLanes, AVisitorHeartbeatDuringAReplayGivesAPlayableStream)
{
    const std::vector<std::string> utterances{"Liebe Gemeinde, guten Morgen.", "Wir lesen aus dem Evangelium.",
                                              "Jesus erzählt ein Gleichnis."};
    SessionRig rig;
    const auto wav = (rig.dir / "predigt.wav").string();
    // The transcript returned here belongs to the WAV just written; the recognizer gets it below,
    // so both must come from the same call.
    const ScriptedTranscript transcript = test::writeSermon(wav, utterances, 1.0, 0);
    // The sermon is a tone, which the sound gate would hold back as music.
    rig.build(
        R"({"translationTimeout": 2, "soundGate": false})",
        [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, 2.0);
            c.recognizer = std::make_shared<ScriptedRecognizer>(rig.io.get_executor(), transcript, 0.0, true);
            c.translators = {{std::make_shared<FakeTranslator>(rig.io.get_executor(), "Test", 0.05)}};
            c.synthesizer = std::make_shared<FakeSynthesizer>(rig.io.get_executor(), 0.05);
            c.monitorResources = false;
        },
        false);
    // The session has to be live before the heartbeat, since a lane start outside a live service
    // is refused.
    rig.await([&] { return rig.session->start(); });
    rig.await([&] { return rig.session->roles().get<AudienceController>()->audioHeartbeat("fr", "besucher"); });
    ASSERT_TRUE(rig.probe().languages().lanes.contains("fr"));
    EXPECT_TRUE(rig.logged("Audio fr: Strom gestartet"));

    // Rebuilds the list on every call, so the runUntil condition below sees events that arrived
    // since its last look.
    auto spokenFr = [&] {
        std::vector<PipelineEvent::Spoken> out;
        for (const auto& e : rig.all<PipelineEvent::Spoken>())
            if (e.language == "fr") out.push_back(e);
        return out;
    };
    // Stops the test on a timeout, because the checks below read results that exist once audio has
    // been spoken.
    ASSERT_TRUE(rig.runUntil([&] { return spokenFr().size() >= utterances.size(); }, 20s));
    const auto available = rig.all<PipelineEvent::AudioAvailable>();
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front().code, "fr");
    EXPECT_TRUE(available.front().available);
    EXPECT_TRUE(rig.probe().languages().lanes.at("fr").playlistReady);

    // Spoken times are points on the session's time line: the stream start plus an offset into the
    // stream. None may therefore lie before the stream start.
    const auto streamStart = *rig.probe().languages().lanes.at("fr").streamStart;
    for (const auto& spoken : spokenFr()) {
        ASSERT_TRUE(spoken.at) << spoken.seq;
        EXPECT_GE(*spoken.at, streamStart);
    }
    const auto& sentences = rig.probe().commits().sentences;
    ASSERT_FALSE(sentences.empty());
    EXPECT_TRUE(sentences.front().timestamps.synthesized.contains("fr"));
    EXPECT_TRUE(sentences.front().timestamps.firstAudio.contains("fr"));
    // audioAt is an optional map, so it is checked before it is dereferenced.
    ASSERT_TRUE(sentences.front().timestamps.audioAt);
    EXPECT_TRUE(sentences.front().timestamps.audioAt->contains("fr"));

    // Every stage time reached the latency statistics, which the status rows show.
    LatencyReport report;
    // The report leaves the coroutine through the captured local, as the awaited wrapper itself
    // returns void.
    rig.await([&]() -> asio::awaitable<void> { report = co_await rig.session->latencyReport(); });
    ASSERT_TRUE(report.recognized);
    ASSERT_TRUE(report.languages.contains("fr"));
    const auto& fr = report.languages.at("fr");
    ASSERT_TRUE(fr.translated && fr.synthesized && fr.firstAudio);
    EXPECT_GE(fr.firstAudio->count, static_cast<std::int64_t>(utterances.size()));
    // A sentence is translated before it is heard, so the mean time to the translation should not
    // exceed the mean time to first audio.
    EXPECT_LE(fr.translated->mean, fr.firstAudio->mean);
    SessionInfo info;
    rig.await([&]() -> asio::awaitable<void> { info = co_await rig.session->status(); });
    // Without this flag the comparisons inside the loop would pass silently if the status had no
    // row for "fr".
    bool rowSeen = false;
    for (const auto& row : info.languages)
        if (row.code == "fr") {
            rowSeen = true;
            EXPECT_EQ(row.textLatency, report.textLatency("fr"));
            EXPECT_EQ(row.audioLatency, report.audioLatency("fr"));
        }
    EXPECT_TRUE(rowSeen);

    const fs::path folder = rig.dir / "hls" / "fr";
    EXPECT_TRUE(fs::exists(folder / "stream.m3u8"));
    EXPECT_TRUE(fs::exists(folder / "init.mp4"));
    int segments = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".m4s") ++segments;
    EXPECT_GT(segments, 2);
    // Needs ffprobe on the path. The 2>&1 folds its errors into the captured text, so a failed
    // probe shows its reason in the assertion message. The check compares nine characters, "aac"
    // plus a comma plus "48000" (3 + 1 + 5), which leaves out the line end and anything after it.
    const std::string probe =
        run("cd '" + folder.string() +
            "' && ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate "
            "-of csv=p=0 stream.m3u8 2>&1");
    EXPECT_EQ(probe.substr(0, 9), "aac,48000") << probe;

    rig.await([&] { return rig.session->stop(); });
    // Gives the closing events a moment to be delivered before the last one is compared.
    rig.runFor(5ms);
    EXPECT_TRUE(rig.probe().languages().lanes.empty());
    EXPECT_EQ(rig.all<PipelineEvent::AudioAvailable>().back(), (PipelineEvent::AudioAvailable{"fr", false}));
}

TEST(LiveSessionLanes, StartsOnlyWhenEveryConditionHolds)
{
    struct Case {
        std::string name;
        std::string settings;
        std::function<void(LiveSessionConfig&)> adjust;
        std::string code;
        // Defaults to true, so that just the row about a stopped service has to spell it out.
        bool live = true;
    };
    // Each row breaks one condition and leaves the rest at the LaneService defaults, so a lane
    // that starts points to the one check that failed to hold it back.
    const std::vector<Case> cases{
        {"not live", "", {}, "fr", false},
        {"source language", "", {}, "de"},
        {"unknown code", "", {}, "xx"},
        {"text only", "",
         [](LiveSessionConfig& c) {
             // The table is built before any service exists, so there is no io to take an executor
             // from; the system executor stands in. The set names "en" and not the "fr" that is
             // requested.
             c.synthesizer = std::make_shared<FakeSynthesizer>(asio::system_executor(), 0, std::set<std::string>{"en"});
         },
         "fr"},
        {"audio off", "", [](LiveSessionConfig& c) { c.audioEnabled = false; }, "fr"},
        {"no synthesizer", "", [](LiveSessionConfig& c) { c.synthesizer = nullptr; }, "fr"},
    };
    for (const auto& c : cases) {
        LaneService s;
        s.start(c.settings, c.adjust);
        if (!c.live) s.await([&] { return s.session->stop(); });
        // A refused start must also be silent. The line count is taken after the optional stop, so
        // that the stop's own log lines do not count.
        const auto lines = s.logMessages().size();
        s.await([&] { return s.probe().startLane(c.code); });
        EXPECT_FALSE(s.hasLane(c.code)) << c.name;
        EXPECT_EQ(s.logMessages().size(), lines) << c.name;
    }
}

TEST(LiveSessionLanes, TwoQuickStartsGiveOneLaneAndAStartAcrossAStopIsDropped)
{
    LaneService s;
    s.start();
    // Both starts are queued in one step, so the second can run while the first is still under way
    // and its lane is not yet in the map.
    s.onSession([&] {
        asio::co_spawn(s.session->strand(), s.probe().startLane("fr"), asio::detached);
        asio::co_spawn(s.session->strand(), s.probe().startLane("fr"), asio::detached);
    });
    ASSERT_TRUE(s.runUntil([&] { return s.hasLane("fr"); }));
    // Leaves time for a second start to log its line, which the exact count below would then
    // catch.
    s.runFor(20ms);
    int started = 0;
    for (const auto& m : s.logMessages())
        if (m == "Audio fr: Strom gestartet") ++started;
    EXPECT_EQ(started, 1);

    // The service ends while the lane start waits for its lane.
    s.onSession([&] {
        asio::co_spawn(s.session->strand(), s.probe().startLane("uk"), asio::detached);
        asio::co_spawn(s.session->strand(), s.session->stop(), asio::detached);
    });
    // Both flags are needed: before the stop begins, stopping is already false but live is still
    // true, and during the stop stopping is true.
    ASSERT_TRUE(s.runUntil([&] { return !s.session->service().stopping && !s.session->service().live; }));
    // Leaves time for the interrupted start to finish, so that a lane stored after the stop would
    // be noticed.
    s.runFor(50ms);
    EXPECT_FALSE(s.hasLane("uk"));
    EXPECT_FALSE(s.hasLane("fr"));
    // A start that is dropped must also take its code out of the set of lanes being started.
    EXPECT_TRUE(s.probe().languages().startingLanes.empty());
    EXPECT_FALSE(s.logged("Audio uk: Strom gestartet"));
}

TEST(LiveSessionLanes, AFolderThatCannotBeWrittenBacksOffAndLogsOnce)
{
    LaneService s;
    s.start();
    // A plain file where the language's folder belongs.
    test::writeText(s.dir / "hls" / "fr", "kein Ordner");
    s.heartbeat("fr");
    EXPECT_FALSE(s.hasLane("fr"));
    int errors = 0;
    // Recounts from zero on each call, so a result covers the whole log so far and not just the
    // new lines.
    auto countErrors = [&] {
        errors = 0;
        for (const auto& m : s.logMessages())
            if (m.rfind("Audio fr: Strom nicht gestartet (", 0) == 0) ++errors;
        return errors;
    };
    EXPECT_EQ(countErrors(), 1);
    // The clock is manual, so this is 5 s after the failed start. The heartbeat comes from another
    // client, which shows that the waiting time belongs to the language and not to the visitor.
    s.clock->advance(5);
    s.heartbeat("fr", "v2");
    EXPECT_EQ(countErrors(), 1) << "no retry within 30 s";
    fs::remove(s.dir / "hls" / "fr");
    // This is 5 + 26 = 31 s after the failure but just 26 s after the second heartbeat. The retry
    // can succeed here only if the 30 s run from the failure and the heartbeat in between did not
    // extend them.
    s.clock->advance(26);
    s.heartbeat("fr", "v3");
    EXPECT_TRUE(s.hasLane("fr"));
    EXPECT_EQ(countErrors(), 1);
}

TEST(LiveSessionLanes, ALanguageCodeThatIsNoPlainNameNeverReachesTheDisk)
{
    LaneService s;
    // The code of a stored language table that points out of the stream root.
    const std::string settings =
        R"({"languages": [{"code": "../aussen", "nativeName": "X", "englishName": "X", "rtl": false, "offered": true},
                          {"code": "fr", "nativeName": "Français", "englishName": "French", "rtl": false, "offered": true}]})";
    // Joined to the stream root, the code gives hls/../aussen, which is this folder. The file is
    // written before the start so that cleaning at startup would hit it.
    test::writeText(s.dir / "aussen" / "stream.m3u8", "#EXTM3U\n");
    s.start(settings);
    EXPECT_TRUE(fs::exists(s.dir / "aussen" / "stream.m3u8")) << "a folder outside the root is never cleaned";
    // Calls the lane start directly, so the folder name is tested at the last step before the
    // disk. Unlike the refusals in StartsOnlyWhenEveryConditionHolds, this one leaves a log line.
    s.await([&] { return s.probe().startLane("../aussen"); });
    EXPECT_FALSE(s.hasLane("../aussen"));
    EXPECT_TRUE(s.logged("Audio ../aussen: Strom nicht gestartet (kein gültiger Ordnername)"));
    EXPECT_TRUE(fs::exists(s.dir / "aussen" / "stream.m3u8"));
}

TEST(LiveSessionLanes, StopsAfterTheIdleTimeWithoutHeartbeats)
{
    LaneService s;
    s.start(R"({"idleStreamStopSeconds": 90})");
    s.heartbeat("fr");
    ASSERT_TRUE(s.hasLane("fr"));
    // The lane may stop from 10 + 90 = 100 s after the heartbeat. At 99 s it must still run; the
    // further 1.5 s below make 100.5 s, just past the limit.
    s.clock->advance(99);
    // The listener check is run by hand, because advancing the manual clock is not relied on to
    // trigger it.
    s.await([&] { return s.probe().listenerTick(); });
    EXPECT_TRUE(s.hasLane("fr")) << "90 s count from 10 s after the last heartbeat";
    s.clock->advance(1.5);
    s.await([&] { return s.probe().listenerTick(); });
    EXPECT_FALSE(s.hasLane("fr"));
    EXPECT_TRUE(s.logged("Audio fr: 90 s ohne Hörer, Stimme gestoppt"));
    s.runFor(5ms);
    // The stop must be announced exactly once.
    EXPECT_EQ(s.audioAvailable("fr", false), 1);
}

TEST(LiveSessionLanes, TimingReportsBecomeSentenceTimesAndSpokenEvents)
{
    LaneService s;
    // A translator that never answers in time: the lane speaks nothing of its own.
    s.start("", [&](LiveSessionConfig& c) {
        c.translators = {{std::make_shared<FakeTranslator>(s.io.get_executor(), "Test", 1000)}};
    });
    s.heartbeat("fr");
    ASSERT_TRUE(s.hasLane("fr"));
    s.await([&] { return s.probe().commit({SegmentedSentence{1, "Guten Morgen.", 0.0, 1.0}}); });
    ASSERT_FALSE(s.probe().commits().sentences.empty());
    // The session's own sequence number is read back, since the timing reports are matched to
    // sentences by it.
    const auto seq = s.probe().commits().sentences.back().seq;
    const double streamStart = *s.probe().languages().lanes.at("fr").streamStart;
    // Four reports lead to two Spoken events. The synthesized stage only stamps the sentence;
    // first audio for "fr" is announced at the stream start plus 2.5 s; the report for seq + 7
    // matches no sentence and is dropped; the one for "uk" is announced without a time, because no
    // lane gives a stream start to add 1.0 to.
    s.await([&] { return s.probe().recordLaneTiming({seq, "fr", LaneStage::synthesized, 10.0, std::nullopt}); });
    s.await([&] { return s.probe().recordLaneTiming({seq, "fr", LaneStage::firstAudio, 11.0, 2.5}); });
    s.await([&] { return s.probe().recordLaneTiming({seq + 7, "fr", LaneStage::firstAudio, 12.0, 3.0}); });
    s.await([&] { return s.probe().recordLaneTiming({seq, "uk", LaneStage::firstAudio, 13.0, 1.0}); });
    s.runFor(5ms);
    const auto& stamps = s.probe().commits().sentences.back().timestamps;
    EXPECT_EQ(stamps.synthesized.at("fr"), 10.0);
    EXPECT_EQ(stamps.firstAudio.at("fr"), 11.0);
    ASSERT_TRUE(stamps.audioAt);
    EXPECT_EQ(stamps.audioAt->at("fr"), streamStart + 2.5);
    EXPECT_FALSE(stamps.audioAt->contains("uk")) << "no lane, no stream start";
    const auto spoken = s.all<PipelineEvent::Spoken>();
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[0], (PipelineEvent::Spoken{seq, "fr", streamStart + 2.5}));
    EXPECT_EQ(spoken[1], (PipelineEvent::Spoken{seq, "uk", std::nullopt}));
}

TEST(LiveSessionLanes, StatusRowsAndRawAudioInOrder)
{
    LaneService s;
    s.start();
    // "uk" starts first on purpose: the rows must come out with "fr" first, so an order that
    // followed the starts would fail.
    s.heartbeat("uk");
    s.heartbeat("fr");
    std::vector<LaneStatus> rows;
    s.onSession([&] { rows = s.probe().laneStatuses(); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, "fr");
    EXPECT_EQ(rows[1].code, "uk");
    EXPECT_EQ(rows[0].voice, "Teststimme fr");
    EXPECT_EQ(rows[0].listeners, 1);

    std::optional<PCMSubscription> subscription;
    s.await([&]() -> asio::awaitable<void> {
        subscription = co_await s.session->roles().get<AudioController>()->pcmSubscribe("fr");
    });
    ASSERT_TRUE(subscription);
    s.onSession([&] {
        // Publishes three chunks of two samples each, (1, -1), (2, -2) and (3, -3), so the first
        // sample tells which chunk a frame came from.
        for (std::int16_t i = 1; i <= 3; ++i) s.probe().publishPCM("fr", {i, static_cast<std::int16_t>(-i)}, 16000);
    });
    std::vector<std::string> frames;
    s.await([&]() -> asio::awaitable<void> {
        for (int i = 0; i < 3; ++i)
            if (auto f = co_await subscription->frames.next()) frames.push_back(*f);
    });
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Eight bytes are four ahead of the samples plus two samples of two bytes each.
        ASSERT_EQ(frames[i].size(), 8u);
        // The sample rate is stored low byte first: 16000 is 0x3E80, so the bytes are 0x80 and
        // 0x3E, and 128 + 62 * 256 gives 16000. The casts matter because 0x80 in a signed char
        // would be negative and spoil the result.
        EXPECT_EQ(static_cast<unsigned char>(frames[i][0]) | static_cast<unsigned char>(frames[i][1]) << 8, 16000);
        // Byte 4 is the low byte of the first sample, so the values 1, 2, 3 prove that the frames
        // kept their order.
        EXPECT_EQ(frames[i][4], static_cast<char>(i + 1));
    }
    // A subscriber whose stream ends is removed.
    {
        // Moving the stream into a local destroys it at the end of the block, as when a client
        // goes away without unsubscribing.
        auto gone = std::move(subscription->frames);
    }
    subscription.reset();
    s.runFor(10ms);
    // With its last subscriber gone, the language's entry itself must disappear, not just become
    // empty.
    EXPECT_FALSE(s.probe().languages().pcmSubscribers.contains("fr"));
}

TEST(LiveSessionLanes, UnsubscribingEndsOnlyTheNamedRawAudioStream)
{
    LaneService s;
    s.start();
    s.heartbeat("fr");
    std::optional<PCMSubscription> first, second;
    s.await([&]() -> asio::awaitable<void> {
        first = co_await s.session->roles().get<AudioController>()->pcmSubscribe("fr");
        second = co_await s.session->roles().get<AudioController>()->pcmSubscribe("fr");
    });
    ASSERT_TRUE(first && second);
    // Texts that only look like the id, or the id under another language, name nobody.
    const std::string id = first->id;
    // The id must match as exact text: a leading zero, a trailing space, a non-number and a number
    // beyond the 64-bit range all have to be ignored without an error.
    for (const auto& [language, text] : std::vector<std::pair<std::string, std::string>>{
             {"fr", "0" + id}, {"fr", id + " "}, {"fr", "x"}, {"uk", id}, {"fr", "99999999999999999999999"}})
        s.await([&] { return s.session->roles().get<AudioController>()->pcmUnsubscribe(language, text); });
    EXPECT_EQ(s.probe().languages().pcmSubscribers.at("fr").size(), 2u);

    s.await([&] { return s.session->roles().get<AudioController>()->pcmUnsubscribe("fr", id); });
    // Starts with a text so that the empty value checked below can come only from the read: an
    // ended stream yields no value.
    std::optional<std::string> ended = std::string("still open");
    s.await([&]() -> asio::awaitable<void> { ended = co_await first->frames.next(); });
    EXPECT_FALSE(ended);
    // Published after the first stream has ended, to show that the second one still receives
    // audio.
    s.onSession([&] { s.probe().publishPCM("fr", {7, 7}, 16000); });
    std::optional<std::string> frame;
    s.await([&]() -> asio::awaitable<void> { frame = co_await second->frames.next(); });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 8u);
    EXPECT_EQ(s.probe().languages().pcmSubscribers.at("fr").size(), 1u);
}

TEST(LiveSessionLanes, ASpeedChangeReachesTheRunningLanes)
{
    LaneService s;
    s.start(R"({"sourceDefaultsVersion": 1, "sourceLanguage": "de"})");
    s.heartbeat("fr");
    ASSERT_TRUE(s.hasLane("fr"));
    // Fetched before the change, so the values read later come from the lane that was already
    // running and not from a new one.
    const auto lane = s.probe().languages().lanes.at("fr").lane;

    s.await([&]() -> asio::awaitable<void> {
        co_await s.session->roles().get<SettingsController>()->updateSettings(
            R"({"speed": {"catchUpStartBacklog": 1.0, "catchUpMaxRate": 1.3, "skipBacklog": 9}})");
    });
    s.runFor(20ms);
    const AppSettings& settings = s.session->settings();
    ASSERT_EQ(settings.speed.catchUpMaxRate, 1.3);
    LaneTempo tempo;
    double skip = 0;
    s.await([&]() -> asio::awaitable<void> {
        tempo = co_await lane->tempo();
        skip = co_await lane->skipSeconds();
    });
    EXPECT_EQ(tempo, settings.speed.laneTempo());
    EXPECT_EQ(tempo.rateStartBacklog, 1.0);
    // Comparing with the settings shows that the lane follows them; the fixed 9 below shows that
    // the update was really applied, as two unchanged defaults would also be equal.
    EXPECT_EQ(skip, settings.audioBacklogSkipSeconds);
    EXPECT_EQ(skip, 9);
}

TEST(LiveSessionLanes, ASpeedChangeDuringALaneStartStillReachesTheLane)
{
    LaneService s;
    s.start(R"({"sourceDefaultsVersion": 1, "sourceLanguage": "de"})");
    bool changed = false;
    s.await([&]() -> asio::awaitable<void> {
        // A reference to the session's own state, so the loop below sees the start progress.
        auto& lanes = s.probe().languages();
        // Spawned and not awaited: waiting for the heartbeat would skip the moment between the
        // start and the stored lane that this test is after.
        asio::co_spawn(s.session->strand(), s.session->roles().get<AudienceController>()->audioHeartbeat("fr", "v1"),
                       asio::detached);
        // Wait until the lane is being started but not yet stored, then change the speed.
        for (int i = 0; i < 1000 && !changed; ++i) {
            if (lanes.startingLanes.contains("fr") && !lanes.lanes.contains("fr")) {
                // A real copy, taken before the save, because applySpeedSettings is handed the
                // settings as they were before the change.
                const AppSettings old = s.session->settings();
                s.probe().saveSettings([](AppSettings& a) {
                    a.speed.catchUpMaxRate = 1.3;
                    a.audioBacklogSkipSeconds = 9;
                });
                // The lane is not in the map yet, so the change cannot reach it from there. The
                // lane start itself has to pick up the new values before it is done.
                co_await s.probe().applySpeedSettings(old);
                changed = true;
            } else {
                // Gives up the strand for one turn. Without this the loop would hold it, and the
                // lane start could not move on.
                co_await asio::post(s.session->strand(), asio::use_awaitable);
            }
        }
    });
    ASSERT_TRUE(changed);
    ASSERT_TRUE(s.runUntil([&] { return s.hasLane("fr"); }));
    const auto lane = s.probe().languages().lanes.at("fr").lane;
    LaneTempo tempo;
    double skip = 0;
    s.await([&]() -> asio::awaitable<void> {
        tempo = co_await lane->tempo();
        skip = co_await lane->skipSeconds();
    });
    // Both values were set while the lane was still starting, so a lane that kept the settings
    // from the beginning of its start would fail here.
    EXPECT_EQ(tempo.maxRate, 1.3);
    EXPECT_EQ(skip, 9);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
