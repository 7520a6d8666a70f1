#include "engine/session/LiveSession.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/text/PartialSegmenter.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"
#include "core/translation/ClaudeTranslator.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/AtomicFile.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/audience/SessionAudience.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::IdleService;
using test::SessionRig;

// Construction.

TEST(LiveSessionConstruction, MigratesAReplayFileWithoutInputKind)
{
    SessionRig rig;
    rig.build(R"({"replayFile": "/tmp/predigt.wav"})");
    EXPECT_EQ(rig.session->settings().audioInputKind, "replay");
    EXPECT_NE(test::readText(rig.dir / "settings.json").find("\"audioInputKind\": \"replay\""), std::string::npos);
    EXPECT_TRUE(rig.logged("Einstellung übernommen: Replay-Datei → Eingang „replay“"));
}

TEST(LiveSessionConstruction, KeepsAnExplicitDeviceInput)
{
    SessionRig rig;
    // Without the shipped glossary, whose first merge writes a line of its own.
    rig.build(R"({"replayFile": "/tmp/predigt.wav", "audioInputKind": "device"})",
              [](LiveSessionConfig& c) { c.standardGlossary.reset(); });
    EXPECT_EQ(rig.session->settings().audioInputKind, "device");
    EXPECT_TRUE(rig.session->service().log.empty());
}

TEST(LiveSessionConstruction, ReturnsFromATestFileInput)
{
    SessionRig rig;
    rig.build(R"({"testReturnInputKind": "ndi"})");
    EXPECT_EQ(rig.session->settings().audioInputKind, "ndi");
    EXPECT_EQ(rig.session->settings().testReturnInputKind, "");
    EXPECT_TRUE(rig.logged("Testdatei-Eingang zurückgesetzt auf „ndi“"));
}

// While alive, no file of the process can take a byte: every save fails, even for root, while
// reading still works.
class NoFileGrows {
public:
    NoFileGrows()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileGrows()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    NoFileGrows(const NoFileGrows&) = delete;
    NoFileGrows& operator=(const NoFileGrows&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST(LiveSessionConstruction, AChangeAtStartThatCannotBeSavedIsLoggedAsNotSaved)
{
    struct Case {
        std::string settings, inputKind, success, failurePrefix;
    };
    const Case cases[] = {
        {R"({"replayFile": "/tmp/predigt.wav"})", "replay", "Einstellung übernommen: Replay-Datei → Eingang „replay“",
         "Replay-Datei → Eingang „replay“ nicht gespeichert: "},
        {R"({"testReturnInputKind": "ndi"})", "ndi", "Testdatei-Eingang zurückgesetzt auf „ndi“",
         "Testdatei-Eingang „ndi“ nicht gespeichert: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        SessionRig rig;
        test::writeText(rig.dir / "settings.json", c.settings);
        {
            NoFileGrows full;
            rig.build("", [](LiveSessionConfig& config) { config.standardGlossary.reset(); });
        }
        EXPECT_EQ(rig.session->settings().audioInputKind, c.inputKind) << "taken for this run";
        EXPECT_EQ(test::readText(rig.dir / "settings.json"), c.settings);
        EXPECT_FALSE(rig.logged(c.success));
        const auto& log = rig.session->service().log;
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const LogLine& line) {
            return line.level == LogLevel::error && line.message.starts_with(c.failurePrefix);
        }));
    }
}

TEST(LiveSessionConstruction, KeepsACorruptSettingsFileAside)
{
    SessionRig rig;
    rig.build("{kaputt");
    ASSERT_FALSE(rig.session->service().log.empty());
    const auto& first = rig.session->service().log.front();
    EXPECT_EQ(first.level, LogLevel::error);
    EXPECT_EQ(first.message.rfind("Einstellungen nicht lesbar: ", 0), 0u);
    ASSERT_TRUE(rig.probe().settingsStore().keptAside());
    EXPECT_EQ(test::readText(*rig.probe().settingsStore().keptAside()), "{kaputt");
    AppSettings defaults;
    defaults.recordingFolder = (rig.dir / "recordings").string();
    EXPECT_EQ(rig.session->settings(), defaults) << "the data folder's defaults";
}

TEST(LiveSessionConstruction, AStoreFileTooLongIsSaidInTheLogWithWhereItLies)
{
    SessionRig rig;
    test::writeText(rig.dir / "settings.json", R"({"port":9123})" + std::string(storeFileLimit, ' '));
    rig.build("", [](LiveSessionConfig& c) { c.standardGlossary.reset(); });
    const auto saidAside = [&rig](const std::string& name) {
        const std::string start = name + " zu groß (";
        const std::string where = "), nicht gelesen; beiseitegelegt als " + name + ".too-large-";
        for (const auto& line : rig.session->service().log)
            if (line.level == LogLevel::warning && line.message.starts_with(start) &&
                line.message.find(where) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(saidAside("settings.json")) << testing::PrintToString(rig.logMessages());
    EXPECT_NE(rig.session->settings().port, 9123);

    // A store of the data folder read after the session began, as the server's are.
    test::writeText(rig.dir / "admin-sessions.json", std::string(storeFileLimit + 1, ' '));
    EXPECT_EQ(readStoreFile(rig.dir / "admin-sessions.json", storeFileLimit), std::nullopt);
    EXPECT_TRUE(rig.runUntil([&] { return saidAside("admin-sessions.json"); }))
        << testing::PrintToString(rig.logMessages());
}

TEST(LiveSessionConstruction, FilesAndMessagesWithBytesThatAreNoUTF8AreLoggedAsUTF8)
{
    SessionRig rig;
    // The parser quotes the first byte of "ä" alone; the glossary's stray byte likewise.
    test::writeText(rig.dir / "glossary.json", "[\xc3\x28]");
    rig.build("{\"port\": \xc3\xa4}");
    rig.onSession([&] { rig.session->note(LogLevel::warning, "Gerät \xff\xfe meldet sich"); });
    const auto messages = rig.logMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("Einstellungen nicht lesbar: ", 0), 0u);
    EXPECT_EQ(messages[1].rfind("Glossar nicht lesbar: ", 0), 0u);
    EXPECT_EQ(messages[2], "Gerät \uFFFD\uFFFD meldet sich");
    for (const auto& message : messages) EXPECT_TRUE(text::isValidUTF8(message)) << message;
    ASSERT_TRUE(rig.runUntil([&] { return !rig.all<PipelineEvent::Log>().empty(); }));
    EXPECT_EQ(rig.all<PipelineEvent::Log>().back().message, messages[2]);
    // The glossary stays as it was until a save keeps it aside.
    EXPECT_EQ(test::readText(rig.dir / "glossary.json"), "[\xc3\x28]");
}

TEST(LiveSessionConstruction, CreatesTheStreamRootAndCleansStaleLanguageFolders)
{
    SessionRig rig;
    fs::create_directories(rig.dir / "hls" / "en");
    test::writeText(rig.dir / "hls" / "en" / "stream.m3u8", "#EXTM3U");
    fs::create_directories(rig.dir / "hls" / "fr");
    test::writeText(rig.dir / "hls" / "fr" / "notiz.txt", "bleibt");
    rig.build("");
    EXPECT_TRUE(fs::is_directory(rig.dir / "hls"));
    EXPECT_FALSE(fs::exists(rig.dir / "hls" / "en"));
    EXPECT_TRUE(fs::exists(rig.dir / "hls" / "fr" / "notiz.txt"));
}

// Input and recognizer.

TEST(LiveSessionInput, DescribesTheInputOfTheSettings)
{
    struct Case {
        std::string settings;
        std::string kind;
        std::string description;
    };
    const std::vector<Case> cases{
        {R"({"audioInputKind": "replay"})", "replay", "Replay: keine Datei gewählt"},
        {R"({"audioInputKind": "replay", "replayFile": "~/Predigten/sonntag.wav"})", "replay", "Replay: sonntag.wav"},
        {R"({"audioInputKind": "ndi", "audioInputChannel": 0})", "ndi", "NDI: keine Quelle gewählt · Kanal 1"},
        {R"({"audioInputKind": "ndi", "ndiSourceName": "Pult", "audioInputChannel": 2})", "ndi", "NDI: Pult · Kanal 3"},
    };
    for (const auto& c : cases) {
        SessionRig rig;
        rig.build(c.settings);
        EXPECT_EQ(rig.probe().inputKind(), c.kind) << c.settings;
        EXPECT_EQ(rig.probe().describeInput(), c.description) << c.settings;
    }
    SessionRig odd;
    odd.build(R"({"audioInputKind": "speaker"})");
    EXPECT_EQ(odd.probe().inputKind(), "device");
}

TEST(LiveSessionInput, InjectedSourceAndRecognizerWin)
{
    SessionRig rig;
    auto source = std::make_shared<test::PushSource>();
    auto recognizer = std::make_shared<test::PushRecognizer>();
    rig.build(R"({"audioInputKind": "ndi", "sourceLanguageAuto": true})", [&](LiveSessionConfig& c) {
        c.audioSource = source;
        c.recognizer = recognizer;
    });
    EXPECT_EQ(rig.probe().inputKind(), "device");
    EXPECT_EQ(rig.probe().describeInput(), "Testquelle");
    rig.onSession([&] {
        EXPECT_EQ(rig.probe().makeAudioSource(), source);
        EXPECT_EQ(rig.probe().makeRecognizer(), recognizer);
        EXPECT_EQ(rig.probe().pipeline().dualControl, nullptr);
    });
}

TEST(LiveSessionInput, AConfiguredReplayStartsAtTheRestartPosition)
{
    SessionRig rig;
    auto replay = std::make_shared<ReplayInput>("/tmp/predigt.wav", 2.0, 30.0);
    rig.build("", [&](LiveSessionConfig& c) { c.audioSource = replay; });
    EXPECT_EQ(rig.probe().describeInput(), "Replay: predigt.wav");
    rig.onSession([&] {
        auto first = std::dynamic_pointer_cast<ReplayInput>(rig.probe().makeAudioSource());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->from(), 30.0);
        EXPECT_EQ(first->speed(), 2.0);
    });
}

// Events and log.

TEST(LiveSessionEvents, AStalledSubscriberKeepsTheNewestThousand)
{
    SessionRig rig;
    rig.build("");
    std::optional<LiveSession::EventStream> stalled;
    rig.onSession([&] {
        stalled.emplace(rig.session->subscribe());
        for (int i = 0; i < 1500; ++i) rig.probe().emit(PipelineEvent::InputLevel{i / 1500.0});
    });
    rig.runFor(10ms);
    // The reading subscriber was waiting: it took the first at once and keeps the newest 1000.
    EXPECT_EQ(rig.all<PipelineEvent::InputLevel>().size(), 1001u);
    std::optional<PipelineEvent> first;
    rig.await([&]() -> asio::awaitable<void> { first = co_await stalled->next(); });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get<PipelineEvent::InputLevel>()->value, 500 / 1500.0);
    stalled.reset();
    rig.runFor(10ms);
    rig.onSession([&] { EXPECT_EQ(rig.session->service().subscribers.size(), 1u); });
}

TEST(LiveSessionEvents, KeepsTheLastTwoHundredLogLines)
{
    SessionRig rig;
    rig.build("");
    rig.onSession([&] {
        for (int i = 1; i <= 201; ++i) rig.session->note(LogLevel::info, "Zeile " + std::to_string(i));
        EXPECT_EQ(rig.session->service().log.size(), 200u);
        EXPECT_EQ(rig.session->service().log.front().message, "Zeile 2");
        EXPECT_TRUE(rig.session->logTail(-5).empty());
        EXPECT_EQ(rig.session->logTail(1000).size(), 200u);
        auto last = rig.session->logTail(2);
        ASSERT_EQ(last.size(), 2u);
        EXPECT_EQ(last[0].message, "Zeile 200");
        EXPECT_EQ(last[1].message, "Zeile 201");
        rig.session->note(LogLevel::error, "mit\nZeilenumbruch");
        EXPECT_EQ(rig.session->service().log.back().message, "mit\nZeilenumbruch");
    });
    rig.runFor(5ms);
    auto logs = rig.all<PipelineEvent::Log>();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().message, "mit\nZeilenumbruch");
}

// Translator chain and tracking.

TEST(TranslatorChain, FollowsEngineAndEdition)
{
    asio::io_context io;
    TranslatorMakers makers;
    makers.claude = [](const AppSettings&, boost::asio::any_io_executor) {
        return std::make_shared<MissingTranslator>("Claude");
    };
    makers.account = [](boost::asio::any_io_executor) { return std::make_shared<MissingTranslator>("Konto"); };
    makers.apple = [] { return std::make_shared<MissingTranslator>("Apple (offline)"); };
    struct Case {
        TranslatorChainInput input;
        std::vector<std::string> names;
        bool accountTranslator;
    };
    const std::vector<Case> cases{
        {{true, false, "claude", true}, {"Konto"}, true},
        {{true, false, "fake", true}, {"Attrappe"}, false},
        {{false, true, "konto", true}, {"Konto", "Attrappe"}, true},
        {{false, true, "claude", false}, {"Claude", "Attrappe"}, false},
        {{false, true, "claude", true}, {"Claude", "Apple (offline)", "Attrappe"}, false},
        {{false, false, "claude", true}, {"Claude", "Attrappe"}, false},
        {{false, true, "apple", false}, {"Apple (offline)", "Attrappe"}, false},
        {{false, true, "Claude", true}, {"Attrappe"}, false},
        {{false, true, "", true}, {"Attrappe"}, false},
    };
    for (const auto& c : cases) {
        auto chain = makeTranslatorChain(c.input, AppSettings(), makers, io.get_executor());
        std::vector<std::string> names;
        for (const auto& t : chain.translators) names.push_back(t->name());
        EXPECT_EQ(names, c.names) << c.input.engine;
        EXPECT_EQ(chain.hasAccountTranslator, c.accountTranslator) << c.input.engine;
    }
}

TEST(TranslatorChain, ClausesGoOnlyToATranslatorThatKeepsTheSentence)
{
    struct Case {
        bool setting;
        std::string translator;
        std::optional<int> words;
    };
    const std::vector<Case> cases{
        {true, "Claude", 6},
        {true, "Konto", 6},
        {true, "Apple (offline)", std::nullopt},
        {false, "Claude", std::nullopt},
        {true, "Attrappe", 6},
        {false, "Apple (offline)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(clauseCutWords(c.setting, c.translator), c.words) << c.translator;
    EXPECT_EQ(wantsClauses("Attrappe"), std::nullopt);
    EXPECT_EQ(wantsClauses("Apple (offline)"), false);
    EXPECT_EQ(wantsClauses("Claude"), true);
}

// The words after which the running sentence source cuts a clause; -1 without one.
static std::optional<int> clauseWordsOf(IdleService& s)
{
    std::optional<int> words = -1;
    s.onSession([&] {
        if (auto* p = dynamic_cast<PartialSegmenter*>(s.probe().pipeline().segmenter.get())) words = p->clauseMinWords;
    });
    return words;
}

// A clause the on-device model gets alone becomes a sentence with another meaning: once it
// serves, the sentence source hands out whole sentences, and the LLM gets clauses again.
TEST(TranslatorChain, TheSentenceSourceCutsClausesForTheTranslatorThatServes)
{
    IdleService s;
    auto llm = std::make_shared<FakeTranslator>(s.io.get_executor(), "Claude");
    auto onDevice = std::make_shared<FakeTranslator>(s.io.get_executor(), "Apple (offline)");
    llm->setError(TranslationError::unavailable("kein Schlüssel"));
    s.start("{}", 0, [&](LiveSessionConfig& c) { c.translators = {{llm, onDevice}}; });
    auto clauseWords = [&] { return clauseWordsOf(s); };
    EXPECT_EQ(clauseWords(), 6) << "the chain's first keeps the sentence's context";
    s.commitText("Sie schleppten Wasser, Eimer für Eimer.", 1, 2);
    ASSERT_TRUE(s.runUntil([&] { return !s.all<PipelineEvent::Translation>().empty(); }));
    EXPECT_EQ(clauseWords(), std::nullopt) << "the on-device translator served";

    llm->setError(std::nullopt);
    s.commitText("Und sie tranken.", 3, 4);
    ASSERT_TRUE(s.runUntil([&] { return s.all<PipelineEvent::Translation>().size() >= 2; }));
    EXPECT_EQ(clauseWords(), 6);
}

// No key and no model: the phones read the marked source text, which no translator's context
// needs, so a sentence stays one line; a translator that keeps the context brings clauses back.
TEST(TranslatorChain, TheMarkedSourceTextAloneGetsWholeSentences)
{
    IdleService s;
    auto llm = std::make_shared<FakeTranslator>(s.io.get_executor(), "Claude");
    auto marked = std::make_shared<FakeTranslator>(s.io.get_executor(), std::string(testTranslatorName));
    llm->setError(TranslationError::unavailable("kein Schlüssel"));
    s.start("{}", 0, [&](LiveSessionConfig& c) { c.translators = {{llm, marked}}; });
    auto clauseWords = [&] { return clauseWordsOf(s); };
    EXPECT_EQ(clauseWords(), 6);
    s.commitText("Er wartet nicht im Tempel, sondern mitten im Alltag.", 1, 2);
    ASSERT_TRUE(s.runUntil([&] { return !s.all<PipelineEvent::Translation>().empty(); }));
    EXPECT_EQ(clauseWords(), std::nullopt) << "only the marked text reached the readers";

    llm->setError(std::nullopt);
    s.commitText("Und sie tranken.", 3, 4);
    ASSERT_TRUE(s.runUntil([&] { return s.all<PipelineEvent::Translation>().size() >= 2; }));
    EXPECT_EQ(clauseWords(), 6) << "the translator that keeps the context serves again";
}

// Without a key Claude delivers nothing, so the service's first sentence is not cut in clauses
// for it: the readers get it whole from whichever member serves after Claude.
TEST(TranslatorChain, AClaudeWithoutAKeyGetsNoClauses)
{
    for (const bool onDeviceNext : {true, false}) {
        IdleService s;
        const auto executor = s.io.get_executor();
        auto keyless = [] { return std::optional<std::string>(); };
        std::vector<TranslatorPtr> chain{
            std::make_shared<ClaudeTranslator>(executor, "m", "http://127.0.0.1:9", keyless, HTTPClient{})};
        if (onDeviceNext) chain.push_back(std::make_shared<FakeTranslator>(executor, "Apple (offline)"));
        chain.push_back(std::make_shared<FakeTranslator>(executor, std::string(testTranslatorName)));
        s.start("{}", 0, [&](LiveSessionConfig& c) { c.translators = {chain}; });
        EXPECT_EQ(clauseWordsOf(s), std::nullopt) << (onDeviceNext ? "the model here serves next" : "marked text");
    }
}

TEST(TranslatorChain, InjectedTranslatorsAreTheChain)
{
    SessionRig rig;
    auto fake = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Test");
    rig.build(R"({"translatorEngine": "konto"})", [&](LiveSessionConfig& c) { c.translators = {{fake}}; });
    rig.onSession([&] {
        auto chain = rig.probe().makeTranslators();
        ASSERT_EQ(chain.translators.size(), 1u);
        EXPECT_EQ(chain.translators[0], fake);
    });
}

TEST(TrackedTranslator, NotesTheTranslatorThatDelivered)
{
    asio::io_context io;
    auto tracker = std::make_shared<TranslatorTracker>();
    auto good = std::make_shared<FakeTranslator>(io.get_executor(), "Gut");
    auto bad = std::make_shared<FakeTranslator>(io.get_executor(), "Schlecht");
    bad->setError(TranslationError::unavailable("aus"));
    TranslationRequest request(1, "Hallo.", SourceLanguage::de(), {"en", "fr"});

    auto read = [&](TranslatorPtr inner) {
        TrackedTranslator tracked(inner, tracker, io.get_executor());
        std::vector<TranslationPiece> pieces;
        std::string error;
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                auto stream = tracked.translate(request);
                try {
                    while (auto piece = co_await stream.next()) pieces.push_back(*piece);
                } catch (const TranslationError& e) {
                    error = std::string(toString(e.kind()));
                }
            },
            asio::detached);
        io.restart();
        io.run();
        return std::make_pair(pieces, error);
    };
    auto [failedPieces, failure] = read(bad);
    EXPECT_TRUE(failedPieces.empty());
    EXPECT_EQ(failure, "unavailable");
    EXPECT_EQ(tracker->last(), "");
    auto [pieces, none] = read(good);
    EXPECT_EQ(pieces.size(), 2u);
    EXPECT_EQ(none, "");
    EXPECT_EQ(tracker->last(), "Gut");
    EXPECT_EQ(tracker->deliveredBy(1, "fr"), "Gut");
    EXPECT_EQ(tracker->deliveredBy(1, "de"), std::nullopt);
    EXPECT_EQ(tracker->deliveredBy(2, "fr"), std::nullopt);
}

// Languages and readers.

TEST(LiveSessionLanguages, ReadersStartAndStopALanguageWithItsGracePeriod)
{
    IdleService s;
    s.start(R"({"textStopSeconds": 60})");
    EXPECT_EQ(s.languageEvents(), (std::vector<std::pair<std::string, bool>>{{"en", true}}));
    s.await([&] { return s.session->roles().get<AudienceController>()->clientConnected("fr", false); });
    s.await([&] { return s.session->roles().get<AudienceController>()->clientConnected("fr", false); });
    s.await([&] { return s.session->roles().get<AudienceController>()->clientDisconnected("fr", false); });
    s.await([&] { return s.session->roles().get<AudienceController>()->clientDisconnected("fr", false); });
    EXPECT_EQ(s.languageEvents().back(), std::make_pair(std::string("fr"), true));
    s.onSession([&] { EXPECT_EQ(s.probe().activeTextLanguages(), (std::vector<std::string>{"en", "fr"})); });

    s.clock->advance(59);
    s.await([&] { return s.probe().listenerTick(); });
    s.onSession([&] { EXPECT_EQ(s.probe().textStopIn("fr"), 1.0); });
    s.clock->advance(1);
    s.await([&] { return s.probe().listenerTick(); });
    EXPECT_EQ(s.languageEvents().back(), std::make_pair(std::string("fr"), false));
    EXPECT_TRUE(s.logged("Sprache fr: 60 s ohne Leser, Übersetzung gestoppt"));
    s.onSession([&] { EXPECT_EQ(s.probe().activeTextLanguages(), (std::vector<std::string>{"en"})); });
}

TEST(LiveSessionAudience, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    IdleService s;
    s.start("");
    const auto role = s.session->roles().get<AudienceController>();
    EXPECT_TRUE(test::isTheArea<SessionAudience>(role, s.session));
    // From the context itself, off the session's strand.
    test::runOffStrand(
        s.io.get_executor(), [&]() -> boost::asio::awaitable<void> { co_await role->clientConnected("fr", false); },
        [&](const auto& done) { s.runUntil(done); });
    s.onSession([&] { EXPECT_EQ(s.probe().activeTextLanguages(), (std::vector<std::string>{"en", "fr"})); });
}

TEST(LiveSessionLanguages, TheAlwaysRunningLanguageCannotBeSwitchedOff)
{
    IdleService s;
    s.start("");
    s.await([&] { return s.session->setLanguage("en", false); });
    EXPECT_TRUE(s.logged("Sprache en läuft immer, „aus“ ohne Wirkung"));
    s.onSession([&] { EXPECT_EQ(s.probe().activeTextLanguages(), (std::vector<std::string>{"en"})); });
    s.await([&] { return s.session->setLanguage("tr", true); });
    EXPECT_TRUE(s.logged("Sprache tr: Text gestartet (Kontrolle/Steuerung)"));
    s.await([&] { return s.session->setLanguage("tr", false); });
    s.onSession([&] { EXPECT_EQ(s.probe().activeTextLanguages(), (std::vector<std::string>{"en"})); });
}

// A language that did not run, started by the control desk or by the first phone that reads
// it, gets the next sentence translated.
TEST(LiveSessionLanguages, ALanguageStartedByControlOrByItsFirstReaderIsTranslated)
{
    using Start = std::function<LiveSession::Task<void>(LiveSession&)>;
    const std::vector<std::pair<std::string, Start>> cases{
        {"control", [](LiveSession& session) { return session.setLanguage("tr", true); }},
        {"reader",
         [](LiveSession& session) { return session.roles().get<AudienceController>()->clientConnected("tr", false); }},
    };
    for (const auto& [how, startTurkish] : cases) {
        SCOPED_TRACE(how);
        IdleService s;
        s.start("");
        s.onSession([&] { EXPECT_EQ(s.probe().activeTextLanguages(), (std::vector<std::string>{"en"})); });
        s.await([&] { return startTurkish(*s.session); });
        EXPECT_EQ(s.languageEvents().back(), std::make_pair(std::string("tr"), true));
        s.commitText("Gnade sei mit euch.", 0, 1);
        ASSERT_TRUE(s.runUntil(
            [&] {
                auto all = s.all<PipelineEvent::Translation>();
                return std::ranges::any_of(all, [](const auto& t) { return t.language == "tr"; });
            },
            3s));
        const auto turkish = s.all<PipelineEvent::Translation>();
        EXPECT_TRUE(std::ranges::any_of(turkish, [](const auto& t) {
            return t.language == "tr" && t.text == FakeTranslator::output("Gnade sei mit euch.", "tr");
        }));
    }
}

TEST(LiveSessionLanguages, CountsOnlyOfferedLanguagesAndCapsClientIDs)
{
    IdleService s;
    s.start(
        R"({"languages": [{"code": "en", "nativeName": "English", "englishName": "English", "rtl": false, "offered": true},
                              {"code": "fr", "nativeName": "Français", "englishName": "French", "rtl": false, "offered": false}]})");
    for (const std::string& code : std::vector<std::string>{"xx", "fr", std::string(5000, 'a')})
        s.await([&] { return s.session->roles().get<AudienceController>()->clientConnected(code, false); });
    s.await([&] { return s.session->roles().get<AudienceController>()->clientDisconnected("zz", false); });
    s.onSession([&] { EXPECT_TRUE(s.probe().readers().empty()); });
    s.await([&] { return s.session->roles().get<AudienceController>()->clientConnected("en", false); });
    s.onSession([&] { EXPECT_EQ(s.probe().readers().at("en"), 1); });
}

// Lifecycle.

TEST(LiveSessionLifecycle, PauseResumeAndStopWithTheirLogLines)
{
    IdleService s;
    s.start("");
    EXPECT_TRUE(s.logged("Sitzung gestartet, Quellsprache de, Übersetzer " + s.session->settings().translatorEngine));
    EXPECT_EQ(s.session->service().scene, Scene::sermon);
    EXPECT_EQ(s.source->starts, 1);
    s.await([&] { return s.session->start(); });
    EXPECT_EQ(s.source->starts, 1);

    s.await([&] { return s.session->pause(); });
    s.await([&] { return s.session->pause(); });
    auto count = [&](const std::string& line) {
        auto lines = s.logMessages();
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_EQ(count("Pause"), 1);
    s.commitText("Im Stillen gesprochen.", 0, 1);
    EXPECT_EQ(s.probe().commits().sentences.size(), 1u) << "a pause holds translation, not the commit";
    s.await([&] { return s.session->resume(); });
    EXPECT_TRUE(s.logged("Weiter"));
    s.await([&] { return s.session->resume(); });
    EXPECT_EQ(count("Weiter"), 1);

    s.await([&] { return s.session->stop(); });
    EXPECT_TRUE(s.logged("Sitzung beendet, 1 Sätze"));
    EXPECT_EQ(s.source->stops, 1);
    EXPECT_FALSE(s.session->service().live);
    EXPECT_EQ(s.session->service().scene, Scene::pause);
    s.await([&] { return s.session->stop(); });
    EXPECT_EQ(count("Sitzung beendet, 1 Sätze"), 1);
    auto lives = s.all<PipelineEvent::Live>();
    ASSERT_EQ(lives.size(), 2u);
    EXPECT_TRUE(lives[0].value);
    EXPECT_FALSE(lives[1].value);
    auto paused = s.all<PipelineEvent::Paused>();
    ASSERT_EQ(paused.size(), 2u);
}

// Answers whether it is available only after a real wait, so prepare() suspends.
class SlowlyAvailable final : public Translator {
public:
    std::string name() const override { return "Langsam"; }
    asio::awaitable<bool> isAvailable(std::vector<std::string>, SourceLanguage) override
    {
        ++asked;
        asio::steady_timer timer(co_await asio::this_coro::executor, 30ms);
        co_await timer.async_wait(asio::use_awaitable);
        co_return true;
    }
    AsyncStream<TranslationPiece> translate(const TranslationRequest&) override { return {}; }
    int asked = 0;
};

TEST(LiveSessionLifecycle, ConcurrentPrepareRunsOnceAndStartBeginsOneService)
{
    SessionRig rig;
    auto slow = std::make_shared<SlowlyAvailable>();
    auto source = std::make_shared<test::PushSource>();
    rig.build("", [&](LiveSessionConfig& c) {
        c.translators = {{slow}};
        c.audioSource = source;
        c.recognizer = std::make_shared<test::PushRecognizer>();
    });
    int done = 0;
    for (int i = 0; i < 2; ++i) asio::co_spawn(rig.session->strand(), rig.session->prepare(), [&](auto) { ++done; });
    for (int i = 0; i < 2; ++i) asio::co_spawn(rig.session->strand(), rig.session->start(), [&](auto) { ++done; });
    // The Live event travels through the subscriber stream after start() returns, which can take
    // longer than a few milliseconds on a loaded machine: wait for it, then a little for a second one.
    EXPECT_TRUE(rig.runUntil([&] { return done == 4 && !rig.all<PipelineEvent::Live>().empty(); }));
    rig.runFor(5ms);
    EXPECT_EQ(slow->asked, 1);
    EXPECT_EQ(source->starts, 1);
    EXPECT_EQ(rig.all<PipelineEvent::Live>().size(), 1u);
    EXPECT_EQ(rig.probe().translation().defaultTranslatorName, "Langsam");
}

TEST(LiveSessionPipeline, StoppingARunStopsItsSourceAndEndsItsStreams)
{
    IdleService s;
    s.start("");
    s.onSession([&] {
        s.probe().stopPipeline();
        s.probe().startPipeline();
        s.probe().stopPipeline();
    });
    s.runFor(10ms);
    EXPECT_EQ(s.source->starts, 2);
    EXPECT_EQ(s.source->stops, 2);
    EXPECT_FALSE(s.source->current);
    EXPECT_FALSE(s.probe().pipeline().run);
}

TEST(LiveSessionPipeline, GenerationGuardAfterARestart)
{
    IdleService s;
    s.start(R"({"inputGainDb": 0})");
    std::uint64_t old = 0;
    s.onSession([&] { old = s.probe().pipeline().generation; });
    // A chunk of the running run that ends at 40 s of session time.
    s.await([&] { return s.probe().handleInputChunk(std::vector<std::int16_t>(1600, 1000), old, 16000, 39.9); });
    EXPECT_EQ(s.probe().pipeline().chunksThisRun, 1);
    EXPECT_NEAR(s.probe().pipeline().lastChunkAudioEnd, 40.0, 1e-9);
    s.clock->advance(3);
    s.await([&] { return s.probe().restartPipeline(95); });
    EXPECT_EQ(s.probe().pipeline().generation, old + 2);
    EXPECT_NEAR(s.probe().pipeline().timeBase, 43.0, 1e-9);
    EXPECT_EQ(s.probe().pipeline().replayFrom, 95.0);
    const auto levels = s.all<PipelineEvent::InputLevel>().size();

    s.await([&] { return s.probe().handleInputChunk(std::vector<std::int16_t>(1600, 30000), old, 16000, 50); });
    s.await([&] {
        return s.probe().handleRecognition(RecognitionEvent::final("Veraltet aus dem alten Lauf.", 40, 41), old);
    });
    s.await([&] { return s.probe().handleRecognition(RecognitionEvent::ended(), old); });
    s.runFor(5ms);
    EXPECT_EQ(s.probe().pipeline().chunksThisRun, 0);
    EXPECT_EQ(s.all<PipelineEvent::InputLevel>().size(), levels);
    EXPECT_TRUE(s.probe().commits().sentences.empty());
    EXPECT_FALSE(s.logged("Audioquelle beendet"));
    EXPECT_EQ(s.source->starts, 2);
}

TEST(LiveSessionCommit, NumbersStoresAndStampsSentences)
{
    IdleService s;
    s.start("");
    s.onSession([&] { s.probe().noteSourceChange(SourceLanguage::en(), 10.0); });
    s.await([&] {
        return s.probe().commit({SegmentedSentence{1, "  Erster Satz.  ", 8, 10}, SegmentedSentence{2, "   ", 10, 11},
                                 SegmentedSentence{3, "Second one.", 10, 12}});
    });
    const auto& sentences = s.probe().commits().sentences;
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0].seq, 1);
    EXPECT_EQ(sentences[0].text, "Erster Satz.");
    EXPECT_EQ(sentences[0].source, SourceLanguage::de()) << "a change exactly at the end does not apply";
    EXPECT_EQ(sentences[1].seq, 2);
    EXPECT_EQ(sentences[1].source, SourceLanguage::en());
    EXPECT_EQ(sentences[1].start, 10.0);
    EXPECT_EQ(sentences[1].timestamps.recognized, s.clock->now());
    auto events = s.all<PipelineEvent::Sentence>();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].value.seq, 2);
}

TEST(LiveSessionTranslation, ANeverAnsweringTranslatorFallsBackWithinTheTimeOut)
{
    SessionRig rig;
    auto hanging = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Hängt");
    hanging->setHang(true);
    auto dummy = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Attrappe");
    rig.build(
        R"({"translationTimeout": 0.2})",
        [&](LiveSessionConfig& c) {
            c.translators = {{hanging, dummy}};
            c.audioSource = std::make_shared<test::PushSource>();
            c.recognizer = std::make_shared<test::PushRecognizer>();
        },
        false);
    rig.await([&] { return rig.session->start(); });
    const auto started = std::chrono::steady_clock::now();
    rig.await([&] { return rig.probe().commit({SegmentedSentence{1, "Gnade sei mit euch.", 0, 2}}); });
    ASSERT_TRUE(rig.runUntil([&] { return !rig.all<PipelineEvent::Translation>().empty(); }, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    auto t = rig.all<PipelineEvent::Translation>().front();
    EXPECT_EQ(t.seq, 1);
    EXPECT_EQ(t.language, "en");
    EXPECT_EQ(t.text, FakeTranslator::output("Gnade sei mit euch.", "en"));
    EXPECT_EQ(rig.probe().translation().tracker->last(), "Attrappe");
    EXPECT_EQ(rig.probe().commits().sentences.front().translations.at("en"), t.text);
}

// Without a key the chain ends at the test translator: the readers get the marked source
// text, and the technician is told that nothing is translated (once, again after a recovery),
// in the log, on the translation, in the language's row and in the count.
TEST(LiveSessionTranslation, TheTestTranslatorsTextIsMarkedCountedAndWarnedOfOnce)
{
    test::IdleService rig;
    auto claude = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Claude");
    claude->setAvailable(false);
    auto dummy = std::make_shared<FakeTranslator>(rig.io.get_executor(), std::string(testTranslatorName));
    rig.start("", 0, [&](LiveSessionConfig& c) { c.translators = {{claude, dummy}}; });
    const std::string warning =
        "Keine Übersetzung: Claude nicht verfügbar (Schlüssel, Netz?), Satz 1 en zeigt nur den markierten "
        "Ausgangstext der Attrappe";
    const auto warnings = [&] {
        int n = 0;
        for (const auto& line : rig.session->service().log)
            if (line.level == LogLevel::warning && line.message.starts_with("Keine Übersetzung:")) ++n;
        return n;
    };
    const auto say = [&](std::int64_t seq, const std::string& text) {
        rig.commitText(text, static_cast<double>(seq), seq + 0.5);
        ASSERT_TRUE(rig.runUntil([&] {
            for (const auto& t : rig.all<PipelineEvent::Translation>())
                if (t.seq == seq && t.language == "en") return true;
            return false;
        }));
    };
    const auto last = [&] { return rig.all<PipelineEvent::Translation>().back(); };
    const auto row = [&] {
        std::optional<LanguageStatus> en;
        rig.onSession([&] {
            for (const auto& r : rig.probe().statusSnapshot().languages)
                if (r.code == "en") en = r;
        });
        return en;
    };
    const auto count = [&] {
        std::optional<std::int64_t> n;
        rig.onSession([&] { n = rig.probe().statusSnapshot().testTranslations; });
        return n;
    };
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->translated, std::nullopt) << "nothing said yet";
    EXPECT_EQ(count(), std::nullopt);

    say(1, "Gnade sei mit euch.");
    EXPECT_EQ(last().text, FakeTranslator::output("Gnade sei mit euch.", "en")) << "the readers still get it";
    EXPECT_TRUE(last().testTranslator);
    EXPECT_EQ(row()->translated, false);
    EXPECT_EQ(row()->untranslatedCause, "unavailable");
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(rig.logged(warning));
    say(2, "Und Friede von Gott.");
    EXPECT_EQ(warnings(), 1) << "once";
    EXPECT_EQ(count(), 2);

    claude->setAvailable(true);
    say(3, "Amen.");
    EXPECT_FALSE(last().testTranslator);
    EXPECT_EQ(row()->translated, true);
    EXPECT_EQ(count(), 2);

    claude->setAvailable(false);
    say(4, "Wir beten.");
    EXPECT_EQ(warnings(), 2) << "falling back again after translations is news";
    EXPECT_EQ(row()->translated, false);

    rig.await([&] { return rig.session->stop(); });
    rig.goLive();
    EXPECT_EQ(row()->translated, std::nullopt) << "a new service starts unknown";
    EXPECT_EQ(count(), std::nullopt);
}

// Beside a language that is translated, one the translator lacks falls to the test
// translator on every sentence: both lasting states are told once, not twice per sentence.
TEST(LiveSessionTranslation, ALanguageTheTranslatorLacksIsToldOnce)
{
    test::IdleService rig;
    auto offline = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Apple (offline)");
    offline->setMissingLanguages({"uk"});
    auto dummy = std::make_shared<FakeTranslator>(rig.io.get_executor(), std::string(testTranslatorName));
    rig.start(
        R"({"languages": [{"code": "en", "nativeName": "English", "englishName": "English", "rtl": false, "offered": true},
                          {"code": "uk", "nativeName": "Українська", "englishName": "Ukrainian", "rtl": false, "offered": true}]})",
        0, [&](LiveSessionConfig& c) { c.translators = {{offline, dummy}}; });
    // A phone reads Ukrainian; English runs anyway.
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected("uk", false); });
    const auto warnings = [&](const std::string& start) {
        int n = 0;
        for (const auto& line : rig.session->service().log)
            if (line.level == LogLevel::warning && line.message.starts_with(start)) ++n;
        return n;
    };
    for (std::int64_t seq = 1; seq <= 3; ++seq) {
        rig.commitText("Satz Nummer " + std::to_string(seq) + ".", static_cast<double>(seq), seq + 0.5);
        ASSERT_TRUE(rig.runUntil([&] {
            int n = 0;
            for (const auto& t : rig.all<PipelineEvent::Translation>())
                if (t.seq == seq) ++n;
            return n == 2;
        }));
    }
    EXPECT_EQ(warnings("Keine Übersetzung:"), 1);
    EXPECT_EQ(warnings("Übersetzer auf diesem Computer: Satz 1 ohne 1 Sprache(n)"), 1);
    EXPECT_EQ(warnings("Übersetzer auf diesem Computer: Satz"), 1);
}

TEST(LiveSessionTranslation, StopWithTranslationsInFlightLeavesNothingStale)
{
    IdleService s;
    s.start("", 0.3);
    s.commitText("Erster Gottesdienst.", 0, 1);
    s.await([&] { return s.session->stop(); });
    s.await([&] { return s.session->start(); });
    s.commitText("Zweiter Gottesdienst.", 0, 1);
    ASSERT_TRUE(s.runUntil([&] { return !s.all<PipelineEvent::Translation>().empty(); }, 3s));
    s.runFor(400ms);
    for (const auto& t : s.all<PipelineEvent::Translation>())
        EXPECT_EQ(t.text, FakeTranslator::output("Zweiter Gottesdienst.", t.language));
    const auto& sentence = s.probe().commits().sentences.front();
    EXPECT_EQ(sentence.seq, 1);
    EXPECT_EQ(sentence.translations.at("en"), FakeTranslator::output("Zweiter Gottesdienst.", "en"));
}

// The whole road: a replayed file, a scripted transcript, a slow fake translator.

TEST(LiveSessionRoad, ReplayedServiceGivesSentencesAndTranslationsInOrder)
{
    const std::vector<std::string> utterances{
        "Liebe Gemeinde, heute lesen wir aus dem Lukasevangelium.",
        "Jesus erzählt ein Gleichnis vom verlorenen Sohn.",
        "Der jüngere Sohn verlangt sein Erbe.",
        "Er zieht in ein fernes Land.",
        "Dort bringt er alles durch.",
        "Eine Hungersnot kommt über das Land.",
        "Er hütet die Schweine eines Bauern.",
        "Da geht er in sich.",
        "Er macht sich auf den Weg nach Hause.",
        "Der Vater sieht ihn schon von weitem.",
        "Er läuft ihm entgegen und umarmt ihn.",
        "Und sie fangen an, fröhlich zu sein.",
    };
    SessionRig rig;
    const auto wav = (rig.dir / "predigt.wav").string();
    const ScriptedTranscript transcript = test::writeSermon(wav, utterances, 0.5, 1.0);

    auto translator = std::make_shared<FakeTranslator>(rig.io.get_executor(), "Test", 0.05);
    // The sermon is a tone, which the sound gate would hold back as music.
    rig.build(
        R"({"translationTimeout": 2, "soundGate": false})",
        [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, 10.0);
            c.recognizer = std::make_shared<ScriptedRecognizer>(rig.io.get_executor(), transcript, 0.0, true);
            c.translators = {{translator}};
        },
        false);
    rig.await([&] { return rig.session->roles().get<AudienceController>()->clientConnected("fr", false); });
    rig.await([&] { return rig.session->start(); });
    ASSERT_TRUE(rig.runUntil([&] { return rig.logged("Audioquelle beendet"); }, 15s));
    const auto sentences = rig.all<PipelineEvent::Sentence>();
    ASSERT_GE(sentences.size(), utterances.size());
    ASSERT_TRUE(rig.runUntil([&] { return rig.all<PipelineEvent::Translation>().size() >= 2 * sentences.size(); }, 5s));

    // live(true) first, then partials and sentences in seq order with their times.
    ASSERT_TRUE(rig.events.front().is<PipelineEvent::Live>() || rig.events.front().is<PipelineEvent::Log>());
    EXPECT_GT(rig.all<PipelineEvent::Partial>().size(), sentences.size());
    std::vector<std::string> words;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const auto& s = sentences[i].value;
        EXPECT_EQ(s.seq, static_cast<std::int64_t>(i + 1));
        ASSERT_TRUE(s.start && s.end);
        EXPECT_LE(*s.start, *s.end);
        EXPECT_TRUE(s.timestamps.speechEnd && s.timestamps.recognized);
        for (auto& w : splitWords(s.text)) words.push_back(std::string(w));
    }
    std::vector<std::string> spoken;
    for (const auto& u : utterances)
        for (auto& w : splitWords(u)) spoken.push_back(std::string(w));
    EXPECT_EQ(words, spoken);

    // One translation per sentence and reader language; the source language is never a target.
    std::map<std::int64_t, std::set<std::string>> translated;
    for (const auto& tr : rig.all<PipelineEvent::Translation>()) {
        translated[tr.seq].insert(tr.language);
        EXPECT_EQ(tr.text,
                  FakeTranslator::output(sentences[static_cast<std::size_t>(tr.seq - 1)].value.text, tr.language));
    }
    for (const auto& s : sentences)
        EXPECT_EQ(translated[s.value.seq], (std::set<std::string>{"en", "fr"})) << s.value.seq;

    rig.await([&] { return rig.session->pause(); });
    rig.await([&] { return rig.session->resume(); });
    rig.await([&] { return rig.session->stop(); });
    EXPECT_TRUE(rig.logged("Pause"));
    EXPECT_TRUE(rig.logged("Weiter"));
    EXPECT_TRUE(rig.logged("Sitzung beendet, " + std::to_string(sentences.size()) + " Sätze"));
    EXPECT_EQ(rig.probe().translation().tracker->last(), "Test");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
