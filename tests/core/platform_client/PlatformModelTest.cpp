// Online sending against the fake platform over TLS: the settings that persist, the state machine
// of a start and a stop, the audio blocks and the messages in order, the platform's messages, the
// reconnect's waits and the fallback on a manual clock, the schedule on the platform's clock with
// its automatic start, the listener link's polling, the speaker bridge and listening as a visitor.

#include "core/platform_client/PlatformModel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "core/platform_client/AccountSpeakerBridge.hpp"
#include "core/platform_client/PlatformAudio.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/platform_client/PlatformMessages.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionPort.hpp"
#include "fakes/FakePlatform.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Kind = PlatformModel::Phase::Kind;

// Joins a PlatformModel to a fake platform, a fake session and a manual clock. The model's
// handlers run on the strand of io, which moves only while a test runs it, so between those calls
// a test can read the model directly. The callbacks handed to the model capture this rig, which
// therefore has to outlive the model's work.
struct PlatformRig {
    explicit PlatformRig(PlatformSettingsPtr e = std::make_shared<PlatformSettings>(), bool withSession = true,
                         bool tls = true)
        : platform(test::FakePlatform::Options{.tls = tls}), settings(std::move(e)), strand(asio::make_strand(io))
    {
        access = platform.access();
        session = std::make_shared<test::FakeLiveSessionPort>();
        PlatformModelOptions o;
        // The fake platform's certificate is needed twice: in the HTTP client for the requests and
        // in the model's own options.
        if (tls) {
            o.http = HTTPClient({.trustedCaPem = platform.certificatePEM()});
            o.trustedCaPem = platform.certificatePEM();
        }
        o.clock = clock;
        o.settings = settings;
        // Without a session the callback stays empty, which is how the demonstration case is set
        // up.
        if (withSession) o.session = [this]() -> LiveSessionPortPtr { return session; };
        // Address and access are looked up at each call, so a test can set basisErsatz or reset
        // access after the model was built and the model sees the change.
        o.basis = [this] { return boost::urls::url(basisErsatz ? *basisErsatz : platform.url("/")); };
        o.access = [this] { return access; };
        o.log = [this](const std::string& z) { logRows.push_back(z); };
        model = PlatformModel::create(strand, std::move(o));
    }
    ~PlatformRig()
    {
        // The model may already be gone, as one test drops it itself.
        if (model) model->shutDown();
        // A stopped io_context returns from run_for at once, so it is restarted first. The short
        // run lets handlers of the shutdown finish while the members they use still exist.
        io.restart();
        io.run_for(50ms);
        // The bridge is one instance for the whole process. Handlers left in it would reach from
        // the next test into this destroyed rig.
        AccountSpeakerBridge::shared().setRead({});
        AccountSpeakerBridge::shared().setChoose({});
    }

    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    // Runs `step` on the model's strand (the operations tests call directly).
    template <class F> void inStrand(F step)
    {
        bool done = false;
        // Posting keeps `step` from overlapping the model's own handlers. The flag is set after it
        // on the strand, and the wait below makes the call synchronous for the test.
        asio::post(strand, [&] {
            step(*model);
            done = true;
        });
        runUntil([&] { return done; });
    }
    // Runs io until `pred` holds and returns whether it did within the limit. Where later lines
    // depend on the state, callers assert the result, so a stuck wait ends the test there.
    template <class P> bool runUntil(P pred, std::chrono::milliseconds limit = 10s)
    {
        return test::runOnUntil(io, pred, limit);
    }
    // Gives one entry per message, with "?" for text that cannot be parsed or has no type, so an
    // index here fits the same index in senderMessages().
    std::vector<std::string> types()
    {
        std::vector<std::string> out;
        for (const auto& n : platform.senderMessages()) {
            auto j = platform::parse(n);
            out.push_back(j ? platform::text(*j, "type").value_or("?") : "?");
        }
        return out;
    }
    // Compares by prefix, so a request with a query string counts too.
    std::size_t requestsTo(std::string_view urlPath)
    {
        std::size_t n = 0;
        for (const auto& r : platform.requests())
            if (r.target.starts_with(urlPath)) ++n;
        return n;
    }

    test::FakePlatform platform;
    std::optional<std::string> access;
    // Another platform address, for one that cannot be reached.
    std::optional<std::string> basisErsatz;
    PlatformSettingsPtr settings;
    // Time stands still until a test calls advance or set, which makes the waits exact and costs
    // no real seconds.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::FakeLiveSessionPort> session;
    std::vector<std::string> logRows;
    // Members are built in this order and destroyed in reverse: the strand needs io, and the rig's
    // hold on the model goes before both.
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand;
    PlatformModelPtr model;
};

TEST(PlatformModel, StoredSettingsAndTheirDefaults)
{
    // The first three fields are the raw stored JSON, where an empty one means the key is absent;
    // the others are what the model must make of them.
    struct Fall {
        std::optional<JSON> path, autostart, tempo;
        PlatformModel::Path pathShould;
        bool autostartShould;
        TempoSetting tempoShould;
    };
    // The model's default speeds up, while a plain TempoSetting{} has that flag false. The two
    // must not be swapped.
    const TempoSetting standard{TempoSetting::Mode::auto_, TempoSetting::BaseTempo::normal, true};
    // The second row has all three keys with unusable values: a capital letter, a string for a
    // bool and an unknown mode. Each falls back to its default instead of failing the start.
    const std::vector<Fall> rows = {
        {std::nullopt, std::nullopt, std::nullopt, PlatformModel::Path::local, true, standard},
        {"Online", "ja", JSON{{"modus", "x"}}, PlatformModel::Path::local, true, standard},
        {"online",
         false,
         JSON{{"modus", "manuell"}, {"grund", "zuegig"}, {"beschleunigen", false}},
         PlatformModel::Path::online,
         false,
         {TempoSetting::Mode::manual, TempoSetting::BaseTempo::brisk, false}},
    };
    for (const auto& fall : rows) {
        auto e = std::make_shared<PlatformSettings>();
        if (fall.path) e->write(PlatformSettings::sendeweg, *fall.path);
        if (fall.autostart) e->write(PlatformSettings::scheduleAutostart, *fall.autostart);
        if (fall.tempo) e->write(PlatformSettings::tempoSetting, *fall.tempo);
        PlatformRig rig(e);
        EXPECT_EQ(rig.model->path(), fall.pathShould);
        EXPECT_EQ(rig.model->scheduleAutostart(), fall.autostartShould);
        EXPECT_EQ(rig.model->tempo(), fall.tempoShould);
        // A stored path of "online" only selects the way of sending; it does not begin a
        // broadcast.
        EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::off());
    }
}

TEST(PlatformModel, SettingsSurviveARestartInTheirFile)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("plattform-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / PlatformSettings::fileName;
    {
        // The inner scope destroys this rig, model and settings included, before the second one
        // opens the file. What is read afterwards can come from the file alone.
        PlatformRig rig(std::make_shared<PlatformSettings>(file));
        rig.run(rig.model->setPath(PlatformModel::Path::online));
        rig.run(rig.model->setScheduleAutostart(false));
        rig.run(rig.model->tempoSet({TempoSetting::Mode::manual, TempoSetting::BaseTempo::quiet, false}));
    }
    PlatformRig rig(std::make_shared<PlatformSettings>(file));
    EXPECT_EQ(rig.model->path(), PlatformModel::Path::online);
    EXPECT_FALSE(rig.model->scheduleAutostart());
    EXPECT_EQ(rig.model->tempo(), (TempoSetting{TempoSetting::Mode::manual, TempoSetting::BaseTempo::quiet, false}));
    std::filesystem::remove_all(folder);
}

TEST(PlatformModel, WithoutATokenAStartOnlySaysSo)
{
    PlatformRig rig;
    rig.access.reset();
    rig.run(rig.model->launch());
    // The launch ends normally and leaves a notice. The phase stays off, nothing is wanted that a
    // reconnect could pursue, and the session is not touched.
    EXPECT_EQ(rig.model->notice(), std::string(PlatformModel::withoutAccountText));
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::off());
    EXPECT_FALSE(rig.model->wanted());
    EXPECT_TRUE(rig.session->calls.empty());
}

TEST(PlatformModel, AStartSendsLanguagesAudioInOrderPingAndLevelAndAStopClosesAfterTheStopMessage)
{
    PlatformRig rig;
    rig.session->languagesValue = {"de", {"en", "uk"}};
    // The fake answers the start message with this status. It moves the phase from connecting to
    // running and names the active speaker.
    rig.platform.setAnswer("start", R"({"type":"status","zustand":"laeuft","sprecher":{"id":"sp_anna"}})");
    rig.run(rig.model->launch());
    // launch() returns before the link stands, so the phase is still connecting here and the test
    // has to wait for running.
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::connects());
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::running; }));
    EXPECT_TRUE(rig.model->started());
    EXPECT_EQ(rig.model->activeSpeaker(), "sp_anna");
    EXPECT_EQ(rig.session->calls, (std::vector<std::string>{"tap an", "halten plattform an"}));
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderMessages().size() >= 2; }));
    const auto start = platform::parse(rig.platform.senderMessages().at(0));
    ASSERT_TRUE(start);
    EXPECT_EQ(platform::text(*start, "type"), "start");
    EXPECT_EQ(platform::text(*start, "quelle"), "de");
    EXPECT_EQ(platform::textList(*start, "ziele"), (std::vector<std::string>{"en", "uk"}));
    EXPECT_EQ(rig.types().at(1), "tor");

    // One second of numbered 48 kHz audio in 10 ms chunks from the session's audio thread.
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->audioBuffer()->connected(); }));
    // Ten chunks in a row share one value: chunks 0 to 9 hold 100 and chunks 90 to 99 hold 1000.
    // Each tenth of a second thus carries its own number, and a lost or swapped block shows.
    std::thread audio([&] {
        std::vector<std::int16_t> chunk(480);
        for (int i = 0; i < 100; ++i) {
            std::fill(chunk.begin(), chunk.end(), static_cast<std::int16_t>(100 * (i / 10 + 1)));
            rig.session->tap(chunk, 48000);
        }
    });
    // io does not run during the join, so what the tap took in has to keep until the next wait
    // runs the context.
    audio.join();
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderBlocks().size() >= 10; }));
    const auto blocks = rig.platform.senderBlocks();
    ASSERT_EQ(blocks.size(), 10u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // 3200 bytes are 1600 samples of 16 bits, which is 100 ms at 16 kHz; one second therefore
        // makes ten blocks.
        ASSERT_EQ(blocks[i].size(), 3200u);
        std::int16_t middle = 0;
        // Byte 1600 is sample 800, the middle of the block and far from the edges, where
        // resampling can blend neighbouring values. memcpy avoids reading an int16 through a
        // pointer that may not be aligned.
        std::memcpy(&middle, blocks[i].data() + 1600, 2);
        EXPECT_EQ(middle, static_cast<std::int16_t>(100 * (i + 1))) << i;
    }

    // The level after 5 s is the peak of what came in; the ping after 15 s.
    rig.clock->advance(5);
    ASSERT_TRUE(rig.runUntil([&] { return rig.types().back() == "pegel"; }));
    const auto level = platform::parse(rig.platform.senderMessages().back());
    // The loudest chunk held 1000, so the peak is about 0.0305. The message carries four decimals,
    // hence the tolerance.
    EXPECT_NEAR(*platform::number(*level, "spitze"), 1000.0 / 32768.0, 1e-3);
    rig.clock->advance(5);
    // Start, gate and two levels make four messages. The second level is 0 because no audio came
    // after the first, so a peak counts for one interval only.
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderMessages().size() >= 4; }));
    EXPECT_NEAR(*platform::number(*platform::parse(rig.platform.senderMessages().back()), "spitze"), 0.0, 1e-9);
    rig.clock->advance(5);
    // At 15 s a level is due as well as the ping, so the ping is looked for in the whole list and
    // not just at its end.
    ASSERT_TRUE(rig.runUntil([&] {
        auto t = rig.types();
        return std::find(t.begin(), t.end(), "ping") != t.end();
    }));

    rig.run(rig.model->stopSending());
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderConnections() == 0; }));
    EXPECT_EQ(rig.types().back(), "stopp");
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::off());
    // Two calls came with the start and two more come with the stop; the audio tap is the first to
    // be taken off.
    ASSERT_TRUE(rig.runUntil([&] { return rig.session->calls.size() == 4; }));
    EXPECT_EQ(rig.session->calls.at(2), "tap aus");
    // No reconnect after the own close.
    rig.clock->advance(10);
    rig.io.run_for(20ms);
    EXPECT_EQ(rig.platform.senderConnections(), 0u);
}

TEST(PlatformModel, MessagesChangeTheModelAsTheirCaseSays)
{
    using N = PlatformMessage;
    PlatformRig rig;
    rig.inStrand([](PlatformModel& m) {
        // Ten sentences go in and the newest six stay, so the oldest kept is number 4.
        for (int i = 0; i < 10; ++i) m.messageProcess(N{N::Sentence{"de", "Satz " + std::to_string(i)}});
    });
    ASSERT_EQ(rig.model->lastSentences().size(), 6u);
    EXPECT_EQ(rig.model->lastSentences().front().text, "Satz 4");
    EXPECT_EQ(rig.model->lastSentences().back().text, "Satz 9");

    // No link is needed for this: the messages go straight into messageProcess on the strand, as
    // if they had been received.
    rig.inStrand([](PlatformModel& m) {
        m.messageProcess(N{N::Watchdog{"stille", "Seit 2 Minuten Stille"}});
        m.messageProcess(N{N::Schedule{{"ende_bald", 1.0, "11:00", "Endet bald", {15, 30}}}});
    });
    EXPECT_EQ(rig.model->guard()->second, "Seit 2 Minuten Stille");
    ASSERT_TRUE(rig.model->endBald());
    // An extension clears the warning about the near end. This one names no new end, so
    // extendedUntil stays empty.
    rig.inStrand([](PlatformModel& m) { m.messageProcess(N{N::Schedule{{"verlaengert", std::nullopt, {}, {}, {}}}}); });
    EXPECT_FALSE(rig.model->endBald());
    EXPECT_FALSE(rig.model->extendedUntil());

    // A running broadcast: a plain error only shows, "zugang" stops.
    rig.inStrand([](PlatformModel& m) {
        // The model was never launched here; a status that says running is enough to set the
        // phase.
        PlatformStatus s;
        s.running = true;
        s.speakerID = "sp_bert";
        s.tempo = TempoSetting{TempoSetting::Mode::manual, TempoSetting::BaseTempo::quiet, false};
        m.messageProcess(N{N::Status{s}});
        m.messageProcess(N{N::Error{"stimme", "Stimme hakt"}});
    });
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::running());
    EXPECT_EQ(rig.model->notice(), std::string("Stimme hakt"));
    EXPECT_EQ(rig.model->tempo().baseTempo, TempoSetting::BaseTempo::quiet);
    // Taken over from the platform, not stored.
    EXPECT_FALSE(rig.settings->read(PlatformSettings::tempoSetting));
    // With this code the wish to send ends too, so the error phase is final and no reconnect
    // follows.
    rig.inStrand([](PlatformModel& m) { m.messageProcess(N{N::Error{"zugang", "Token ungültig"}}); });
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::error("Token ungültig"));
    EXPECT_FALSE(rig.model->wanted());
}

TEST(PlatformModel, AnotherDeviceSendingAndARejectedStartMessage)
{
    PlatformRig rig;
    // This model has not sent anything yet, so a broadcast that already runs belongs to another
    // device. It gives up without a start message, which would otherwise interfere with that
    // broadcast.
    rig.platform.setReady(R"({"type":"bereit","laufend":{"zustand":"laeuft"}})");
    rig.run(rig.model->launch());
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::error; }));
    EXPECT_EQ(rig.model->phase().text, PlatformModel::otherDeviceText);
    EXPECT_FALSE(rig.model->wanted());
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderConnections() == 0; }));
    EXPECT_TRUE(rig.platform.senderMessages().empty());

    // "ungueltig" once: the start again without languages; twice: the platform's text.
    PlatformRig two;
    // The answer holds for each start message, so the second attempt is rejected as well and its
    // text reaches the phase.
    two.platform.setAnswer("start", R"({"type":"fehler","code":"ungueltig","nachricht":"Sprachen ungültig"})");
    two.run(two.model->launch());
    ASSERT_TRUE(two.runUntil([&] { return two.model->phase().art == Kind::error; }));
    EXPECT_EQ(two.model->phase().text, "Sprachen ungültig");
    std::vector<JSON> starts;
    // Other messages may lie between the two starts, so only those of type "start" are compared.
    for (const auto& n : two.platform.senderMessages())
        if (auto j = platform::parse(n); j && platform::text(*j, "type") == "start") starts.push_back(*j);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(starts[0].contains("ziele"));
    EXPECT_FALSE(starts[1].contains("ziele"));
    EXPECT_FALSE(starts[1].contains("quelle"));
}

TEST(PlatformModel, AFrameThatCannotBeReadBehindAnotherDevicesReadyEndsTheLinkAndEveryTask)
{
    // Invalid UTF-8, and a frame beyond what the link reads: each right behind the "bereit" that
    // says another device sends, so the close of the link and the failed read meet.
    const std::string utf8 = std::string(R"({"type":"status","text":")") + "\xff\xfe" + "\"}";
    const std::string large(16 * 1024 * 1024, 'a');
    // Two rounds, with and without TLS, and three kinds of frames make twelve cases. Whether the
    // close or the failed read comes first depends on timing, so each combination runs twice; the
    // empty list covers the close alone.
    std::vector<std::pair<bool, std::vector<std::string>>> cases;
    for (int round = 0; round < 2; ++round)
        for (const bool tls : {false, true})
            for (const auto& bad : {std::vector<std::string>{}, std::vector{utf8}, std::vector{large}})
                cases.emplace_back(tls, bad);
    for (const auto& [tls, bad] : cases) {
        PlatformRig rig(std::make_shared<PlatformSettings>(), true, tls);
        rig.platform.setReady(R"({"type":"bereit","laufend":{"zustand":"laeuft"}})");
        rig.platform.setAfterReady(bad);
        rig.run(rig.model->launch());
        ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::error; }));
        EXPECT_EQ(rig.model->phase().text, PlatformModel::otherDeviceText);
        // The phase turns to error before the socket is closed, so the end of the connection is
        // awaited separately.
        EXPECT_TRUE(rig.runUntil([&] { return rig.platform.senderConnections() == 0; }));
        // The model ends: nothing of the link is left to run.
        rig.model->shutDown();
        rig.model.reset();
        // Clears the stopped state, so that stopped() below speaks of this run and not of an
        // earlier one.
        rig.io.restart();
        rig.io.run_for(10s);
        // run_for leaves the context stopped only if it ran out of work. A read, timer or
        // coroutine still pending would use up the ten seconds and leave it not stopped.
        EXPECT_TRUE(rig.io.stopped()) << (tls ? "wss " : "ws ") << (bad.empty() ? 0 : bad[0].size());
    }
}

TEST(PlatformModel, ALostLinkReconnectsAfterGrowingWaitsAndFallsBackToLocalAfterTwentySeconds)
{
    PlatformRig rig;
    rig.run(rig.model->setPath(PlatformModel::Path::online));
    rig.platform.setAnswer("start", R"({"type":"status","zustand":"laeuft"})");
    rig.run(rig.model->launch());
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::running; }));
    const double lost = rig.clock->now();
    // The refusal is set before the link is cut; otherwise the first new attempt could succeed.
    rig.platform.setSenderRefuse(503);
    rig.platform.senderDisconnect();

    // The clock also serves the link's other loops (pings, levels, outputs, timetable), which ask
    // for waits of the same lengths at moments of their own; so the wait of each attempt is read
    // from the line the model says it with.
    const auto attemptRows = [&] {
        std::vector<double> out;
        const std::string prefix = "Online-Senden: neuer Versuch in ";
        // std::stod reads the number behind the prefix and stops at the text after it.
        for (const auto& z : rig.logRows)
            if (z.starts_with(prefix)) out.push_back(std::stod(z.substr(prefix.size())));
        return out;
    };
    std::vector<double> waits;
    for (int k = 0;; ++k) {
        // Remembers how many waits were asked for so far, so that the search below looks only at
        // those added by this attempt.
        const auto asked = rig.clock->requested().size();
        // Both the counter and the log line must be there, since the line is read right after. The
        // error phase ends the loop instead.
        ASSERT_TRUE(rig.runUntil([&] {
            return rig.model->phase().art == Kind::error ||
                   (rig.model->attempts() == k + 1 && attemptRows().size() == std::size_t(k + 1));
        }));
        if (rig.model->phase().art == Kind::error) break;
        // The phase keeps the moment of the first loss over all attempts, because the fallback is
        // measured from there.
        EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::disconnected(lost));
        // The attempt's wait starts in a handler posted with the loss: it asks for its time before
        // the clock moves.
        rig.io.restart();
        rig.io.poll();
        const double wait = attemptRows().back();
        const auto& a = rig.clock->requested();
        // Checks that the wait named in the log was really asked of the clock and not just
        // announced.
        EXPECT_NE(std::find(a.begin() + asked, a.end(), wait), a.end()) << k;
        waits.push_back(wait);
        rig.clock->advance(wait);
        // Bounds the loop in case the fallback does not come.
        ASSERT_LT(waits.size(), 20u);
    }
    // The waits grow by one second up to 5. They add up to 2, 5, 9, 14, 19 and 24 seconds: at 19
    // the twenty seconds are not yet over, so there is a sixth wait, and after it the model falls
    // back.
    EXPECT_EQ(waits, (std::vector<double>{2, 3, 4, 5, 5, 5}));
    EXPECT_GE(rig.clock->now() - lost, PlatformModel::fallbackLimit);
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::error(PlatformModel::fallbackText));
    EXPECT_EQ(rig.model->notice(), std::string(PlatformModel::fallbackText));
    ASSERT_TRUE(rig.runUntil([&] { return rig.session->localStarted == 1; }));
    // The fallback starts the local service but leaves the chosen path as it was, so the
    // operator's setting is not overwritten.
    EXPECT_EQ(rig.model->path(), PlatformModel::Path::online);
    EXPECT_FALSE(rig.model->wanted());
    // Set only while the local start runs.
    EXPECT_TRUE(rig.runUntil([&] { return !rig.model->fallbackActive(); }));
}

TEST(PlatformModel, AShortDropOfTheOwnBroadcastComesBackWithoutAStartMessage)
{
    PlatformRig rig;
    rig.platform.setAnswer("start", R"({"type":"status","zustand":"laeuft"})");
    rig.run(rig.model->launch());
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::running; }));
    // The same "bereit" that means another device on a first start must count as the own broadcast
    // here, since this model was sending before the drop.
    rig.platform.setReady(R"({"type":"bereit","laufend":{"zustand":"laeuft"}})");
    rig.platform.senderDisconnect();
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::disconnected; }));
    const auto starts = rig.types().size();
    // The clock may move only after the attempt has asked for its wait; moved earlier, the two
    // seconds would pass without effect.
    ASSERT_TRUE(rig.runUntil([&] { return rig.clock->nextWait() > 0 && rig.model->attempts() == 1; }));
    rig.clock->advance(2);
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::running; }));
    EXPECT_EQ(rig.model->attempts(), 0);
    // An unchanged count shows that nothing was sent again, neither a start nor a gate message.
    EXPECT_EQ(rig.types().size(), starts);
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->audioBuffer()->connected(); }));
}

TEST(PlatformModel, AfterAStopALossChangesNothing)
{
    PlatformRig rig;
    // Nothing was launched, so no sending is wanted and the loss must neither count an attempt nor
    // change the phase.
    rig.inStrand([](PlatformModel& m) { m.connectionLost(); });
    EXPECT_EQ(rig.model->phase(), PlatformModel::Phase::off());
    EXPECT_EQ(rig.model->attempts(), 0);
}

// Builds the timetable answer. `timeNow` is the platform's own time, from which the model derives
// its offset; `begun` and `running` are the flags of the event and of the broadcast. The clock
// texts such as "10:00" are fixed and do not follow `start`.
std::string scheduleAnswer(const std::string& timeNow, const std::string& start, const std::string& end,
                           bool begun = false, bool running = false, const std::string& id = "t1")
{
    return R"({"jetzt":")" + timeNow + R"(","sendung":{"laeuft":)" + (running ? "true" : "false") +
           R"(},"termin":{"id":")" + id + R"(","name":"Gottesdienst","start":")" + start + R"(","ende":")" + end +
           R"(","startText":"10:00","startUhrzeit":"10:00","endeUhrzeit":"11:30","begonnen":)" +
           (begun ? "true" : "false") + R"(,"zielsprachen":["en"],"modus":"immer"}})";
}

TEST(PlatformModel, TheScheduleRunsOnThePlatformsClockAndStartsOnce)
{
    PlatformRig rig;
    // 09:58:00 here; the platform says 09:59:30 (90 s ahead).
    const double mac = *ScheduleEvent::datum("2026-12-20T09:58:00Z");
    rig.clock->set(mac);
    rig.platform.setSchedule(scheduleAnswer("2026-12-20T09:59:30Z", "2026-12-20T10:00:00Z", "2026-12-20T11:30:00Z"));
    rig.run(rig.model->setPath(PlatformModel::Path::online));
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->event().has_value(); }));
    // 09:59:30 there minus 09:58:00 here is 90 s. On the platform's clock the start is still 30 s
    // away, so nothing may run yet.
    EXPECT_DOUBLE_EQ(rig.model->serverOffset(), 90);
    EXPECT_FALSE(rig.model->active());

    // 09:58:30 Mac time is 10:00 on the platform: due.
    rig.platform.setSchedule(scheduleAnswer("2026-12-20T10:00:00Z", "2026-12-20T10:00:00Z", "2026-12-20T11:30:00Z"));
    rig.clock->advance(30);
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->active(); }));
    // The key is the event's id followed directly by its start. It is what keeps this event from
    // being started a second time.
    EXPECT_EQ(rig.model->autoStarted(), (std::set<std::string>{"t12026-12-20T10:00:00Z"}));
    EXPECT_NE(std::find_if(rig.logRows.begin(), rig.logRows.end(),
                           [](const std::string& z) { return z.find("startet automatisch") != std::string::npos; }),
              rig.logRows.end());
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderMessages().size() >= 1; }));
    // The automatic start names the event in its message, and the event's mode "immer" becomes the
    // gate mode.
    const auto start = platform::parse(rig.platform.senderMessages().at(0));
    EXPECT_TRUE(start->contains("zeitplan"));
    EXPECT_EQ(rig.model->gateMode(), GateMode::always);

    // Stopped by the operator: the same broadcast does not start again.
    rig.run(rig.model->stopSending());
    rig.clock->advance(30);
    // The event is still due after the stop. A third request, and a little time to handle its
    // answer, shows that the remembered key holds back another start.
    ASSERT_TRUE(rig.runUntil([&] { return rig.requestsTo("/api/v1/live/zeitplan/naechster") >= 3; }));
    rig.io.run_for(20ms);
    EXPECT_FALSE(rig.model->active());

    // Switching to local clears the event at once and ends the polling.
    rig.run(rig.model->setPath(PlatformModel::Path::local));
    EXPECT_FALSE(rig.model->event());
}

TEST(PlatformModel, NoAutomaticStartWhileTheLocalServiceRunsOrThePlatformSendsOrAfterTheEnd)
{
    // `local` means the session's own service runs, `running` that the platform reports a
    // broadcast; the name appears in the trace of a failure.
    struct Fall {
        std::string name;
        bool local;
        bool running;
        std::string end;
        bool autostart = true;
    };
    // At 10:10 an event from 10:00 is due, so each row has exactly one thing that prevents the
    // start: the local service, the platform's broadcast, an end at 10:05 or the switch.
    const std::vector<Fall> rows = {
        {"lokal", true, false, "2026-12-20T11:30:00Z"},
        {"plattform sendet", false, true, "2026-12-20T11:30:00Z"},
        {"vorbei", false, false, "2026-12-20T10:05:00Z"},
        {"aus", false, false, "2026-12-20T11:30:00Z", false},
    };
    for (const auto& fall : rows) {
        SCOPED_TRACE(fall.name);
        PlatformRig rig;
        // These values are set before the path, since switching to online begins the polling and
        // with it the chance of a start.
        rig.session->running = fall.local;
        rig.run(rig.model->setScheduleAutostart(fall.autostart));
        rig.clock->set(*ScheduleEvent::datum("2026-12-20T10:10:00Z"));
        rig.platform.setSchedule(
            scheduleAnswer("2026-12-20T10:10:00Z", "2026-12-20T10:00:00Z", fall.end, false, fall.running));
        rig.run(rig.model->setPath(PlatformModel::Path::online));
        ASSERT_TRUE(rig.runUntil([&] { return rig.requestsTo("/api/v1/live/zeitplan/naechster") >= 1; }));
        // The request has arrived, but its answer may not be handled yet. Without this run the
        // checks for "nothing happened" could pass too early.
        rig.io.run_for(30ms);
        EXPECT_FALSE(rig.model->active());
        EXPECT_TRUE(rig.model->autoStarted().empty());
    }
}

TEST(PlatformModel, ABegunEventIsDueAtOnceAndAFailedPollKeepsTheOld)
{
    PlatformRig rig;
    // Automatic starting is off so that the event can be observed without a broadcast beginning.
    rig.run(rig.model->setScheduleAutostart(false));
    rig.clock->set(*ScheduleEvent::datum("2026-12-20T09:00:00Z"));
    rig.platform.setSchedule(
        scheduleAnswer("2026-12-20T09:00:00Z", "2026-12-20T10:00:00Z", "2026-12-20T11:30:00Z", true));
    rig.run(rig.model->setPath(PlatformModel::Path::online));
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->event().has_value(); }));
    // The start is an hour away on both clocks; the "begonnen" flag alone makes the event due.
    EXPECT_TRUE(rig.model->event()->startDue(rig.clock->now(), rig.model->serverOffset()));
    rig.platform.setSchedule("kein json");
    rig.clock->advance(30);
    ASSERT_TRUE(rig.runUntil([&] { return rig.requestsTo("/api/v1/live/zeitplan/naechster") >= 2; }));
    rig.io.run_for(20ms);
    EXPECT_TRUE(rig.model->event().has_value());
    // A readable answer without an event clears the old one, unlike the unreadable text above,
    // which says nothing about the timetable.
    rig.platform.setSchedule(R"({"jetzt":"2026-12-20T09:00:00Z"})");
    rig.clock->advance(30);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.model->event().has_value(); }));
}

TEST(PlatformModel, TheListenerLinkIsAskedAgainWhenThePlatformSays)
{
    struct Fall {
        std::string body;
        int status;
        double wait;
        std::optional<std::string> url;
        std::optional<std::string> display;
    };
    const std::vector<Fall> rows = {
        {R"({"url":"https://k.example/l/x","anzeigeUrl":"k.example/l/x","neuAbfragenSek":5})", 200, 15,
         "https://k.example/l/x", "k.example/l/x"},
        {R"({"url":"https://k.example/l/y","neuAbfragenSek":3600})", 200, 600, "https://k.example/l/y", std::nullopt},
        {R"({"url":"http://k.example/l/z"})", 200, 60, "http://k.example/l/z", std::nullopt},
        {R"({"url":"ftp://k.example/l/x"})", 200, 60, std::nullopt, std::nullopt},
        {R"({"url":"HTTPS://k.example/l/x"})", 200, 60, std::nullopt, std::nullopt},
        {R"({"url":"https://k.example/l/x","neuAbfragenSek":"5"})", 200, 60, std::nullopt, std::nullopt},
        {R"({"url":"https://k.example/l/x"})", 401, 60, std::nullopt, std::nullopt},
    };
    for (const auto& fall : rows) {
        SCOPED_TRACE(fall.body);
        PlatformRig rig;
        rig.platform.setListenersLink(fall.status, fall.body);
        // Runs a single query on the strand; its result is the number of seconds until the next
        // one.
        const double wait = rig.run(asio::co_spawn(rig.strand, rig.model->accessQueriesOnce(), asio::use_awaitable));
        EXPECT_EQ(wait, fall.wait);
        EXPECT_EQ(rig.model->listenersURL(), fall.url);
        EXPECT_EQ(rig.model->listenersDisplay(), fall.display);
    }
}

TEST(PlatformModel, TheSpeakerBridgeAnswersTheLocalAPI)
{
    PlatformRig rig;
    // Puts the model's handlers into the shared bridge, where the test fetches them the way the
    // local API would.
    rig.run(rig.model->bridgeConnect());
    auto read = AccountSpeakerBridge::shared().read();
    ASSERT_TRUE(read);
    const JSON local = JSON::parse(rig.run(read()));
    EXPECT_EQ(local["online"], false);
    EXPECT_EQ(local["angemeldet"], true);
    EXPECT_EQ(local["aktiv"], "auto");
    EXPECT_TRUE(local["sprecher"].empty());
    rig.io.run_for(20ms);
    // On the local path the answer is made without asking the platform. The short run before gives
    // a stray request time to show up.
    EXPECT_EQ(rig.requestsTo("/api/v1/stimmen/sprecher"), 0u);

    rig.run(rig.model->setPath(PlatformModel::Path::online));
    (void)rig.run(read());
    // A read can answer before the list has been fetched, so the test waits for both speakers and
    // then reads again.
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->speaker().size() == 2; }));
    const JSON online = JSON::parse(rig.run(read()));
    EXPECT_EQ(online["online"], true);
    // Optional fields appear only where the speaker has them: the first has no "akzent", the
    // second neither a voice name nor a colour.
    EXPECT_EQ(online["sprecher"][0],
              (JSON{{"id", "sp_anna"}, {"name", "Anna"}, {"stimmeName", "Rachel"}, {"farbe", 2}}));
    EXPECT_EQ(online["sprecher"][1], (JSON{{"id", "sp_bert"}, {"name", "Bert"}, {"akzent", "gb"}}));

    auto choose = AccountSpeakerBridge::shared().choose();
    // Choosing works without a broadcast and sets the active speaker at once.
    rig.run(choose("sp_bert"));
    EXPECT_EQ(rig.model->activeSpeaker(), "sp_bert");

    // A 403 keeps the list; "{}" empties it.
    rig.platform.setSpeaker("{}");
    rig.run(rig.model->speakerNewLaden());
    EXPECT_TRUE(rig.model->speaker().empty());
}

TEST(PlatformModel, ASpeakerListThatCannotBeFetchedIsLoggedAndKept)
{
    PlatformRig rig;
    rig.run(rig.model->speakerNewLaden());
    ASSERT_EQ(rig.model->speaker().size(), 2u);
    // Nobody listens on port 1.
    rig.basisErsatz = "https://127.0.0.1:1/";
    // Emptied after the successful load, so the line found below can come only from the failed
    // one.
    rig.logRows.clear();
    rig.run(rig.model->speakerNewLaden());
    EXPECT_EQ(rig.model->speaker().size(), 2u);
    const auto line = std::find_if(rig.logRows.begin(), rig.logRows.end(), [](const std::string& z) {
        return z.starts_with("Online: Sprecherliste nicht geladen: ");
    });
    EXPECT_NE(line, rig.logRows.end());
}

TEST(PlatformModel, ListeningAsAVisitorFeedsTheOutputsOfTheBroadcastsLanguages)
{
    PlatformRig rig;
    // The language the session's outputs ask for. It decides what the visitor connection
    // subscribes to.
    rig.session->outputLanguages = {"en"};
    rig.platform.setAnswer("start", R"({"type":"status","zustand":"laeuft"})");
    // The middle frame is no audio. It has to be skipped without ending the stream, so the frame
    // behind it must still arrive.
    rig.platform.setVisitorsFrame({test::FakePlatform::pcmFrame(24000, std::vector<std::int16_t>(480, 1000)), "kaputt",
                                   test::FakePlatform::pcmFrame(24000, std::vector<std::int16_t>(240, -1000))});
    rig.run(rig.model->setPath(PlatformModel::Path::online));
    rig.run(rig.model->launch());
    // Listening uses the listener link, so its address has to be known before an output can be
    // fed.
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->listenersURL().has_value(); }));
    ASSERT_TRUE(rig.runUntil([&] { return rig.model->phase().art == Kind::running; }));
    // The output task's next pass switches the outputs and starts the listener.
    ASSERT_TRUE(rig.runUntil([&] {
        // The clock is pushed on only until a listener exists. After that the frames have to
        // arrive without further time passing.
        if (rig.clock->nextWait() > 0 && rig.model->listenerLanguages().empty())
            rig.clock->advance(rig.clock->nextWait());
        return rig.session->audioCount() >= 2;
    }));
    EXPECT_EQ(rig.model->listenerLanguages(), std::vector<std::string>{"en"});
    {
        std::lock_guard lock(rig.session->audioMutex);
        EXPECT_EQ(rig.session->tones[0].code, "en");
        EXPECT_EQ(rig.session->tones[0].samples, 480u);
        // The samples are passed on at the rate of the frame; nothing is resampled to the 48 kHz
        // used for sending.
        EXPECT_EQ(rig.session->tones[0].rate, 24000);
        // 240 samples identify the third frame, so the broken one left no entry.
        EXPECT_EQ(rig.session->tones[1].samples, 240u);
    }
    const auto visitors = rig.platform.visitorsMessages();
    // The order matters on this connection: sign in, choose the language, then switch the audio
    // on.
    ASSERT_GE(visitors.size(), 3u);
    EXPECT_EQ(platform::text(*platform::parse(visitors[0]), "type"), "anmelden");
    EXPECT_EQ(visitors[1], PlatformAudio::language("en"));
    EXPECT_EQ(visitors[2], PlatformAudio::audioAn());
    EXPECT_NE(std::find(rig.session->calls.begin(), rig.session->calls.end(), "ausgang online"),
              rig.session->calls.end());

    // After the stop the next pass switches back and ends.
    rig.run(rig.model->stopSending());
    // Each turn jumps to the next wait the model has asked for, since the outputs are switched
    // back by a timed pass and not by the stop itself.
    ASSERT_TRUE(rig.runUntil([&] {
        if (rig.clock->nextWait() > 0) rig.clock->advance(rig.clock->nextWait());
        return rig.session->calls.back() == "ausgang lokal" || rig.model->listenerLanguages().empty();
    }));
    ASSERT_TRUE(rig.runUntil([&] {
        if (rig.clock->nextWait() > 0) rig.clock->advance(rig.clock->nextWait());
        // Searches all calls, because others can follow the switch back to local and it need not
        // be the last one.
        return std::find(rig.session->calls.begin(), rig.session->calls.end(), "ausgang lokal") !=
               rig.session->calls.end();
    }));
    EXPECT_TRUE(rig.model->listenerLanguages().empty());
}

TEST(PlatformModel, ADemonstrationHasNoSessionAndSendsNoLanguages)
{
    PlatformRig rig(std::make_shared<PlatformSettings>(), false);
    rig.run(rig.model->launch());
    ASSERT_TRUE(rig.runUntil([&] { return rig.platform.senderMessages().size() >= 1; }));
    const auto start = platform::parse(rig.platform.senderMessages().at(0));
    // Without a session there are no languages to name, so the keys are left out and not sent as
    // empty values.
    EXPECT_FALSE(start->contains("quelle"));
    EXPECT_FALSE(start->contains("ziele"));
    EXPECT_FALSE(start->contains("audio"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
