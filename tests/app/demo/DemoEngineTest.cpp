/*
 * Drives the demo engine through its sub-engines (status, service, server, speech model, audio,
 * speaker, picture and history) and checks the answers, events and stored state it gives back. The
 * engine's coroutines run on an io_context with its own thread, while the test thread starts each
 * call and waits for its result. Streams are read without waiting, so a test first empties what a
 * subscription delivered and then sees just what its next step caused. Time is a manual clock, and
 * except in the ticker's own test the ticks are made by hand, which keeps counts and delays exact.
 */
#include "app/demo/DemoEngine.hpp"

#include <algorithm>
#include <future>
#include <regex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// The engine's executor on a thread of its own, as in the program.
struct DemoFixture : ::testing::Test {
    // The order of these members matters. The thread starts running the context while the fixture
    // is still being built, so the context and the work guard must come before it; without the
    // guard, run() would find nothing to do and return at once.
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    // Time stands still until a test advances it, so delays and progress can be compared exactly.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1'800'000'000.0);
    // Shared by every engine that make() builds in one test, so a second engine sees what the
    // first one stored.
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();

    // Dropping the guard alone would let the thread run on while any coroutine is still waiting,
    // so the context is stopped as well. The thread must be joined before its member is destroyed,
    // since destroying a joinable std::thread ends the program.
    ~DemoFixture() override
    {
        work.reset();
        io.stop();
        thread.join();
    }

    // The ticker is off and the pretended cloning and checking take no time, so nothing happens
    // between two calls of a test unless the test itself causes it.
    DemoEnginePtr make(std::vector<std::string> args = {})
    {
        DemoEngineOptions options;
        options.arguments = std::move(args);
        options.defaults = defaults;
        options.clock = clock;
        options.ticker = false;
        options.cloneDuration = std::chrono::milliseconds(0);
        options.pruefDuration = std::chrono::milliseconds(0);
        return DemoEngine::create(io.get_executor(), options);
    }

    // Starts the coroutine on the engine's thread and blocks until it is done; an exception thrown
    // in it comes out of get() here. Calling this from the engine's own thread would wait forever,
    // because that thread would have to do the work.
    template <class T> T run(asio::awaitable<T> task)
    {
        return asio::co_spawn(io, std::move(task), asio::use_future).get();
    }

    // Everything the stream holds now, without waiting for more.
    template <class T> std::vector<T> drain(AsyncStream<T>& stream)
    {
        // Values are taken out, not copied: a second call returns only what has arrived since.
        // Many tests call it once just to discard what a new subscription delivers.
        std::vector<T> out;
        while (auto value = stream.tryNext()) out.push_back(std::move(*value));
        return out;
    }
};

// The kinds of the events in their order, leaving out input levels, which say nothing about the
// course of a session.
std::vector<PipelineEvent::Kind> kinds(const std::vector<PipelineEvent>& events)
{
    std::vector<PipelineEvent::Kind> out;
    for (const auto& e : events)
        if (!e.is<PipelineEvent::InputLevel>()) out.push_back(e.kind());
    return out;
}

TEST_F(DemoFixture, EveryLogSubscriberStartsWithTheReadyLineOnlyOnce)
{
    auto engine = make();
    auto first = engine->statusEngine().logStream();
    auto lines = drain(first);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, DemoEngine::readyLine);
    auto second = engine->statusEngine().logStream();
    EXPECT_EQ(drain(second).size(), 1u);
    // The second subscription gets its own ready line, and the first stream stays empty: the line
    // goes to the new subscriber and is not sent to everyone.
    EXPECT_TRUE(drain(first).empty());
    // A message logged afterwards does reach both streams, and each holds its own copy to read.
    run(engine->serverEngine().resetAdminPassword());
    EXPECT_EQ(drain(first).at(0).message, "Admin-Passwort zurückgesetzt (Demo)");
    EXPECT_EQ(drain(second).at(0).level, LogLevel::warning);
}

TEST_F(DemoFixture, ANewStatusSubscriberGetsTheStatusAtOnceAndBeforeTheServerItIsEmpty)
{
    auto engine = make();
    auto stream = engine->statusEngine().statusStream();
    auto statuses = drain(stream);
    // The subscription itself delivers exactly one status, so a new listener need not wait for the
    // next tick.
    ASSERT_EQ(statuses.size(), 1u);
    const SessionInfo& s = statuses[0];
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.inputLevel, 0);
    EXPECT_EQ(s.translator, "Demo");
    EXPECT_EQ(s.scene, Scene::pause);
    EXPECT_EQ(s.audioInputName, "Demo-Mikrofon · Kanal 1");
    EXPECT_FALSE(s.recognizer);
    ASSERT_EQ(s.languages.size(), 11u);
    for (const auto& language : s.languages) {
        EXPECT_FALSE(language.active) << language.code;
        EXPECT_FALSE(language.audio) << language.code;
        EXPECT_FALSE(language.textLatency);
        // German is the one language with text only; it keeps this once the server runs, when
        // every other language has audio.
        EXPECT_EQ(language.voice, language.code == "de" ? "nur Text" : "Standardstimme");
    }
    run(engine->serverEngine().startServer(8080));
    // Starting the server sends a new status, so it is already in the stream when the call
    // returns.
    auto running = drain(stream).at(0);
    EXPECT_EQ(running.title, "Gottesdienst (Demo)");
    EXPECT_EQ(running.recognizer, (RecognizerStatus{"Demo", std::nullopt}));
    // The level is drawn at random, so only its range can be checked.
    EXPECT_GE(running.inputLevel, 0.1);
    EXPECT_LE(running.inputLevel, 0.8);
    for (const auto& language : running.languages) {
        EXPECT_EQ(language.active, language.code == "en") << language.code;
        EXPECT_EQ(language.audio, language.code != "de") << language.code;
        EXPECT_EQ(language.textLatency, 1.8);
        EXPECT_EQ(language.audioLatency, 3.1);
    }
}

TEST_F(DemoFixture, ThePretendedModelDownloadRunsItsTenSecondsOnTheClock)
{
    auto engine = make();
    EXPECT_FALSE(run(engine->statusEngine().status()).modelDownload);
    // A returned text is the reason for refusal, while an empty result means the download was
    // accepted.
    EXPECT_EQ(run(engine->speechModelEngine().installSpeechModel("medium")),
              "Unbekanntes Sprachmodell: medium (tiny, base-q8_0, base oder small)");
    auto stream = engine->statusEngine().statusStream();
    // Empties the status of the subscription, so that whatever follows was sent by the
    // installation.
    drain(stream);
    EXPECT_EQ(run(engine->speechModelEngine().installSpeechModel("small")), std::nullopt);
    // The status says so at once, without waiting for the ticker.
    auto begun = drain(stream);
    ASSERT_FALSE(begun.empty());
    EXPECT_EQ(begun.back().modelDownload,
              (SpeechModelDownload{.name = "small", .fraction = 0, .running = true, .installed = false, .error = {}}));
    // Progress is worked out from the clock: 0.4 of the duration gives a fraction of 0.4. Asking
    // again for the same model is accepted without starting over, and a different one is refused
    // while the first is loading.
    clock->advance(DemoEngine::demoModelSeconds * 0.4);
    EXPECT_EQ(run(engine->speechModelEngine().installSpeechModel("small")), std::nullopt);
    EXPECT_EQ(run(engine->speechModelEngine().installSpeechModel("tiny")), "Sprachmodell small wird gerade geladen");
    const auto underWay = run(engine->statusEngine().status());
    EXPECT_DOUBLE_EQ(underWay.modelDownload->fraction, 0.4);
    EXPECT_FALSE(underWay.speechModel);
    // Altogether 1.4 times the duration has now passed, and the fraction is still 1. The model
    // counts as installed only from here on; halfway through, speechModel was empty.
    clock->advance(DemoEngine::demoModelSeconds);
    const auto done = run(engine->statusEngine().status());
    EXPECT_EQ(done.modelDownload,
              (SpeechModelDownload{.name = "small", .fraction = 1, .running = false, .installed = true, .error = {}}));
    EXPECT_EQ(done.speechModel, "small");
    // A finished download no longer blocks another model.
    EXPECT_EQ(run(engine->speechModelEngine().installSpeechModel("tiny")), std::nullopt);
}

TEST_F(DemoFixture, StartTwiceIsLiveOnceAndStopWithoutSessionSaysNothing)
{
    auto engine = make();
    auto events = engine->statusEngine().events();
    // Stopping with no session sends no event, so the events below come from the starts alone.
    run(engine->serviceEngine().stop());
    EXPECT_TRUE(drain(events).empty());
    run(engine->serviceEngine().start());
    run(engine->serviceEngine().start());
    auto got = drain(events);
    // Two starts give one live event and one scene event; the second start finds the session
    // running and adds nothing.
    ASSERT_EQ(kinds(got), (std::vector{PipelineEvent::Kind::live, PipelineEvent::Kind::scene}));
    EXPECT_EQ(*got[0].get<PipelineEvent::Live>(), PipelineEvent::Live{true});
    // A session without a server keeps the ticker going.
    EXPECT_TRUE(engine->tickerRunning());
    run(engine->serviceEngine().stop());
    EXPECT_EQ(kinds(drain(events)), (std::vector{PipelineEvent::Kind::live}));
    EXPECT_FALSE(engine->tickerRunning());
}

TEST_F(DemoFixture, TheMeanDelayIsTheMeanOfTheDelaysItsLatestSentencesShow)
{
    auto engine = make();
    auto events = engine->statusEngine().events();
    run(engine->serviceEngine().start());
    drain(events);
    // The translation follows its sentence at once, on a clock that stands still here: each
    // sentence's delay is the time since its end of speech.
    std::vector<double> delays;
    // Not every tick brings a sentence, so the loop counts sentences, not ticks. It collects 25,
    // more than the 20 that enter the mean, so that older ones must have dropped out.
    while (delays.size() < 25) {
        engine->tick();
        for (const auto& event : drain(events))
            if (auto s = event.get<PipelineEvent::Sentence>())
                delays.push_back(clock->now() - *s->value.timestamps.speechEnd);
    }
    // The first five delays are left out. If the engine averaged over the whole session, the sum
    // over these twenty would not match.
    const std::vector<double> latest(delays.end() - 20, delays.end());
    double sum = 0;
    for (double d : latest) sum += d;
    const auto report = run(engine->statusEngine().latencyReport());
    ASSERT_TRUE(report.textLatency("en"));
    EXPECT_NEAR(*report.textLatency("en"), sum / 20, 1e-9);
    // The mean lies below the largest delay only if the delays differ; with equal delays the
    // comparison above would prove little.
    EXPECT_LT(*report.textLatency("en"), *std::max_element(latest.begin(), latest.end()));
    EXPECT_EQ(report.languages.at("en").translated->count, 20);

    // A new session starts without figures.
    run(engine->serviceEngine().stop());
    run(engine->serviceEngine().start());
    EXPECT_FALSE(run(engine->statusEngine().latencyReport()).textLatency("en"));
}

TEST_F(DemoFixture, SentencesAreNumberedFromOneInEverySessionAndOnlyWhileNotPaused)
{
    auto engine = make();
    auto events = engine->statusEngine().events();
    run(engine->serviceEngine().start());
    drain(events);
    for (int i = 0; i < 40; ++i) engine->tick();
    // How many sentences forty ticks bring is up to the random numbers, so the count is remembered
    // and used in the later checks.
    const auto first = engine->seq();
    ASSERT_GT(first, 0);
    auto got = drain(events);
    std::vector<std::int64_t> numbers;
    // This uses the unfiltered events, so it also proves that nothing comes in between: directly
    // before each sentence stands its partial text, directly after it the translation. The index
    // check guards the look back.
    for (std::size_t i = 0; i < got.size(); ++i)
        if (auto s = got[i].get<PipelineEvent::Sentence>()) {
            numbers.push_back(s->value.seq);
            EXPECT_EQ(s->value.text, "Demo-Satz Nummer " + std::to_string(s->value.seq) + " aus der Attrappe.");
            ASSERT_TRUE(s->value.timestamps.speechEnd);
            EXPECT_GE(clock->now() - *s->value.timestamps.speechEnd, 0.5);
            ASSERT_GE(i, 1u);
            EXPECT_EQ(got[i - 1].get<PipelineEvent::Partial>()->text,
                      "Demo-Satz Nummer " + std::to_string(s->value.seq));
            EXPECT_EQ(got[i + 1].get<PipelineEvent::Translation>()->text,
                      "Demo sentence number " + std::to_string(s->value.seq) + " from the stand-in.");
        }
    ASSERT_FALSE(numbers.empty());
    // Numbers start at 1 and have no gaps or repeats: the first entry must be 1, the second 2, and
    // so on.
    for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i) + 1);
    // The report counts at most the latest twenty sentences, fewer if the session has not yet had
    // that many.
    EXPECT_EQ(run(engine->statusEngine().latencyReport()).languages.at("en").translated->count,
              std::min<std::int64_t>(first, 20));

    run(engine->serviceEngine().pause());
    for (int i = 0; i < 40; ++i) engine->tick();
    // Ticks go on during a pause but make no sentences, so the number stays where it was.
    EXPECT_EQ(engine->seq(), first);
    run(engine->serviceEngine().stop());
    run(engine->serviceEngine().start());
    // Stopping and starting resets the number to 0, which makes the next sentence number 1, and
    // also lifts the pause.
    EXPECT_EQ(engine->seq(), 0);
    EXPECT_FALSE(engine->paused());
}

TEST_F(DemoFixture, PauseWithoutSessionStillSaysPaused)
{
    auto engine = make();
    auto events = engine->statusEngine().events();
    run(engine->serviceEngine().pause());
    auto got = drain(events);
    ASSERT_EQ(got.size(), 1u);
    // Unlike stopping, pausing needs no session to send its event.
    EXPECT_EQ(*got[0].get<PipelineEvent::Paused>(), PipelineEvent::Paused{true});
}

TEST_F(DemoFixture, StoppingTheServerEndsTheSessionWithoutALiveEvent)
{
    auto engine = make();
    run(engine->serverEngine().startServer(8080));
    run(engine->serviceEngine().start());
    run(engine->serviceEngine().pause());
    // Subscribed only after the start and the pause, so any event in this stream would come from
    // stopping the server.
    auto events = engine->statusEngine().events();
    auto log = engine->statusEngine().logStream();
    drain(log);
    run(engine->serverEngine().stopServer());
    EXPECT_TRUE(drain(events).empty());
    EXPECT_FALSE(engine->sessionLive());
    // The pause survives the end of the session; it is starting a session that clears it.
    EXPECT_TRUE(engine->paused());
    EXPECT_FALSE(engine->tickerRunning());
    EXPECT_EQ(drain(log).at(0).message, "Server gestoppt");
}

TEST_F(DemoFixture, AServerStartDuringALiveSessionKeepsTheOneTicker)
{
    auto engine = make();
    run(engine->serviceEngine().start());
    run(engine->serverEngine().startServer(9000));
    run(engine->serverEngine().startServer(9000));
    // Three starts, one of a session and two of the server, share one ticker. A second one would
    // double the pace of sentences and levels.
    EXPECT_EQ(engine->tickersStarted(), 1);
}

TEST_F(DemoFixture, TheResourceLevelFollowsTheListeners)
{
    auto engine = make();
    const std::vector<std::pair<std::int64_t, ResourceLevel>> table{
        {6, ResourceLevel::green}, {7, ResourceLevel::yellow}, {12, ResourceLevel::yellow}, {13, ResourceLevel::red}};
    for (const auto& [n, level] : table) {
        // The listeners are split over two languages, so the level must follow their sum: 5 and 1
        // make 6, still green, and 6 and 1 make 7, yellow. The table holds the values on both
        // sides of each limit.
        engine->setAudience({{"en", n - 1}, {"fr", 1}}, {});
        auto status = run(engine->statusEngine().status());
        EXPECT_EQ(status.listeners, n);
        EXPECT_EQ(status.resourceLevel, level) << n;
    }
}

TEST_F(DemoFixture, NetworkSettingsOutliveTheEngineButAudioSettingsDoNot)
{
    {
        // The first engine lives only in this block, so the one made after it can know no more
        // than what the shared defaults hold.
        auto engine = make();
        run(engine->serverEngine().saveNetworkSettings(AppNetworkSettings{9123, "kirche.local"}));
        AppAudioSettings audio;
        audio.kind = "replay";
        // The channel is stored from zero but shown from one, so 3 appears as "Kanal 4".
        audio.channel = 3;
        run(engine->audioEngine().saveAudioSettings(audio));
        EXPECT_EQ(run(engine->statusEngine().status()).audioInputName, "Demo-Mikrofon · Kanal 4");
    }
    auto engine = make();
    EXPECT_EQ(run(engine->serverEngine().networkSettings()), (AppNetworkSettings{9123, "kirche.local"}));
    EXPECT_EQ(run(engine->audioEngine().audioSettings()).kind, "device");
    // A stored port that is not a number is ignored and the default 8080 applies. A third engine
    // is made for this.
    defaults->put("demo.port", std::string("neun"));
    EXPECT_EQ(run(make()->networkSettings()).port, 8080);
}

// Reads a successful answer as JSON. An answer without data becomes JSON null instead of a parse
// error, so the failed expectation on the error is still reported.
JSON cards(const AppAnswer& answer)
{
    EXPECT_FALSE(answer.error) << *answer.error;
    return json::parse(answer.data.value_or("null"));
}

TEST_F(DemoFixture, TheCurrentCardFollowsTheMode)
{
    auto engine = make();
    auto start = json::parse(*run(engine->speakerEngine().speakerCards()));
    EXPECT_EQ(start["currentName"], "Ute Kern");
    EXPECT_EQ(start["mode"], "auto");
    // A general mode such as "male" names no particular card, so the key is missing altogether;
    // using a card's id as the mode makes that card the current one.
    auto male = cards(run(engine->speakerEngine().setSpeakerMode("male")));
    EXPECT_FALSE(male.contains("currentID"));
    EXPECT_EQ(cards(run(engine->speakerEngine().setSpeakerMode("finn-adler")))["currentID"], "finn-adler");
    EXPECT_EQ(run(engine->speakerEngine().setSpeakerMode("niemand")).error, "Sprecher unbekannt");
    // Deleting the card that the mode points to sets the mode back to "auto", so it cannot refer
    // to a card that is gone. Deleting an unknown id is no error and leaves the cards as they are.
    auto deleted = cards(run(engine->speakerEngine().speakerDelete("finn-adler")));
    EXPECT_EQ(deleted["mode"], "auto");
    EXPECT_EQ(deleted["profiles"].size(), 1u);
    EXPECT_EQ(cards(run(engine->speakerEngine().speakerDelete("niemand")))["profiles"].size(), 1u);
}

TEST_F(DemoFixture, SavingCardsCreatesOrUpdates)
{
    auto engine = make();
    // A list is valid JSON but not a card, and is refused with the same message as text that
    // cannot be parsed.
    EXPECT_EQ(run(engine->speakerEngine().speakerSave("[1]")).error, "JSON nötig");
    EXPECT_EQ(run(engine->speakerEngine().speakerSave("{kaputt")).error, "JSON nötig");
    auto one = cards(run(engine->speakerEngine().speakerSave(R"({"name":" Neue Karte ","hidden":true})")));
    // Without an id a save always creates a card, even under a name that exists: two cards at the
    // start and two saves make four.
    auto two = cards(run(engine->speakerEngine().speakerSave(R"({"name":"Neue Karte"})")));
    ASSERT_EQ(two["profiles"].size(), 4u);
    const auto& created = one["profiles"][2];
    // The id is made from the trimmed name in small letters with hyphens, followed by a number
    // from 10 to 99.
    EXPECT_TRUE(std::regex_match(created["id"].get<std::string>(), std::regex("neue-karte-[1-9][0-9]")));
    EXPECT_EQ(created["name"], "Neue Karte");
    EXPECT_EQ(created["gender"], "male");
    EXPECT_EQ(created["hidden"], true);
    EXPECT_FALSE(two["profiles"][3].contains("hidden"));

    const std::string id = created["id"];
    // With an id the save changes the existing card, and only in the fields given: the name is not
    // sent and stays. A false "hidden" removes the key rather than storing false.
    auto updated = cards(
        run(engine->speakerEngine().speakerSave(JSON{{"id", id}, {"hidden", false}, {"gender", "female"}}.dump())));
    const auto& card = updated["profiles"][2];
    EXPECT_FALSE(card.contains("hidden"));
    EXPECT_EQ(card["gender"], "female");
    EXPECT_EQ(card["name"], "Neue Karte");
}

TEST_F(DemoFixture, ClonesNeedConsentAndTheNewestIsAssigned)
{
    auto engine = make();
    // Even with consent given, an unknown speaker is refused, and a known one is refused without
    // it.
    EXPECT_EQ(run(engine->speakerEngine().voiceClone("niemand", "probe.wav", true, true)).error, "Sprecher unbekannt");
    EXPECT_EQ(run(engine->speakerEngine().voiceClone("finn-adler", "probe.wav", true, false)).error,
              "Ohne Einverständnis kein Klon.");
    EXPECT_EQ(json::parse(*run(engine->speakerEngine().speakerCards()))["profiles"][0]["enrolled"], true);

    auto first = cards(run(engine->speakerEngine().voiceClone("finn-adler", "probe.wav", true, true)));
    auto second = cards(run(engine->speakerEngine().voiceClone("finn-adler", "probe.wav", true, true)));
    EXPECT_EQ(second["clone"]["ok"], true);
    const std::string newer = second["clone"]["voiceID"];
    const auto& finn = second["profiles"][0];
    // Both clones stay listed in the order they were made, but only one is assigned. The card's
    // voice id must be the same as that of the assigned clone.
    ASSERT_EQ(finn["appClones"].size(), 2u);
    EXPECT_EQ(finn["appClones"][0]["assigned"], false);
    EXPECT_EQ(finn["appClones"][1]["assigned"], true);
    EXPECT_EQ(finn["appClones"][1]["name"], "Finn Adler (" + DemoEngine::editionWord() + ")");
    EXPECT_EQ(finn["elevenVoiceID"], newer);
    EXPECT_EQ(finn["cloneByApp"], true);

    const std::string older = first["clone"]["voiceID"];
    // Deleting a clone that is not assigned leaves the card's voice alone. Deleting the assigned
    // one, by now the last, empties the voice id and the mark that the app made it.
    auto keep = cards(run(engine->speakerEngine().cloneDelete("finn-adler", older)));
    EXPECT_EQ(keep["profiles"][0]["elevenVoiceID"], newer);
    auto gone = cards(run(engine->speakerEngine().cloneDelete("finn-adler", newer)));
    EXPECT_EQ(gone["profiles"][0]["elevenVoiceID"], "");
    EXPECT_EQ(gone["profiles"][0]["cloneByApp"], false);
    EXPECT_TRUE(gone["profiles"][0]["appClones"].empty());
    EXPECT_EQ(run(engine->speakerEngine().cloneDelete("niemand", newer)).error, "Sprecher unbekannt");
}

TEST_F(DemoFixture, OptionsSetTheStartingCardsModeAndPicture)
{
    auto engine = make({"--klon-fertig", "--sprecher-modus", "female", "--raster", "2x2", "--kachel", "+3"});
    auto start = json::parse(*run(engine->speakerEngine().speakerCards()));
    EXPECT_EQ(start["mode"], "female");
    EXPECT_EQ(start["profiles"][1]["elevenVoiceID"], "demoklon1");
    EXPECT_EQ(start["profiles"][1]["appClones"][0]["sampleSeconds"], 96.0);
    auto video = engine->video();
    EXPECT_EQ(video.raster, "2x2");
    // Tiles are counted from one, row by row. In a 2x2 grid tile 3 is the first of the second row,
    // which gives left 0, top 50 and half the picture each way, in percent. The leading plus in
    // "+3" is accepted.
    EXPECT_EQ(video.crop, (VideoCrop{0, 50, 50, 50}));
    EXPECT_EQ(video.ndiSource, "MULTIVIEW (Nah)");
    // With no grid option given, tile 7 yields no crop and the whole picture is used.
    EXPECT_EQ(make({"--kachel", "7"})->video().crop, VideoCrop::full);
}

TEST_F(DemoFixture, WithoutASourceThereIsNoPreview)
{
    auto engine = make({"--keine-quelle"});
    EXPECT_FALSE(run(engine->videoSpeakerEngine().videoSpeakerPreview()));
    auto preview = run(make()->videoSpeakerPreview());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 1920);
    EXPECT_EQ(preview->height, 1080);
    ASSERT_GT(preview->jpeg.size(), 2u);
    // A JPEG begins with the bytes FF D8. The casts are needed because char may be signed, and FF
    // would then compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(preview->jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(preview->jpeg[1]), 0xD8);
}

TEST_F(DemoFixture, PictureChangesAreRecordedUnderTheirTitles)
{
    auto engine = make();
    auto history = run(engine->historyEngine().historyWatch());
    auto changed = run(engine->videoSpeakerEngine().videoSpeakerChange(R"({"enabled":false})"));
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->settings.enabled);
    auto undone = run(engine->historyEngine().undo());
    // The title of the step is part of the hint, and the last field names the area that was
    // changed.
    EXPECT_EQ(undone, (AppHistoryResult{true, "Sprecher über das Bild an/aus rückgängig gemacht", "video"}));
    EXPECT_TRUE(engine->video().enabled);
    auto redo = run(engine->historyEngine().repeat());
    EXPECT_EQ(redo.hint, "Sprecher über das Bild an/aus wiederholt");
    EXPECT_FALSE(engine->video().enabled);

    // The title depends on what the change contains: a crop is named in it, while a change of the
    // source alone, below, gets the plain title.
    run(engine->videoSpeakerEngine().videoSpeakerChange(R"({"ausschnitt":{"x":10,"y":10,"b":30,"h":30}})"));
    EXPECT_EQ(run(engine->historyEngine().undo()).hint, "Sprecher über das Bild: Ausschnitt rückgängig gemacht");
    run(engine->videoSpeakerEngine().videoSpeakerChange(std::nullopt, std::string("CAM 9")));
    EXPECT_EQ(engine->video().ndiSource, "CAM 9");
    EXPECT_EQ(run(engine->historyEngine().undo()).hint, "Sprecher über das Bild rückgängig gemacht");
    // Undo went through every step there was; the next one finds nothing.
    run(engine->historyEngine().undo());
    // Three steps were recorded: on/off, crop and source. Crop and source were undone right after
    // they were made, and on/off, which had been repeated, was undone last, so the history is now
    // empty.
    EXPECT_EQ(run(engine->historyEngine().undo()),
              (AppHistoryResult{false, "Nichts zum Rückgängigmachen", std::nullopt}));
    EXPECT_FALSE(drain(history).empty());
}

TEST_F(DemoFixture, TheSampleCheckPhotoAndListeningSampleHaveFixedReplies)
{
    auto engine = make();
    // Neither the speaker nor the file exists, and the check still succeeds: the demo's reply
    // looks at neither of them.
    auto check = run(engine->speakerEngine().cloneSampleCheck("niemand", "/gibt/es/nicht.wav"));
    ASSERT_TRUE(check.data);
    EXPECT_FALSE(check.error);
    auto document = json::parse(*check.data);
    ASSERT_EQ(document.size(), 1u);
    const auto& inner = document.at("check");
    EXPECT_EQ(inner.size(), 8u);
    EXPECT_EQ(inner["ok"], true);
    EXPECT_EQ(inner["lufs"], -19.4);
    EXPECT_TRUE(inner["problems"].empty());
    EXPECT_EQ(inner["warnings"], JSON::array({"Gesang/Musik (6 s) wird herausgeschnitten."}));
    // With a picture or without one, the answer is the same refusal, so removing a photo is no
    // exception.
    for (auto picture : {std::optional<std::string>("jpeg"), std::optional<std::string>()})
        EXPECT_EQ(run(engine->speakerEngine().speakerPhoto("ute-kern", picture)),
                  AppAnswer::withError("In der Demo gibt es keine Fotos."));
    EXPECT_EQ(run(engine->speakerEngine().clonePreview("", "")),
              AppAnswer::withError("In der Demo gibt es keine Hörprobe."));
    // Nothing to record from: the record button is off with this reason.
    EXPECT_EQ(run(engine->speakerEngine().sampleRecording()).missingInput, "In der Demo gibt es keine Aufnahme.");
    EXPECT_EQ(run(engine->speakerEngine().startSampleRecording()).error, "In der Demo gibt es keine Aufnahme.");
    EXPECT_FALSE(run(engine->speakerEngine().stopSampleRecording()).file);
}

TEST_F(DemoFixture, TheTickerRunsWhileTheServerRunsAndStopsWithIt)
{
    DemoEngineOptions options;
    options.clock = clock;
    // The ticker keeps real time, not the manual clock, which never moves in this test. One
    // millisecond makes the ticks come quickly enough to wait for.
    options.tickInterval = std::chrono::milliseconds(1);
    auto engine = DemoEngine::create(io.get_executor(), options);
    auto stream = engine->statusEngine().statusStream();
    run(engine->serverEngine().startServer(8080));
    // The status at subscription, the one of the start, then ticks.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(run(stream.next()));
    // The ticker must be finished once this call returns, not merely told to stop, as the next
    // line checks it without waiting.
    run(engine->serverEngine().stopServer());
    EXPECT_FALSE(engine->tickerRunning());
}

TEST_F(DemoFixture, TheSameSeedGivesTheSameSession)
{
    auto a = make();
    auto b = make();
    run(a->startServer(8080));
    run(b->startServer(8080));
    // The two engines take turns, so each needs random numbers of its own: drawing from one shared
    // source would give them different values and the sessions would drift apart.
    for (int i = 0; i < 30; ++i) {
        a->tick();
        b->tick();
    }
    auto sa = run(a->status());
    auto sb = run(b->status());
    EXPECT_EQ(sa.listeners, sb.listeners);
    EXPECT_EQ(sa.scene, sb.scene);
    EXPECT_EQ(a->scene(), b->scene());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
