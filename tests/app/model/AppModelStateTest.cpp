// The model's state after creation, its start-up and the mirroring of the engine.

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// Drives an AppModel with hand-built snapshots and events and checks the state it then shows.
// Input goes in two ways: a direct call of applyStatus or handleEvent, whose effect on the model
// can be checked at once, or a push into the scripted engine's streams, which arrives later and
// has to be awaited with until(). Calls the model makes to the engine are recorded as text and
// counted, also after until(), while settle() comes before a check that nothing more happened.
// Time is moved by hand through the fixture's clock, so intervals are exact. What the engine
// should hold at start-up is set before make().
LanguageStatus lang(std::string code, std::int64_t readers = 0, std::optional<bool> always = std::nullopt)
{
    LanguageStatus s(code, code, false, true, true, readers, 0, std::nullopt, std::nullopt, "");
    s.always = always;
    return s;
}

// The default languages include "en", the model's initial control language, so a plain snapshot
// triggers no fallback. Flipping live is also the cheap way to get a snapshot that differs from
// the last one.
SessionInfo liveStatus(bool live, std::vector<LanguageStatus> languages = {lang("de"), lang("en")})
{
    SessionInfo s;
    s.live = live;
    s.scene = Scene::sermon;
    s.languages = std::move(languages);
    return s;
}

// The connected lambda holds this, so a Counter has to stay where it was built, and alive, while m
// can still emit the signal. A copy would keep its own n, which no signal raises.
struct Counter {
    int n = 0;
    Counter(AppModel& m, void (AppModel::*signal)())
    {
        QObject::connect(&m, signal, [this] { ++n; });
    }
};

TEST_F(AppModelFixture, AFreshModelShowsTheDefaults)
{
    auto& m = make();
    EXPECT_EQ(m.port(), 8080);
    EXPECT_EQ(m.controlLanguage(), "en");
    EXPECT_EQ(m.audioKind(), "device");
    EXPECT_EQ(m.scene(), Scene::pause);
    EXPECT_EQ(m.source(), SourceLanguage::de());
    EXPECT_FALSE(m.listen().on);
    EXPECT_EQ(m.listen().volume, 0.8);
    EXPECT_EQ(m.listen().source, "input");
    EXPECT_TRUE(m.sentences().empty());
    EXPECT_TRUE(m.logLines().empty());
    EXPECT_TRUE(m.devices().empty());
    EXPECT_TRUE(m.lanes().empty());
    EXPECT_EQ(m.meter().ballistics.barDb, -60);
    // Silence is measured from the model's creation until something loud is heard.
    EXPECT_EQ(m.lastLoud(), clock->now());
    EXPECT_FALSE(m.hasResumeRecorder());
    EXPECT_TRUE(m.resumeWritable());
}

TEST_F(AppModelFixture, TheStartTaskReadsTheSettingsAndStartsTheServerUnlessNoStart)
{
    // The start task reads these values from the engine, so they have to be in place before
    // make().
    engine->network = AppNetworkSettings{9100, "kirche.example"};
    engine->audio = AppAudioSettings{"replay", std::nullopt, 3, "PULT", std::string("/tmp/a.wav")};
    engine->devices = {AudioDeviceInfo{"mic", "Mikro", 4}};
    // An empty argument list carries no --no-start, so here the server does start, on the stored
    // port 9100.
    auto& m = make(std::vector<std::string>{});
    ASSERT_TRUE(until([&] { return m.serverRunning(); }));
    EXPECT_EQ(m.port(), 9100);
    EXPECT_EQ(m.publicAddress(), "kirche.example");
    EXPECT_EQ(m.audioKind(), "replay");
    EXPECT_EQ(m.replayFile(), "/tmp/a.wav");
    EXPECT_EQ(m.devices().size(), 1u);
    EXPECT_EQ(engine->count("startServer 9100"), 1u);
    // until() returns as soon as the server counts as running; the starting flag is looked at once
    // the rest of the start has run out.
    settle();
    EXPECT_FALSE(m.serverStarting());
}

TEST_F(AppModelFixture, APortOnTheCommandLineWinsOverTheStoredOne)
{
    engine->network = AppNetworkSettings{9100, ""};
    auto s = setup({"--no-start"});
    s.port = 9000;
    auto& m = make(std::move(s));
    EXPECT_EQ(m.port(), 9000);
    // The port is checked a second time after settle(), so that a stored 9100 arriving late from
    // the engine would show.
    settle();
    EXPECT_EQ(m.port(), 9000);
    // With --no-start neither port may be started; the sum covers both in one check.
    EXPECT_EQ(engine->count("startServer 9000") + engine->count("startServer 9100"), 0u);
}

TEST_F(AppModelFixture, EqualSnapshotsNotifyNobodyAndReadersAreSummed)
{
    auto& m = make();
    Counter status(m, &AppModel::statusChanged), lanes(m, &AppModel::sessionLiveChanged);
    int rows = 0;
    // rowsInserted comes once per inserted range, not per row. Two signals for two lanes therefore
    // mean that each lane is inserted on its own.
    QObject::connect(&m.laneRows(), &QAbstractItemModel::rowsInserted, [&rows] { ++rows; });
    SessionInfo s = liveStatus(true, {lang("de", 2), lang("en", 3), lang("fr", 4)});
    s.lanes = std::vector<LaneStatus>(2);
    m.applyStatus(s);
    EXPECT_EQ(m.readers(), 9);
    EXPECT_EQ(status.n, 1);
    EXPECT_EQ(lanes.n, 1);
    EXPECT_EQ(rows, 2);
    // The same snapshot again: the three counts have to stay as they were.
    m.applyStatus(s);
    EXPECT_EQ(status.n, 1);
    EXPECT_EQ(lanes.n, 1);
    EXPECT_EQ(rows, 2);
}

TEST_F(AppModelFixture, TheListenStatusWaitsWhileTheVolumeIsDragged)
{
    auto& m = make();
    // The new volume shows at once but goes to the engine a little later. Until then a status that
    // still carries another volume, here 0.9, must not pull the slider back.
    m.setListenVolume(0.3);
    SessionInfo s = liveStatus(false);
    s.listen = ListenStatus{true, 0.9, "Kopfhörer", false, std::nullopt, "input"};
    m.applyStatus(s);
    EXPECT_EQ(m.listen().volume, 0.3);
    clock->advance(0.05);
    ASSERT_TRUE(until([&] { return engine->count("setListening - 0.3") == 1; }));
    settle();
    // s was already applied above, and an equal snapshot changes nothing. A different one in
    // between makes s count as news again, so its 0.9 can be taken over.
    m.applyStatus(liveStatus(true));
    m.applyStatus(s);
    EXPECT_EQ(m.listen().volume, 0.9);
}

TEST_F(AppModelFixture, ALocalInterfaceEditIsNotOverwrittenForOneAndAHalfSeconds)
{
    auto& m = make();
    InterfaceOutputSettings edit;
    edit.language = "fr";
    m.setInterfaceSettings(edit);
    m.saveInterfaceOutput(edit, true);
    SessionInfo s = liveStatus(false);
    InterfaceOutputStatus out;
    out.language = "uk";
    out.channels = "3/4";
    s.interfaceOutput = out;
    // 1.0 s after the edit is inside the 1.5 s, so "fr" stays; the further 0.6 s below make 1.6 s,
    // and the engine's "uk" is taken.
    clock->advance(1.0);
    m.applyStatus(s);
    EXPECT_EQ(m.interfaceSettings().language, "fr");
    clock->advance(0.6);
    // Puts a different snapshot between the two uses of s, as the second would otherwise equal the
    // last one and be passed over.
    m.applyStatus(liveStatus(true));
    m.applyStatus(s);
    EXPECT_EQ(m.interfaceSettings().language, "uk");
    // The engine reports the channels as the text "3/4"; the model holds them parsed, with 3 as
    // the first channel.
    EXPECT_EQ(m.interfaceSettings().channels, (InterfaceChannels{3, false, false}));
}

TEST_F(AppModelFixture, TheControlLanguageIsKeptOnlyWhileLiveAndAgainAfterFiveMinutes)
{
    auto& m = make();
    m.applyStatus(liveStatus(false));
    settle();
    EXPECT_EQ(engine->count("keepLanguage en"), 0u);
    m.applyStatus(liveStatus(true));
    ASSERT_TRUE(until([&] { return engine->count("keepLanguage en") == 1; }));
    clock->advance(299);
    // The extra language makes this snapshot differ from the last, so the missing call is due to
    // the time, 299 s of 300, and not to an unchanged status.
    m.applyStatus(liveStatus(true, {lang("de"), lang("en"), lang("fr")}));
    settle();
    EXPECT_EQ(engine->count("keepLanguage en"), 1u);
    // 299 + 2 = 301 s since the first call, just past the five minutes.
    clock->advance(2);
    m.applyStatus(liveStatus(true));
    ASSERT_TRUE(until([&] { return engine->count("keepLanguage en") == 2; }));
    // A newly chosen language does not wait for the five minutes of the former one, and is sent
    // once.
    m.setControlLanguage("fr");
    m.applyStatus(liveStatus(true, {lang("de"), lang("en"), lang("fr")}));
    ASSERT_TRUE(until([&] { return engine->count("keepLanguage fr") == 1; }));
}

TEST_F(AppModelFixture, TheControlLanguageFallsBackAndReturns)
{
    auto& m = make();
    // "en" is gone. "de" is the sermon language and no candidate; "es", marked as always on, is
    // taken before "fr", though "fr" stands first.
    m.applyStatus(liveStatus(false, {lang("de"), lang("fr"), lang("es", 0, true)}));
    EXPECT_EQ(m.controlLanguage(), "es");
    m.applyStatus(liveStatus(false, {lang("de"), lang("fr"), lang("en")}));
    EXPECT_EQ(m.controlLanguage(), "en");

    // Picking a language in between forgets the fallback.
    m.applyStatus(liveStatus(false, {lang("de"), lang("fr"), lang("es", 0, true)}));
    EXPECT_EQ(m.controlLanguage(), "es");
    m.setControlLanguage("fr");
    // "en" is back, but the operator chose "fr" in the meantime. If the fallback were still
    // remembered, the model would jump to "en" here.
    m.applyStatus(liveStatus(false, {lang("de"), lang("fr"), lang("es"), lang("en")}));
    EXPECT_EQ(m.controlLanguage(), "fr");

    // Nothing besides the sermon language: the choice stays.
    m.applyStatus(liveStatus(false, {lang("de")}));
    EXPECT_EQ(m.controlLanguage(), "fr");
}

// The seq identifies a sentence: sending the same seq again replaces the earlier one.
Sentence sentence(std::int64_t seq, std::map<std::string, std::string> translations = {})
{
    Sentence s(seq, SourceLanguage::de(), "Satz " + std::to_string(seq));
    s.translations = std::move(translations);
    return s;
}

TEST_F(AppModelFixture, SentencesAreReplacedMovedAndLimitedToFifty)
{
    auto& m = make();
    m.handleEvent(PipelineEvent::Partial{"halb", SourceLanguage::de()});
    EXPECT_EQ(m.partialText(), "halb");
    for (int i = 1; i <= 3; ++i) m.handleEvent(PipelineEvent::Sentence{sentence(i)});
    EXPECT_EQ(m.partialText(), "");
    // Seq 1 again, now translated: the old entry goes and the new one is put at the end, so the
    // order becomes 2, 3, 1. Its translation gets the current time.
    m.handleEvent(PipelineEvent::Sentence{sentence(1, {{"en", "one"}})});
    ASSERT_EQ(m.sentences().size(), 3u);
    EXPECT_EQ(m.sentences().back().seq, 1);
    EXPECT_EQ(m.sentences().back().translatedAt.at("en"), clock->now());
    // 48 more make 51, one too many. The front one, seq 2, is dropped, which leaves 3, 1, 4 to 51.
    for (int i = 4; i <= 51; ++i) m.handleEvent(PipelineEvent::Sentence{sentence(i)});
    ASSERT_EQ(m.sentences().size(), 50u);
    EXPECT_EQ(m.sentences().front().seq, 3);
}

TEST_F(AppModelFixture, TranslationPiecesKeepTheirFirstTime)
{
    auto& m = make();
    m.handleEvent(PipelineEvent::Sentence{sentence(7)});
    const auto before = m.sentences();
    // No sentence has seq 99, so the piece is dropped without a trace.
    m.handleEvent(PipelineEvent::Translation{99, "fr", "rien"});
    EXPECT_EQ(m.sentences(), before);
    m.handleEvent(PipelineEvent::Translation{7, "fr", "un"});
    const double first = clock->now();
    clock->advance(3);
    // A piece carries the whole text so far and replaces the former one; appending would give
    // "unun deux". The time stays that of the first piece, as it tells when the translation began
    // to show.
    m.handleEvent(PipelineEvent::Translation{7, "fr", "un deux"});
    EXPECT_EQ(m.sentences()[0].translations.at("fr"), "un deux");
    EXPECT_EQ(m.sentences()[0].translatedAt.at("fr"), first);
    m.handleEvent(PipelineEvent::TranslationFailed{7});
    EXPECT_TRUE(m.sentences()[0].failed);
    // The control language's piece brings a fresh latency report.
    m.handleEvent(PipelineEvent::Translation{7, "en", "one"});
    ASSERT_TRUE(until([&] { return m.latency().languages.count("en") == 1; }));
}

TEST_F(AppModelFixture, ALiveEventStartsAnEmptyTranscript)
{
    auto& m = make();
    m.handleEvent(PipelineEvent::Sentence{sentence(1)});
    m.handleEvent(PipelineEvent::Partial{"x", SourceLanguage::de()});
    // The end of a service clears the half-spoken text but leaves the transcript to read; the
    // start of the next one empties it.
    m.handleEvent(PipelineEvent::Live{false});
    EXPECT_EQ(m.sentences().size(), 1u);
    EXPECT_EQ(m.partialText(), "");
    m.handleEvent(PipelineEvent::Live{true});
    EXPECT_TRUE(m.sessionLive());
    EXPECT_TRUE(m.sentences().empty());
}

TEST_F(AppModelFixture, OnlyALevelAboveOneHundredthCountsAsLoud)
{
    auto& m = make();
    const double created = clock->now();
    clock->advance(10);
    // The limit is exclusive: 0.01 is shown as the level but does not move lastLoud, 0.011 does.
    m.handleEvent(PipelineEvent::InputLevel{0.01});
    EXPECT_EQ(m.lastLoud(), created);
    EXPECT_EQ(m.inputLevel(), 0.01);
    m.handleEvent(PipelineEvent::InputLevel{0.011});
    EXPECT_EQ(m.lastLoud(), clock->now());
    // The meter keeps its time on the clock's reference date scale, not on that of now().
    EXPECT_EQ(m.meter().lastFeed, clock->sinceReferenceDate());
    clock->advance(4);
    // silentSeconds is brought up to date by sampling, here 4 s after the last loud level.
    m.sampleStats();
    EXPECT_EQ(m.silentSeconds(), 4);
    EXPECT_TRUE(m.loudSeen());
}

// A service's silence counts from its start, and before any sound none was heard: a window
// open for a minute does not make a service that just started "silent for 60 s".
TEST_F(AppModelFixture, TheSilenceOfAServiceCountsFromItsStart)
{
    auto& m = make();
    EXPECT_FALSE(m.loudSeen());
    clock->advance(60);
    m.sampleStats();
    EXPECT_EQ(m.silentSeconds(), 60);
    m.handleEvent(PipelineEvent::Live{true});
    // The start of a service sets the silence to 0 without waiting for a sample. It moves lastLoud
    // although nothing was heard, so loudSeen has to tell the two cases apart.
    EXPECT_EQ(m.silentSeconds(), 0);
    EXPECT_EQ(m.lastLoud(), clock->now());
    clock->advance(3);
    m.sampleStats();
    EXPECT_EQ(m.silentSeconds(), 3);
    EXPECT_FALSE(m.loudSeen());
    m.handleEvent(PipelineEvent::InputLevel{0.5});
    EXPECT_TRUE(m.loudSeen());
}

TEST_F(AppModelFixture, LaneLevelsReplaceTheShownLevelsAtMostTwiceASecond)
{
    auto& m = make();
    auto levels = [](std::vector<std::string> codes, double peak) {
        std::vector<LaneLevel> out;
        for (auto& c : codes) out.push_back(LaneLevel{c, peak, 0, 0, 0, 0, 0});
        return PipelineEvent::LaneLevels{out};
    };
    clock->advance(1);
    m.handleEvent(levels({"en", "fr"}, 0.5));
    EXPECT_EQ(m.laneLive().at("en").peak, 0.5);
    clock->advance(0.2);
    // Only 0.2 s after the last change the shown peak stays 0.5, while the meter is fed with every
    // event.
    m.handleEvent(levels({"en", "fr"}, 0.25));
    EXPECT_EQ(m.laneLive().at("en").peak, 0.5);
    EXPECT_EQ(m.laneMeters().at("en").lastFeed, clock->sinceReferenceDate());
    // Still within the half second, but "uk" is new: a changed set of lanes is shown at once.
    m.handleEvent(levels({"en", "fr", "uk"}, 0.125));
    EXPECT_EQ(m.laneLive().size(), 3u);
    m.handleEvent(levels({"en"}, 0.1));
    // 0.6 s is beyond the half second, so the next levels replace the shown ones.
    clock->advance(0.6);
    m.handleEvent(levels({"en"}, 0.3));
    EXPECT_EQ(m.laneLive().at("en").peak, 0.3);
    // A lane that went keeps its meter.
    EXPECT_EQ(m.laneMeters().count("uk"), 1u);
}

TEST_F(AppModelFixture, InterfaceLinePeaksTakeTheLastLineOfACode)
{
    auto& m = make();
    InterfaceLevel level;
    level.peak = 0.4;
    level.rms = 0.2;
    level.lines = std::vector<InterfaceLineLevel>{{"en", 0.1, 0}, {"en", 0.3, 0}, {"fr", 0.2, 0}};
    m.handleEvent(PipelineEvent::InterfaceLevel{level});
    EXPECT_EQ(m.interfaceRMS(), 0.2);
    EXPECT_EQ(m.interfaceLinePeaks(), (std::map<std::string, double>{{"en", 0.3}, {"fr", 0.2}}));
    // An event without lines leaves the last line peaks standing; only the overall values change.
    level.lines.reset();
    level.rms = 0.1;
    m.handleEvent(PipelineEvent::InterfaceLevel{level});
    EXPECT_EQ(m.interfaceLinePeaks().size(), 2u);
}

TEST_F(AppModelFixture, TheLogKeepsItsLastFiveHundredLinesFromTheStream)
{
    auto& m = make();
    for (int i = 0; i < 502; ++i) engine->pushLog(AppLogLine(1, LogLevel::info, "Zeile " + std::to_string(i)));
    // Lines come through the stream, so the test waits for the last one. Of 0 to 501 the first two
    // fall out, which leaves "Zeile 2" at the front.
    ASSERT_TRUE(until([&] { return !m.logLines().empty() && m.logLines().back().message == "Zeile 501"; }));
    EXPECT_EQ(m.logLines().size(), 500u);
    EXPECT_EQ(m.logLines().front().message, "Zeile 2");
}

TEST_F(AppModelFixture, StatusEventsAndHistoryArriveThroughTheStreams)
{
    auto& m = make();
    engine->pushStatus(liveStatus(true));
    // The song the sound gate shows the visitors is not the operator's scene.
    engine->pushEvent(PipelineEvent::Scene{Scene::intercessions, true});
    engine->pushEvent(PipelineEvent::Scene{Scene::song});
    engine->pushHistory(AppHistoryState{std::string("Netzwerk (Port, Adresse)"), std::nullopt});
    // Scene and history come through separate streams with no order between them, so both are
    // awaited.
    ASSERT_TRUE(until([&] { return m.scene() == Scene::song && m.undoTitle().has_value(); }));
    engine->pushEvent(PipelineEvent::Scene{Scene::sermon, true});
    // Paused follows the scene event in the same stream. Once it has taken effect, the scene event
    // before it has been handled too, and the scene can be checked.
    engine->pushEvent(PipelineEvent::Paused{true});
    ASSERT_TRUE(until([&] { return m.paused(); }));
    EXPECT_EQ(m.scene(), Scene::song);
    EXPECT_EQ(*m.undoTitle(), "Netzwerk (Port, Adresse)");
    EXPECT_TRUE(m.sessionLive());
    EXPECT_FALSE(m.redoTitle());
}

TEST_F(AppModelFixture, TheInputMeterRunsWhileShownAndTheWindowIsVisible)
{
    auto& m = make();
    // A shown meter in a hidden window must not be switched on in the engine.
    platform->isVisible = false;
    m.inputMeterShown(true);
    settle();
    EXPECT_EQ(engine->count("setInputMeterVisible 1"), 0u);
    platform->isVisible = true;
    // 30 s pass while no levels are measured. They must not count as silence, so becoming visible
    // starts the count anew.
    clock->advance(30);
    platform->visibilityHandler();
    ASSERT_TRUE(until([&] { return engine->count("setInputMeterVisible 1") == 1; }));
    EXPECT_EQ(m.silentSeconds(), 0);
    EXPECT_EQ(m.lastLoud(), clock->now());
    m.inputMeterShown(false);
    // The second false has no shown view left to end: the count stays at 0 rather than going
    // negative, and the engine gets no second call.
    m.inputMeterShown(false);
    ASSERT_TRUE(until([&] { return engine->count("setInputMeterVisible 0") == 1; }));
    settle();
    EXPECT_EQ(engine->count("setInputMeterVisible 0"), 1u);
    EXPECT_EQ(m.inputMeterViews(), 0);
    // The switches reach the engine in the order they were made.
    m.inputMeterShown(true);
    m.inputMeterShown(false);
    m.inputMeterShown(true);
    settle();
    auto calls = engine->calls();
    std::vector<std::string> meter;
    for (auto& c : calls)
        if (c.starts_with("setInputMeterVisible")) meter.push_back(c);
    // The record goes back to the model's creation, so the first two entries stem from the
    // switches above.
    EXPECT_EQ(meter,
              (std::vector<std::string>{"setInputMeterVisible 1", "setInputMeterVisible 0", "setInputMeterVisible 1",
                                        "setInputMeterVisible 0", "setInputMeterVisible 1"}));
}

TEST_F(AppModelFixture, StatisticsAreSampledEveryTwoSeconds)
{
    int samples = 0;
    auto s = setup();
    s.readStats = [&samples] {
        ++samples;
        SystemStats::Reading r;
        // Each reading adds 0.5 s of processor time to 1 s of elapsed time, so the difference
        // between two of them is 50 percent.
        r.cpuNanos = samples * 500'000'000LL;
        r.wallNanos = samples * 1'000'000'000LL;
        r.processMB = 120;
        r.freeMB = 4000;
        return r;
    };
    auto& m = make(std::move(s));
    clock->advance(0);
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(m.memoryMB(), 120);
    EXPECT_EQ(m.cpuPercent(), 50);
    // Two readings exist already; in 5 s the two-second interval ends twice, at 2 and 4 s, which
    // makes four.
    clock->advance(5);
    EXPECT_EQ(samples, 4);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
