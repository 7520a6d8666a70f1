/*
 * Sends changes to a live session's settings, glossary and running order and checks what is saved,
 * what is applied and when the input is opened again. JSON mostly goes in through update(), after
 * which the settings, the log and the source's start count are read; start() goes live, while
 * setUp() and the rig leave the session without a service. updateSettings() refuses a change whose
 * save fails, whereas setHints(), setRecording() and resetAdminPassword() keep the value in memory
 * and log a warning. The running order has its own file, ablauf.json.
 */
#include <gtest/gtest.h>

#include "core/control/AccessController.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/settings/SessionSettings.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

// The filler filter starts on and the language is fixed, so that turning the filter off or the
// detection on is a real change.
const char* fixedSource = R"({"sourceDefaultsVersion": 1, "sourceLanguage": "de", "fillerFilter": true})";

// Returns the controller's answer. An exception from the controller leaves through await() and
// this function, which the refusal tests rely on.
std::string update(IdleService& s, const std::string& json)
{
    std::string answer;
    s.await([&]() -> boost::asio::awaitable<void> {
        answer = co_await s.session->roles().get<SettingsController>()->updateSettings(json);
    });
    // The answer may come before the change is applied; this gives a pipeline restart and its log
    // lines time to happen before the caller checks.
    s.runFor(std::chrono::milliseconds(10));
    return answer;
}

// Counts the lines that begin with the prefix, for messages whose ending varies, such as an error
// text; rfind() with position 0 looks at the start of the line alone.
int count(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST(LiveSessionSettings, AnEmptyUpdateSavesAndAppliesWithoutARestart)
{
    IdleService s;
    s.start(fixedSource);
    const int starts = s.source->starts;
    const std::string answer = update(s, "{}");
    EXPECT_EQ(answer, AdminSettings::data(s.session->settings()));
    EXPECT_TRUE(s.logged("Einstellungen gespeichert"));
    EXPECT_EQ(s.source->starts, starts);
    EXPECT_EQ(count(s.logMessages(), "Pipeline neu gestartet"), 0);
}

TEST(LiveSessionSettings, OnlyAChangedInputRestartsThePipeline)
{
    IdleService s;
    s.start(fixedSource);
    // The filter is applied without touching the input, so the source stays at its single start;
    // the channel below belongs to the input and takes the count to 2.
    update(s, R"({"translator": {"fillerFilter": false}})");
    EXPECT_EQ(s.source->starts, 1);
    update(s, R"({"audio": {"channel": 1}})");
    EXPECT_EQ(s.source->starts, 2);
    EXPECT_EQ(count(s.logMessages(), "Pipeline neu gestartet: Eingang "), 1);

    // The input given at construction counts until an update names the kind of input.
    update(s, R"({"audio": {"kind": "device"}})");
    // Naming the kind replaces the input given at construction with the one from the settings.
    // That counts as an input change, so the second restart line comes from here and the first
    // from the channel.
    EXPECT_EQ(count(s.logMessages(), "Eingang aus den Einstellungen übernommen (device)"), 1);
    EXPECT_EQ(count(s.logMessages(), "Pipeline neu gestartet"), 2);
    // The kind is the same as before, so the filter is the sole difference and the totals stay at
    // one takeover and two restarts.
    update(s, R"({"audio": {"kind": "device"}, "translator": {"fillerFilter": true}})");
    EXPECT_EQ(count(s.logMessages(), "Eingang aus den Einstellungen übernommen"), 1) << "taken over once";
    EXPECT_EQ(count(s.logMessages(), "Pipeline neu gestartet"), 2) << "nothing of the input changed";
}

TEST(LiveSessionSettings, TheSourceLanguageAloneGoesThroughItsOwnSwitch)
{
    IdleService s;
    s.start(fixedSource);
    // With the language as the one change, the expected lines are those of a language switch, not
    // the general "Pipeline neu gestartet" line.
    update(s, R"({"sourceLanguage": "en"})");
    EXPECT_EQ(s.session->service().source, SourceLanguage::en());
    EXPECT_TRUE(s.logged("Quellsprache en"));
    EXPECT_TRUE(s.logged("Erkennung mit neuer Quellsprache neu gestartet (Replay beginnt von vorn)"));
}

TEST(LiveSessionSettings, SwitchingAutomaticDetectionOnRestartsWithItsLine)
{
    IdleService s;
    s.start(fixedSource);
    update(s, R"({"sourceLanguageAuto": true})");
    // Switching the detection on does use the general restart line, which names the input and the
    // new mode; it must come once.
    EXPECT_EQ(count(s.logMessages(), "Pipeline neu gestartet: Eingang Testquelle, Quellsprache automatisch"), 1);
}

TEST(LiveSessionSettings, QuickUpdatesApplyInOrderEachAgainstItsOwnBefore)
{
    IdleService s;
    s.start(fixedSource);
    std::vector<std::string> answers;
    // Both updates run in one coroutine with no runFor() between them, so the second may be saved
    // before the first is applied. Each must be compared with the settings just before it: true to
    // false, then false to true. Measured against the state before both, the second would be true
    // to true and log nothing.
    s.await([&]() -> boost::asio::awaitable<void> {
        answers.push_back(co_await s.session->roles().get<SettingsController>()->updateSettings(
            R"({"translator": {"fillerFilter": false}})"));
        answers.push_back(co_await s.session->roles().get<SettingsController>()->updateSettings(
            R"({"translator": {"fillerFilter": true}})"));
    });
    s.runFor(std::chrono::milliseconds(20));
    std::vector<std::string> lines;
    for (const auto& line : s.logMessages())
        if (line.rfind("Füllwörter", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Füllwörter weglassen aus", "Füllwörter weglassen an"}));
    EXPECT_TRUE(s.session->settings().fillerFilter);
}

TEST(LiveSessionSettings, ARefusedDocumentChangesNothing)
{
    IdleService s;
    s.start(fixedSource);
    const AppSettings before = s.session->settings();
    // The port stands beside a languages value of the wrong type. The document is refused as a
    // whole, so the port must not change either.
    EXPECT_THROW(update(s, R"({"languages": 3, "port": 9000})"), AdminSettings::MergeError);
    EXPECT_THROW(update(s, "[]"), AdminSettings::MergeError);
    EXPECT_EQ(s.session->settings(), before);
    EXPECT_FALSE(s.logged("Einstellungen gespeichert"));
}

// A page that showed the new value after a failed save would show what the next start does
// not have: the change is refused as a whole and stays in view until a save works.
TEST(LiveSessionSettings, AFailedSaveChangesNothingThrowsAndStaysAStatusHint)
{
    IdleService s;
    // A plain file where the settings folder should be makes the save fail without relying on file
    // permissions, which would not hold back root.
    test::writeText(s.dir / "kein-ordner", "eine Datei, wo ein Ordner sein sollte");
    s.start(fixedSource, 0, [&](LiveSessionConfig& c) { c.settingsURL = s.dir / "kein-ordner" / "settings.json"; });
    const AppSettings before = s.session->settings();
    EXPECT_ANY_THROW(update(s, R"({"translator": {"fillerFilter": false}})"));
    EXPECT_EQ(s.session->settings(), before);
    EXPECT_FALSE(s.logged("Füllwörter weglassen aus")) << "nothing of the change is applied";
    EXPECT_FALSE(s.logged("Einstellungen gespeichert"));
    bool failureLogged = false;
    for (const auto& line : s.session->service().log)
        if (line.level == LogLevel::error && line.message.rfind("Einstellungen nicht gespeichert: ", 0) == 0)
            failureLogged = true;
    EXPECT_TRUE(failureLogged);
    std::vector<std::string> hints;
    s.onSession([&] { hints = s.probe().statusSnapshot().systemHints; });
    EXPECT_EQ(hints,
              std::vector<std::string>{"settings.json nicht gespeichert: an Stelle eines Ordners steht eine Datei"});

    // The folder is mended: the same change goes through and the hint goes.
    std::filesystem::remove(s.dir / "kein-ordner");
    // The file has to go first: a directory cannot be created where a regular file of that name
    // stands.
    std::filesystem::create_directories(s.dir / "kein-ordner");
    update(s, R"({"translator": {"fillerFilter": false}})");
    EXPECT_FALSE(s.session->settings().fillerFilter);
    s.onSession([&] { hints = s.probe().statusSnapshot().systemHints; });
    EXPECT_EQ(hints, std::vector<std::string>{});
}

TEST(LiveSessionSettings, FailedSavesOfHintsRecordingAndPasswordLogOneWarningEach)
{
    IdleService s;
    test::writeText(s.dir / "kein-ordner", "eine Datei, wo ein Ordner sein sollte");
    s.start(fixedSource, 0, [&](LiveSessionConfig& c) { c.settingsURL = s.dir / "kein-ordner" / "settings.json"; });
    // Unlike updateSettings(), these three calls do not throw when their save fails; each leaves a
    // line at warning level instead of an error.
    s.await([&] { return s.session->setHints("Heute Taufe"); });
    s.await([&] { return s.session->setRecording(false); });
    s.onSession([&] { s.probe().resetAdminPassword(); });
    int warnings = 0;
    for (const auto& line : s.session->service().log)
        if (line.level == LogLevel::warning && line.message.rfind("Einstellung nicht gespeichert: ", 0) == 0)
            ++warnings;
    EXPECT_EQ(warnings, 3);
    EXPECT_EQ(s.session->settings().hintsForToday, "Heute Taufe") << "kept in memory";
    EXPECT_FALSE(s.session->settings().recordingEnabled);
}

TEST(LiveSessionSettings, HintsAndGlossary)
{
    IdleService s;
    s.start(fixedSource);
    s.await([&] { return s.session->setHints("Grüße aus Köln!"); });
    EXPECT_EQ(s.session->settings().hintsForToday, "Grüße aus Köln!");
    // Characters are counted, not bytes: in UTF-8 the ü, ß and ö take two bytes each, which would
    // make 18.
    EXPECT_TRUE(s.logged("Hinweise geändert (15 Zeichen)"));
    EXPECT_EQ(s.all<PipelineEvent::Hints>().back().value, "Grüße aus Köln!");

    GlossaryEntry entry;
    entry.term = "Abendmahl";
    s.await([&] { return s.session->roles().get<GlossaryController>()->setGlossary({entry}); });
    EXPECT_TRUE(s.logged("Glossar: 1 Einträge"));
    std::vector<GlossaryEntry> read;
    s.await([&]() -> boost::asio::awaitable<void> {
        read = co_await s.session->roles().get<GlossaryController>()->glossary();
    });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].term, "Abendmahl");
}

TEST(LiveSessionSettings, ARunningOrderThatCannotBeStoredNamesTheFileNotThePath)
{
    IdleService s;
    // A folder that is not empty in the file's place: the write cannot rename over it.
    const std::filesystem::path inTheWay = s.dir / "ablauf.json";
    std::filesystem::create_directories(inTheWay);
    test::writeText(inTheWay / "drin", "x");
    s.setUp(fixedSource);
    std::optional<ControllerError> refused;
    try {
        s.await([&]() -> boost::asio::awaitable<void> {
            co_await s.session->roles().get<RunningOrderController>()->setRunningOrder(
                R"([{"art":"ansage","id":"a","titel":"Kollekte"}])");
        });
    } catch (const ControllerError& e) {
        refused = e;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), "Ablauf nicht gespeichert: ablauf.json – an Stelle der Datei steht ein Ordner");
    // The caller may learn the file's name but not the folder it lies in.
    EXPECT_EQ(refused->text().find(inTheWay.parent_path().string()), std::string::npos);
    // The operator still finds the whole reason in the log.
    EXPECT_EQ(count(s.logMessages(), "Ablauf nicht gespeichert: "), 1);
    // The refused order must not stay in memory either, so reading gives an empty one.
    RunningOrder read;
    s.await([&]() -> boost::asio::awaitable<void> {
        read = co_await s.session->roles().get<RunningOrderController>()->runningOrder();
    });
    EXPECT_EQ(read, RunningOrder{});
}

TEST(LiveSessionSettings, RunningOrderIsStoredBesideTheSettingsAndShown)
{
    IdleService s;
    // Not valid JSON: the session must go on with an empty order and move the file aside, which
    // keeps its content for the operator.
    test::writeText(s.dir / "ablauf.json", "{kaputt");
    s.setUp(fixedSource);
    RunningOrder read;
    s.await([&]() -> boost::asio::awaitable<void> {
        read = co_await s.session->roles().get<RunningOrderController>()->runningOrder();
    });
    EXPECT_EQ(read, RunningOrder{});
    EXPECT_EQ(count(s.logMessages(), "Ablauf nicht lesbar, beiseitegelegt als ablauf.json.unlesbar-"), 1);
    // The shown marks are the cue planner's: the coordinator comes with the preparation.
    s.await([&] { return s.session->prepare(); });

    RunningOrderController::RunningOrderSet set;
    s.await([&]() -> boost::asio::awaitable<void> {
        set = co_await s.session->roles().get<RunningOrderController>()->setRunningOrder(
            R"([{"art":"vers","id":"l","stelle":"Lied 5","teile":["a"]},
            {"art":"vers","id":"m","stelle":"Markus 1,1"},{"art":"name","id":"p","name":"Anna"}])");
    });
    // A reference that is not recognised is a warning, not a refusal. Entries are numbered from 1,
    // and "Lied 5" still counts among the 2 verses and 3 entries of the log line below.
    EXPECT_EQ(set.warnings, std::vector<std::string>{"Eintrag 1: Stelle „Lied 5“ nicht erkannt"});
    EXPECT_TRUE(s.logged("Ablauf übernommen: 2 Verse, 1 Namen, 3 Einträge, 1 Warnungen"));
    EXPECT_EQ(json::parse(*readFile(s.dir / "ablauf.json")).get<RunningOrder>(), set.runningOrder);

    // Gives the text of the refusal, or an empty string when the mark was accepted; other kinds of
    // exception pass through and fail the test.
    const auto refusal = [&](std::string id, std::optional<std::string> part) {
        try {
            s.await([&]() -> boost::asio::awaitable<void> {
                co_await s.session->roles().get<RunningOrderController>()->runningOrderShown(id, part, 1.0);
            });
        } catch (const ControllerError& e) {
            return e.text();
        }
        return std::string();
    };
    EXPECT_EQ(refusal("x", std::nullopt), "Kennung nicht im Ablauf");
    EXPECT_EQ(refusal("l", std::string("b")), "Teil nicht im Ablauf");
    EXPECT_EQ(refusal("l", std::string("a")), "");
    EXPECT_EQ(refusal("a", std::nullopt), "");
    EXPECT_TRUE(s.logged("Ablauf: Binde gezeigt (1 gezeigt)"));
    std::vector<std::string> shown, warnings;
    s.await([&]() -> boost::asio::awaitable<void> {
        shown = co_await s.session->roles().get<RunningOrderController>()->runningOrderShownList();
        warnings = co_await s.session->roles().get<RunningOrderController>()->runningOrderWarnings();
    });
    // Every part of "l" (its only one, "a") was shown: the list names the entry.
    EXPECT_EQ(shown, std::vector<std::string>{"l"});
    // The warnings can still be asked for later, not just read from the answer to
    // setRunningOrder().
    EXPECT_EQ(warnings, set.warnings);
}

TEST(LiveSessionSettings, AnInputChangeOutsideAServiceReopensARunningMonitor)
{
    IdleService s;
    // No service goes live here, so the source's count begins at 0 and the starts seen below come
    // from the input monitor.
    s.setUp(fixedSource);
    // Without a monitor nothing is opened.
    update(s, R"({"audio": {"channel": 1}})");
    EXPECT_EQ(s.source->starts, 0);

    s.onSession([&] { s.probe().inputMonitor().start(); });
    ASSERT_EQ(s.source->starts, 1);
    update(s, R"({"translator": {"fillerFilter": false}})");
    EXPECT_EQ(s.source->starts, 1) << "no input setting changed";
    // The channel was set to 1 above, so 0 is a real change: the monitor's input is stopped once
    // and opened again, taking the starts from 1 to 2.
    update(s, R"({"audio": {"channel": 0}})");
    EXPECT_EQ(s.source->stops, 1);
    EXPECT_EQ(s.source->starts, 2);
    EXPECT_TRUE(s.probe().inputMonitor().running());
    EXPECT_EQ(count(s.logMessages(), "Pipeline neu gestartet"), 0);

    // The reopened input feeds the meter.
    s.source->push(AudioChunk{std::vector<std::int16_t>(160, 16000), 16000, 0});
    // The chunk is handled asynchronously, so the level is waited for. Its samples are constant at
    // 16000, about half of full scale (32767), so the level must rise above 0.
    EXPECT_TRUE(s.runUntil([&] { return s.probe().inputMonitor().level() > 0; }));
}

TEST(LiveSessionSettings, TheRolesAreTheAreaAndEnterTheStrandFromAnyExecutor)
{
    test::SessionRig rig;
    rig.build(R"({"adminPassword": "geheim"})");
    const auto roles = rig.session->roles();
    const auto settings = roles.get<SettingsController>();
    const auto access = roles.get<AccessController>();
    const auto glossary = roles.get<GlossaryController>();
    // The three roles must lead to the settings area of this very session, not to separate objects
    // with a state of their own.
    EXPECT_TRUE(test::isTheArea<SessionSettings>(settings, rig.session));
    EXPECT_TRUE(test::isTheArea<SessionSettings>(access, rig.session));
    EXPECT_TRUE(test::isTheArea<SessionSettings>(glossary, rig.session));
    GlossaryEntry amen;
    amen.term = "Amen";
    // From the context itself, off the session's strand, as a server connection calls it.
    std::string answer;
    std::optional<Role> role;
    std::vector<GlossaryEntry> read;
    // One coroutine makes the calls in turn, so the glossary is read after it was set. The last
    // argument steps the rig until the coroutine is done, since the test itself has to drive the
    // io context.
    test::runOffStrand(
        rig.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            answer = co_await settings->updateSettings(R"({"translator": {"fillerFilter": false}})");
            role = co_await access->checkPassword("geheim");
            co_await glossary->setGlossary({amen});
            read = co_await glossary->glossary();
        },
        [&](const auto& done) {
            while (!done()) rig.step();
        });
    EXPECT_EQ(answer, AdminSettings::data(rig.session->settings()));
    EXPECT_FALSE(rig.session->settings().fillerFilter);
    EXPECT_EQ(role, Role::admin);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].term, "Amen");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
