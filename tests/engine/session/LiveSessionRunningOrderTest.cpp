/*
 * Checks how a session takes in a running order: it is parsed, compared with the Bible text,
 * written to ablauf.json and passed on to the quotation detection. The tests share one sample
 * order and a small invented Bible, built so that a wrong chapter can be told from the right one.
 * Each service needs make() before its roles can be used, and a file it should find at the start
 * has to be in place before that. A last test covers the glossary suggestions, which read saved
 * transcripts from the recordings folder.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "core/bible/BibleStore.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/running_order/SessionRunningOrder.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

// English is among the languages offered by default.
const char* runningOrderSettings =
    R"({"sourceDefaultsVersion": 1, "sourceLanguage": "de", "propresenterPrepareVerses": true})";

// John 3 and 4 with words of their own per verse, so a slide text of the wrong chapter is seen.
std::string runningOrderVerse(int chapter, int verse)
{
    // Builds eight words that carry chapter and verse in their letters. Chapter 3 gives 'a' + 3 =
    // 'd' and verse 2 gives two x, so the text runs "wortdvxxa wortdvxxb" up to "wortdvxxh".
    // Chapter 4 has 'e' in that place, so no word is shared between the chapters.
    std::string out;
    for (char k = 'a'; k <= 'h'; ++k)
        out += std::string(out.empty() ? "" : " ") + "wort" + std::string(1, static_cast<char>('a' + chapter)) + "v" +
               std::string(static_cast<std::size_t>(verse), 'x') + k;
    return out;
}

// Both languages hold the same 40 verses, John 3 and 4 with verses 1 to 20 each. The English text
// names its own passage, which makes a wrongly looked-up translation readable in a failure.
BibleStorePtr runningOrderBibles()
{
    BibleText de, en;
    for (int c = 3; c <= 4; ++c)
        for (int v = 1; v <= 20; ++v) {
            de["John"][std::to_string(c)][std::to_string(v)] = runningOrderVerse(c, v);
            en["John"][std::to_string(c)][std::to_string(v)] = "English " + std::to_string(c) + ":" + std::to_string(v);
        }
    return std::make_shared<BibleStore>(std::map<std::string, Bible>{{"de", Bible(de)}, {"en", Bible(en)}});
}

struct RunningOrderService : IdleService {
    // Kept out of the constructor so that a test can put files into the data folder first. It sets
    // the session up and does not start it.
    void make()
    {
        setUp(runningOrderSettings, 0, [](LiveSessionConfig& c) { c.bibleStore = runningOrderBibles(); });
    }

    // A refused order leaves this call as RunningOrder::Error, which refusal() below turns into
    // text.
    RunningOrderController::RunningOrderSet set(const std::string& json)
    {
        RunningOrderController::RunningOrderSet out;
        await([&]() -> boost::asio::awaitable<void> {
            out = co_await session->roles().get<RunningOrderController>()->setRunningOrder(json);
        });
        return out;
    }
    // An empty string means the order was accepted.
    std::string refusal(const std::string& json)
    {
        try {
            set(json);
        } catch (const RunningOrder::Error& e) {
            return e.text();
        }
        return {};
    }
    std::vector<std::string> warnings()
    {
        std::vector<std::string> out;
        await([&]() -> boost::asio::awaitable<void> {
            out = co_await session->roles().get<RunningOrderController>()->runningOrderWarnings();
        });
        return out;
    }
};

// The sample order has two verses, one name and two announcements. The text of l1 begins with its
// verse number and fits its passage, while l2 names John 3,7 but carries the words of 4,7, which
// is the one mismatch the warnings must find. One announcement has a title, the other a text.
std::string runningOrderOrder()
{
    JSON entries = JSON::array({
        {{"art", "vers"}, {"id", "l1"}, {"stelle", "Johannes 3,5"}, {"text", "5 " + runningOrderVerse(3, 5)}},
        {{"art", "vers"}, {"id", "l2"}, {"stelle", "Johannes 3,7"}, {"text", runningOrderVerse(4, 7)}},
        {{"art", "name"}, {"id", "p"}, {"name", "Anna Berg"}},
        {{"art", "ansage"}, {"id", "a"}, {"titel", "Kollekte"}},
        {{"art", "ansage"}, {"id", "b"}, {"text", "Kirchencafé"}},
    });
    return JSON{{"titel", "Sonntag"}, {"eintraege", entries}}.dump();
}

TEST(LiveSessionRunningOrder, AnImportWarnsOfSlideTextsThatFitAnotherPassage)
{
    RunningOrderService s;
    s.make();
    const auto set = s.set(runningOrderOrder());
    // Entries are counted from 1, so l2 is entry 2. The message also names the passage the words
    // do fit.
    const std::string warning =
        "Eintrag 2 (l2): Stelle „Johannes 3,7“ passt nicht zum Folientext – der Text ist eher Johannes 4,7";
    EXPECT_EQ(set.warnings, std::vector<std::string>{warning});
    EXPECT_TRUE(s.logged("Ablauf übernommen: 2 Verse, 1 Namen, 5 Einträge, 1 Warnungen"));
    EXPECT_EQ(s.warnings(), std::vector<std::string>{warning});
    // The stored file must parse back to the very order that was returned, so nothing is lost in
    // writing.
    EXPECT_EQ(json::parse(*readFile(s.dir / "ablauf.json")).get<RunningOrder>(), set.runningOrder);
}

TEST(LiveSessionRunningOrder, TheReadingsGoToTheQuotationDetection)
{
    RunningOrderService s;
    s.make();
    s.set(runningOrderOrder());
    EXPECT_TRUE(s.logged("2 Folientext(e) des Ablaufs für die Zitat-Erkennung vorbereitet"));
    std::optional<SlideContext> context;
    s.await([&]() -> boost::asio::awaitable<void> {
        context = co_await s.session->roles().get<ProPresenterController>()->propresenterContext();
    });
    ASSERT_TRUE(context);
    // Two verses although l2 drew a warning: a mismatch is reported and does not keep the slide
    // text out.
    ASSERT_EQ(context->preparedVerses.size(), 2u);
    // The slide text was "5 " followed by the verse; the prepared text has lost the leading
    // number.
    EXPECT_EQ(context->preparedVerses[0].text, runningOrderVerse(3, 5));
    // The translation is the English verse for the named passage, John 3,5.
    EXPECT_EQ(context->preparedVerses[0].translations.at("en"), "English 3:5");
    // The same order again adds nothing.
    s.set(runningOrderOrder());
    s.await([&]() -> boost::asio::awaitable<void> {
        context = co_await s.session->roles().get<ProPresenterController>()->propresenterContext();
    });
    EXPECT_EQ(context->preparedVerses.size(), 2u);
}

// A valid order is imported first, so there is something to lose. File, log length and the order
// held by the session must all be as before the two refusals.
TEST(LiveSessionRunningOrder, ARefusedImportChangesNothing)
{
    RunningOrderService s;
    s.make();
    s.set(runningOrderOrder());
    const auto before = readFile(s.dir / "ablauf.json");
    const auto lines = s.logMessages().size();
    EXPECT_EQ(s.refusal(R"([{"art":"vers","id":"x"}])"), "Eintrag 1: Vers braucht stelle");
    // Ids have to be unique across kinds of entry: here a name and an announcement share "a", and
    // the second one is reported.
    EXPECT_EQ(s.refusal(R"({"eintraege":[{"art":"name","id":"a","name":"A"},{"art":"ansage","id":"a"}]})"),
              "Eintrag 2: id „a“ doppelt");
    EXPECT_EQ(readFile(s.dir / "ablauf.json"), before);
    EXPECT_EQ(s.logMessages().size(), lines);
    RunningOrder read;
    s.await([&]() -> boost::asio::awaitable<void> {
        read = co_await s.session->roles().get<RunningOrderController>()->runningOrder();
    });
    EXPECT_EQ(read, json::parse(*before).get<RunningOrder>());
}

TEST(LiveSessionRunningOrder, ARestartReadsTheOrderBack)
{
    RunningOrderService first;
    first.make();
    const RunningOrder stored = first.set(runningOrderOrder()).runningOrder;
    // The next start finds the file its predecessor left in the data folder.
    RunningOrderService again;
    // The copy has to come before make(), because the order is read back when the service is set
    // up.
    std::filesystem::copy_file(first.dir / "ablauf.json", again.dir / "ablauf.json");
    again.make();
    RunningOrder read;
    again.await([&]() -> boost::asio::awaitable<void> {
        read = co_await again.session->roles().get<RunningOrderController>()->runningOrder();
    });
    EXPECT_EQ(read, stored);
    // The warning about l2 is there again after the restart, without a new import.
    EXPECT_EQ(again.warnings(), first.warnings());
}

TEST(LiveSessionRunningOrder, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    RunningOrderService s;
    s.make();
    const auto role = s.session->roles().get<RunningOrderController>();
    EXPECT_TRUE(test::isTheArea<SessionRunningOrder>(role, s.session));
    // From the context itself, off the session's strand, as a server connection calls it.
    std::optional<RunningOrder> stored;
    // Starts with an entry so that the empty list expected below proves that the call's answer
    // arrived.
    std::vector<std::string> shown{"vorher"};
    test::runOffStrand(
        s.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            stored = (co_await role->setRunningOrder(runningOrderOrder())).runningOrder;
            shown = co_await role->runningOrderShownList();
        },
        [&](const auto& done) {
            while (!done()) s.step();
        });
    ASSERT_TRUE(stored);
    EXPECT_TRUE(shown.empty());
    RunningOrder read;
    s.await([&]() -> boost::asio::awaitable<void> { read = co_await role->runningOrder(); });
    EXPECT_EQ(read, *stored);
}

// The recordings the suggestions read are the log area's: the session itself knows no folder.
TEST(LiveSessionGlossary, SuggestionsReadTheRecordingsFolder)
{
    test::SessionRig rig;
    const auto archive = rig.dir.path() / "archiv";
    const auto folder = archive / "2024-03-03_1000";
    std::filesystem::create_directories(folder);
    JSON transcript = JSON::array();
    for (int n = 1; n <= 3; ++n)
        transcript.push_back(JSON(Sentence(n, SourceLanguage::de(), "Wir singen mit Zebaoth")));
    // The temporary stream is closed at the end of this statement, so the transcript is complete
    // on disk before the session is built.
    std::ofstream(folder / "transcript.json") << transcript.dump();
    rig.build(JSON{{"recordingFolder", archive.string()}}.dump());
    JSON answer;
    rig.await([&]() -> boost::asio::awaitable<void> {
        answer = JSON::parse(co_await rig.session->roles().get<GlossaryController>()->glossarySuggestions(1, 2));
    });
    // Braces around one string make an array with one element, so this compares a list of folders.
    EXPECT_EQ(answer["sessions"], (JSON{"2024-03-03_1000"}));
    // Matches the three sentences written to the transcript above.
    EXPECT_EQ(answer["sentences"], 3);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
