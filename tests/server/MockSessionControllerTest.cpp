/*
 * Checks the scripted session controller: the sentences it makes, its readers, settings, tokens
 * and training data, and finally a real server on top of it. All tests but the last use a rig that
 * owns the io_context and runs it by hand on the test's own thread, so no locks are needed. The
 * rig spawns each controller call as a coroutine, runs it to its end and then drains what is
 * ready, so that the events it caused are in the list when the call returns. The last test runs
 * the io_context on a second thread, because its HTTP client blocks.
 */
#include "scripted/MockSessionController.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/ManualClock.hpp"
#include "server/LiveServer.hpp"
#include "server/ServerHarness.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

struct MockRig {
    asio::io_context io;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000);
    MockSessionControllerPtr mock;
    // Optional because the stream can only be made from the mock, which the constructor body
    // creates.
    std::optional<AsyncStream<PipelineEvent>> stream;
    std::vector<PipelineEvent> events;

    // The default of 10 seconds keeps the generator out of the way of tests that call step
    // themselves.
    explicit MockRig(std::chrono::milliseconds interval = 10s, MockSessionController::Config config = {})
    {
        // The argument wins over an interval set in the config.
        config.sentenceInterval = interval;
        mock = MockSessionController::create(io.get_executor(), std::move(config), clock);
        stream.emplace(mock->events());
        asio::co_spawn(
            io,
            [this]() -> asio::awaitable<void> {
                while (auto e = co_await stream->next()) events.push_back(*e);
            },
            asio::detached);
        // Lets the reader run up to its first wait, so that it is listening before a test causes
        // any event.
        settle();
    }
    ~MockRig()
    {
        call([&] { return mock->stop(); });
        // Ends the reader's loop. The settle after it lets the coroutine finish while the event
        // list still exists.
        stream->cancel();
        settle();
    }

    void settle()
    {
        // An io_context that ran out of work stays stopped, and poll would then return without
        // running anything. Poll runs only what is ready, so a timer that is not yet due stays
        // pending.
        io.restart();
        io.poll();
    }
    // Runs op's coroutine to its end. op stays alive in this frame until then, so a coroutine
    // lambda may use its captures throughout.
    template <class F> void call(F op)
    {
        bool done = false;
        std::exception_ptr error;
        asio::co_spawn(io, op(), [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
        while (!done) {
            // Needed in each round, since a round that runs out of work stops the io_context. The
            // 10 ms limit lets the loop look at done again while the operation waits for a timer.
            io.restart();
            io.run_one_for(10ms);
        }
        settle();
        // Rethrown only after settling, so events sent before a failure are in the list as well.
        if (error) std::rethrow_exception(error);
    }
    template <class T, class F> T get(F op)
    {
        // The result type needs no default constructor this way. If op throws, call throws too,
        // and the empty value is never read.
        std::optional<T> out;
        call([&]() -> asio::awaitable<void> { out = co_await op(); });
        return std::move(*out);
    }
    template <class C> std::vector<C> all() const
    {
        std::vector<C> out;
        for (const auto& e : events)
            if (auto c = e.get<C>()) out.push_back(*c);
        return out;
    }
};

TEST(MockSession, StepsMakePartialsSentencesAndTranslationsForActiveLanguagesOnly)
{
    MockRig rig;
    rig.call([&] { return rig.mock->start(); });
    rig.call([&] { return rig.mock->step(true); });
    ASSERT_EQ(rig.all<PipelineEvent::Partial>().size(), 1u);
    // The partial is the beginning of the coming sentence, cut without regard to words: 18 of its
    // 42 characters.
    EXPECT_EQ(rig.all<PipelineEvent::Partial>()[0].text, "Beispielsatz Numme");
    rig.call([&] { return rig.mock->step(false); });
    const auto sentences = rig.all<PipelineEvent::Sentence>();
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences[0].value.text, "Beispielsatz Nummer 1 für die Übersetzung.");
    // The manual clock stands at 1000 and was not advanced, so the end is not the clock's reading
    // itself.
    EXPECT_EQ(sentences[0].value.end, 0);
    const auto translations = rig.all<PipelineEvent::Translation>();
    ASSERT_EQ(translations.size(), 1u);
    EXPECT_EQ(translations[0].language, "en");
    EXPECT_EQ(translations[0].text, "[en] Beispielsatz Nummer 1 für die Übersetzung.");

    // A song makes nothing; a speaking scene goes on counting.
    rig.call([&] { return rig.mock->setScene(Scene::song); });
    rig.call([&] { return rig.mock->step(false); });
    // The step during the song also uses up no number: the next spoken sentence is 2, which the
    // filter below relies on.
    EXPECT_EQ(rig.all<PipelineEvent::Sentence>().size(), 1u);
    rig.call([&] { return rig.mock->setScene(Scene::prayer); });
    rig.call([&] { return rig.mock->setLanguage("de", true); });
    // A connecting reader is enough to switch French on, without a call to setLanguage.
    rig.call([&] { return rig.mock->clientConnected("fr", false); });
    rig.call([&] { return rig.mock->step(false); });
    std::vector<std::string> codes;
    for (const auto& t : rig.all<PipelineEvent::Translation>())
        if (t.seq == 2) codes.push_back(t.language);
    // Table order; the source language never gets a translation.
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "fr"}));
}

TEST(MockSession, TheGeneratorKeepsItsRhythm)
{
    MockRig rig(40ms);
    rig.call([&] { return rig.mock->start(); });
    const auto begin = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> partialAt, sentenceAt;
    // The generator runs on real timers here, as nothing advances the manual clock. The limit of 5
    // seconds ends the loop if no sentence comes.
    while (!sentenceAt && std::chrono::steady_clock::now() - begin < 5s) {
        rig.io.restart();
        rig.io.run_one_for(5ms);
        if (!partialAt && !rig.all<PipelineEvent::Partial>().empty())
            partialAt = std::chrono::steady_clock::now() - begin;
        if (!rig.all<PipelineEvent::Sentence>().empty()) sentenceAt = std::chrono::steady_clock::now() - begin;
    }
    ASSERT_TRUE(partialAt && sentenceAt);
    // The lower bounds leave some slack below the 40 ms interval. Upper bounds would fail on a
    // busy machine, so beyond these only the order is checked.
    EXPECT_GE(*partialAt, 15ms);
    EXPECT_GE(*sentenceAt, 35ms);
    EXPECT_LT(*partialAt, *sentenceAt);
}

TEST(MockSession, KeepsTheNewestSentencesAndLogLines)
{
    MockRig rig;
    rig.call([&] { return rig.mock->start(); });
    for (int i = 0; i < 5001; ++i) rig.call([&] { return rig.mock->step(false); });
    auto kept = rig.get<std::vector<Sentence>>([&] { return rig.mock->sentences(0, 10000); });
    ASSERT_EQ(kept.size(), 5000u);
    // Of 5001 sentences the newest 5000 stay, so number 1 is gone and the list starts at 2.
    EXPECT_EQ(kept.front().seq, 2);
    EXPECT_EQ(kept.back().seq, 5001);
    // A limit picks from the new end: one sentence means the last, not the first.
    EXPECT_EQ(rig.get<std::vector<Sentence>>([&] { return rig.mock->sentences(0, 1); }).back().seq, 5001);

    for (int i = 0; i < 501; ++i) rig.call([&] { return rig.mock->noteLine(LogLevel::info, std::to_string(i)); });
    auto log = rig.get<std::vector<LogLine>>([&] { return rig.mock->recentLog(1000); });
    ASSERT_EQ(log.size(), 500u);
    EXPECT_EQ(log.back().message, "500");
    // The status carries only a short tail of the log, 50 of the 500 kept lines.
    EXPECT_EQ(rig.get<StatusWithLog>([&] { return rig.mock->statusWithLog(); }).log.size(), 50u);
    EXPECT_TRUE(rig.get<std::vector<LogLine>>([&] { return rig.mock->recentLog(-1); }).empty());
}

TEST(MockSession, CountsReadersAndSwitchesTheirLanguageOnOnce)
{
    MockRig rig;
    rig.call([&] { return rig.mock->start(); });
    // Drops the events of the start, so that the count below covers only the two connections.
    rig.events.clear();
    rig.call([&] { return rig.mock->clientConnected("uk", true); });
    rig.call([&] { return rig.mock->clientConnected("uk", false); });
    EXPECT_EQ(rig.all<PipelineEvent::LanguageActive>().size(), 1u);
    // Nobody reads Arabic, so this must leave the count at 0 instead of taking it below.
    rig.call([&] { return rig.mock->clientDisconnected("ar", false); });
    auto status = rig.get<SessionInfo>([&] { return rig.mock->status(); });
    // Both connections count as readers of "uk", but only the one that passed true is a listener.
    EXPECT_EQ(status.listeners, 1);
    for (const auto& row : status.languages) {
        if (row.code == "uk") {
            EXPECT_EQ(row.readers, 2);
        }
        if (row.code == "ar") {
            EXPECT_EQ(row.readers, 0);
        }
    }
}

TEST(MockSession, TheSettingsShowWhetherATokenIsSetNeverTheToken)
{
    MockSessionController::Config config;
    config.passwordAdmin = "orgel";
    config.tokenAdmin = "a-token";
    MockRig rig(10s, config);
    auto settings = json::parse(rig.get<std::string>([&] { return rig.mock->settingsJSON(); }));
    EXPECT_EQ(settings["tokens"]["admin"], "gesetzt");
    EXPECT_EQ(settings["tokens"]["control"], "");
    EXPECT_EQ(settings["passwordAdminSet"], true);
    EXPECT_EQ(settings.dump().find("a-token"), std::string::npos);
    EXPECT_EQ(settings.dump().find("orgel"), std::string::npos);

    // The nested "control" entry sets the technician token. The number 5 is no text and leaves the
    // admin token unset, and the unknown key "x" is kept as it is.
    rig.get<std::string>(
        [&] { return rig.mock->updateSettings(R"({"tokens": {"control": "t-token"}, "tokenAdmin": 5, "x": 1})"); });
    settings = json::parse(rig.get<std::string>([&] { return rig.mock->settingsJSON(); }));
    EXPECT_EQ(settings["tokenTechnikSet"], true);
    EXPECT_EQ(settings["tokenAdminSet"], false);
    EXPECT_EQ(settings["x"], 1);
    EXPECT_EQ(rig.get<std::optional<Role>>([&] { return rig.mock->checkToken("t-token"); }), Role::technician);
    // An empty token matches no role, although some roles have none set.
    EXPECT_EQ(rig.get<std::optional<Role>>([&] { return rig.mock->checkToken(""); }), std::nullopt);
    EXPECT_EQ(rig.get<std::optional<Role>>([&] { return rig.mock->checkPassword("orgel"); }), Role::admin);
    // Valid JSON is not enough; the top level must be an object.
    EXPECT_THROW(rig.get<std::string>([&] { return rig.mock->updateSettings("[1]"); }), MockSessionController::BadJSON);
}

TEST(MockSession, TrainingIsKeptCleanedAndTheTestSentenceUsesAnApprovedExample)
{
    MockRig rig;
    // Without the outer blanks and the full stop both sentences are the same, so they become one
    // example that holds the English and the French translation.
    TrainingData data{
        {TranslationExample{"a", SourceLanguage::de(), " Gnade sei mit euch. ", {{"en", "Grace to you."}}, 1},
         TranslationExample{"b", SourceLanguage::de(), "Gnade sei mit euch", {{"fr", "Grâce à vous."}}, 2}},
        {"name:emmaus"}};
    rig.call([&] { return rig.mock->setTraining(data); });
    const auto stored = rig.get<TrainingData>([&] { return rig.mock->training(); });
    ASSERT_EQ(stored.examples.size(), 1u);
    EXPECT_EQ(stored.examples[0].translations.size(), 2u);

    const auto approved =
        rig.get<TrainingTranslation>([&] { return rig.mock->trainingTranslate("  Gnade sei mit euch!  ", "en"); });
    // The match ignores the final mark, so "!" still finds the example stored with a full stop.
    // The returned text loses only its outer blanks and keeps its own mark.
    EXPECT_EQ(approved.text, "Gnade sei mit euch!");
    EXPECT_EQ(approved.translation, "Grace to you.");
    EXPECT_EQ(approved.translator, "Attrappe");
    EXPECT_EQ(approved.examples, std::vector<std::string>{"Gnade sei mit euch."});
    const auto marked = rig.get<TrainingTranslation>([&] { return rig.mock->trainingTranslate("Amen.", "en"); });
    // Without a fitting example the translation is a marked copy, as in the generated sentences.
    EXPECT_TRUE(marked.translation.starts_with("[en")) << marked.translation;
    // German is the source language, so a translation into it is refused.
    EXPECT_THROW(rig.get<TrainingTranslation>([&] { return rig.mock->trainingTranslate("Amen.", "de"); }),
                 ControllerError);
}

TEST(MockSession, TheServerRunsAgainstIt)
{
    asio::io_context io;
    MockSessionController::Config config;
    // Longer than the 3 seconds that the io_context runs, so the generator makes no sentence of
    // its own meanwhile.
    config.sentenceInterval = 10s;
    config.tokenRead = "lesen";
    config.tokenTechnician = "technik";
    auto mock = MockSessionController::create(io.get_executor(), config);
    test::TempDir dir;
    // Port 0 lets the system choose a free port, which listeningPort reports once the server
    // listens.
    LiveServerConfig serverConfig(0, "127.0.0.1", dir.path(), dir / "hls", ControllerRoles::of(mock),
                                  ServerLogLevel::warning);
    serverConfig.timings = test::fastTimings();
    auto server = LiveServer::create(io.get_executor(), serverConfig);
    server->run();
    std::optional<int> port;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { port = co_await server->listeningPort(); }, asio::detached);
    // The time limit ends the thread even if the server never comes up.
    std::thread thread([&] { io.run_for(3s); });
    ASSERT_TRUE(test::eventually([&] { return port.has_value(); }));
    EXPECT_EQ(test::get(*port, "/api/status").status, 401);
    // The read token is known but its role is too low, hence 403 and not the 401 given without a
    // token.
    EXPECT_EQ(test::get(*port, "/api/status", {"Authorization: Bearer lesen"}).status, 403);
    auto reply = test::get(*port, "/api/status", {"Authorization: Bearer technik"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("Beispielsitzung"), std::string::npos);
    server->stop();
    io.stop();
    // The thread must have ended before the server, the mock and the io_context it uses are
    // destroyed.
    thread.join();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
