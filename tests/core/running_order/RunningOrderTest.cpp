/*
 * Checks the way of a running order from imported JSON through its stored form and back, and the
 * folding used to compare names and texts. The import is strict about structure and ids but
 * lenient about optional fields, and both sides are pinned down with exact messages and values.
 * The store has to survive missing, empty and broken files without losing their contents, and
 * keeps a new order in memory even if writing fails. The last cases hold the folding against a
 * slower rule written out here and run it on several threads.
 */
#include "core/running_order/RunningOrder.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/running_order/RunningOrderStore.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Returns an empty string when the import accepts the JSON. Exceptions of another type pass
// through and fail the test.
std::string refusalOf(const std::string& json)
{
    try {
        RunningOrder::parse(json, 1);
    } catch (const RunningOrder::Error& e) {
        return e.text();
    }
    return {};
}

// Repeats one entry n times as a JSON array, to reach the limits on counts. The entry is inserted
// as it is, so it may also be something that is no object.
std::string entries(int n, const std::string& entry)
{
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + entry;
    return out + "]";
}

TEST(RunningOrderTest, ImportRefusesWithTheFirstProblemFound)
{
    // Ids may have 80 characters at most, so this one is just over the limit.
    const std::string id81(81, 'x');
    // The cases also fix the order of the checks. The count comes before the entries, as 301
    // numbers are refused for their count and not as non-objects; within an entry art comes before
    // id, and id before name or stelle. Ids are trimmed before comparing, art is not. Entries and
    // parts share one set of ids, so an entry may not reuse the id of an earlier part, nor a part
    // that of its own entry.
    const struct {
        std::string json;
        std::string refusal;
    } cases[] = {
        {"\"text\"", "kein gültiges JSON"},
        {"7", "kein gültiges JSON"},
        {"{", "kein gültiges JSON"},
        {R"({"eintraege":null})", "eintraege muss eine Liste sein"},
        {R"({"einträge":{}})", "eintraege muss eine Liste sein"},
        {entries(301, "5"), "höchstens 300 Einträge"},
        {"[5]", "Eintrag 1: kein Objekt"},
        {"[{}]", "Eintrag 1: art muss vers, name oder ansage sein"},
        {R"([{"art":" vers","id":"a","stelle":"Joh 3,16"}])", "Eintrag 1: art muss vers, name oder ansage sein"},
        {R"([{"art":"ansage"}])", "Eintrag 1: id fehlt"},
        {R"([{"art":"ansage","id":1.5}])", "Eintrag 1: id fehlt"},
        {R"([{"art":"ansage","id":"  "}])", "Eintrag 1: id leer oder zu lang"},
        {R"([{"art":"ansage","id":")" + id81 + R"("}])", "Eintrag 1: id leer oder zu lang"},
        {R"([{"art":"ansage","id":"a"},{"art":"ansage","id":" a "}])", "Eintrag 2: id „a“ doppelt"},
        {R"([{"art":"ansage","id":"a","teile":["p"]},{"art":"ansage","id":"p"}])", "Eintrag 2: id „p“ doppelt"},
        {R"([{"art":"ansage","id":"a","teile":null}])", "Eintrag 1: teile muss eine Liste sein (höchstens 30)"},
        {R"([{"art":"ansage","id":"a","teile":)" + entries(31, "\"t\"") + "}]",
         "Eintrag 1: teile muss eine Liste sein (höchstens 30)"},
        {R"([{"art":"ansage","id":"a","teile":["p",true]}])", "Eintrag 1, Teil 2: kein Objekt"},
        {R"([{"art":"ansage","id":"a","teile":[{"id":"a"}]}])", "Eintrag 1, Teil 1: id „a“ doppelt"},
        {R"([{"art":"name","id":"a","name":"  "}])", "Eintrag 1: Name braucht name"},
        {R"([{"art":"vers","id":"a"}])", "Eintrag 1: Vers braucht stelle"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.json), c.refusal) << c.json;
}

TEST(RunningOrderTest, ImportIsTolerantWhereTheFormAllows)
{
    EXPECT_EQ(RunningOrder::parse("[]", 5).runningOrder, (RunningOrder{std::nullopt, {}, 5.0}));
    // A missing list is an empty order, whereas a list given as null is refused above.
    EXPECT_EQ(RunningOrder::parse("{}", 5).runningOrder, (RunningOrder{std::nullopt, {}, 5.0}));
    // An empty title stays an empty title; one of the wrong type counts as absent.
    EXPECT_EQ(RunningOrder::parse(R"({"titel":""})", 5).runningOrder.title, "");
    EXPECT_EQ(RunningOrder::parse(R"({"titel":7})", 5).runningOrder.title, std::nullopt);
    // 300 entries are still allowed, so the import gets as far as the second one. Its number id
    // has become the text 1.
    EXPECT_EQ(refusalOf(entries(300, R"({"art":"ansage","id":1})")), "Eintrag 2: id „1“ doppelt");

    // art is read in any case, but ids are not folded: N and n are two entries. The last id has
    // exactly 80 characters and passes.
    const auto parsed = RunningOrder::parse(R"({"einträge":[
        {"art":"Vers","id":" l1 ","stelle":"Johannes 3,16","teile":["t1",{"id":7,"stelle":"Joh 3,17","text":" Denn "}]},
        {"art":"NAME","id":"N","name":")" + std::string(200, 'n') +
                                                R"(","rolle":"   ","text":5},
        {"art":"ansage","id":"n","teile":[]},
        {"art":"vers","id":")" + std::string(80, 'v') +
                                                R"(","stelle":"Lied 5"}]})",
                                            9);
    const auto& e = parsed.runningOrder.entries;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].art, RunningOrderKind::verse);
    EXPECT_EQ(e[0].id, "l1");
    ASSERT_TRUE(e[0].parts);
    // A plain string in the list is a part with just an id.
    EXPECT_EQ((*e[0].parts)[0], (RunningOrder::Part{"t1", std::nullopt, std::nullopt}));
    EXPECT_EQ((*e[0].parts)[1], (RunningOrder::Part{"7", "Joh 3,17", "Denn"}));
    // A name that is too long is cut to 120 characters, not refused.
    EXPECT_EQ(e[1].name, std::string(120, 'n'));
    // A role of spaces and a text that is a number both count as absent.
    EXPECT_EQ(e[1].role, std::nullopt);
    EXPECT_EQ(e[1].text, std::nullopt);
    // A missing list of parts and an empty one stay distinct, here and in the next entry.
    EXPECT_EQ(e[1].parts, std::nullopt);
    EXPECT_EQ(e[2].parts, std::vector<RunningOrder::Part>{});
    // An unknown passage is only a warning; the entry is kept. The order can work out the same
    // warnings again later from its entries.
    EXPECT_EQ(parsed.warnings, std::vector<std::string>{"Eintrag 4: Stelle „Lied 5“ nicht erkannt"});
    EXPECT_EQ(parsed.runningOrder.placesWarnings(), parsed.warnings);
    EXPECT_EQ(parsed.runningOrder.verse().size(), 2u);
    EXPECT_EQ(parsed.runningOrder.names().size(), 1u);
    EXPECT_EQ(parsed.runningOrder.announcements().size(), 1u);
}

TEST(RunningOrderTest, StoredFormRoundTripsAndLeavesOutWhatIsAbsent)
{
    const auto parsed = RunningOrder::parse(R"({"titel":"Gottesdienst","eintraege":[
        {"art":"name","id":"p","name":"Max Mustermann","rolle":"Pastor"},
        {"art":"vers","id":"l","stelle":"Joh 3,16","teile":[{"id":"l2","text":"a/b"}]}]})",
                                            1700000000.5);
    const std::string stored = RunningOrderStore::encode(parsed.runningOrder);
    // The exact text matters: keys in alphabetical order, two spaces of indent, the slash not
    // escaped and no key for an absent field. The time keeps its fraction.
    EXPECT_EQ(stored, R"({
  "eintraege": [
    {
      "art": "name",
      "id": "p",
      "name": "Max Mustermann",
      "rolle": "Pastor"
    },
    {
      "art": "vers",
      "id": "l",
      "stelle": "Joh 3,16",
      "teile": [
        {
          "id": "l2",
          "text": "a/b"
        }
      ]
    }
  ],
  "geaendert": 1700000000.5,
  "titel": "Gottesdienst"
})");
    EXPECT_EQ(json::parse(stored).get<RunningOrder>(), parsed.runningOrder);
    // Reading the stored form is stricter than the import: an object without entries is an error
    // here, and so is an unknown art. The exception is DecodeError, not the import's own type.
    EXPECT_THROW(json::parse(R"({"titel":"x"})").get<RunningOrder>(), DecodeError);
    EXPECT_THROW(json::parse(R"({"eintraege":[{"art":"lied","id":"a"}]})").get<RunningOrder>(), DecodeError);
}

TEST(RunningOrderTest, QueriesFindEntriesPartsAndPassages)
{
    const auto order = RunningOrder::parse(R"([
        {"art":"vers","id":"l","stelle":"Johannes 3,14-21","teile":[{"id":"a","stelle":"Johannes 3,16-17"},{"id":"b"}]},
        {"art":"vers","id":"x","stelle":"kein Vers"},
        {"art":"name","id":"p","name":"Anna"}])",
                                           1)
                           .runningOrder;
    const auto places = order.passages();
    // Part b has no passage and the entry x no readable one, so neither is listed, although asking
    // for b below gives the entry's passage.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].entryID, "l");
    EXPECT_EQ(places[0].partID, std::nullopt);
    EXPECT_EQ(places[1].partID, "a");
    // The wording the reference was found in is not kept, so equal passages compare equal however
    // they were written.
    EXPECT_EQ(places[1].reference.matchedText, "");
    EXPECT_EQ(order.entryByID("a")->id, "l");
    EXPECT_EQ(order.entryByID("nichts"), nullptr);
    // A part can be named by its entry and its own id, or by its id alone.
    EXPECT_EQ(order.passage("l", std::string("b")), "Johannes 3,14-21");
    EXPECT_EQ(order.passage("a", std::nullopt), "Johannes 3,16-17");
    EXPECT_EQ(order.passage("b", std::nullopt), "Johannes 3,14-21");
    EXPECT_EQ(order.name("p"), "Anna");
    EXPECT_EQ(order.name("l"), std::nullopt);
    ASSERT_TRUE(order.entries[0].reference());
    EXPECT_EQ(order.entries[1].reference(), std::nullopt);
}

TEST(RunningOrderTest, FoldingKeepsWordsOfLettersAndDigits)
{
    // Anything that is neither letter nor digit separates words, and a run of such characters
    // gives one space. None is left at either end, so punctuation alone folds to nothing.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Jesus' Gebet – Teil 2!", "jesus gebet teil 2"},
        {"Straße", "strasse"},
        {"Ökumene", "okumene"},
        {" . . ", ""},
        {"  Café\n\tNoël  ", "cafe noel"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunningOrder::fold(c.in), c.out) << c.in;
}

TEST(RunningOrderStoreTest, LoadFallsBackToEmptyAndKeepsABrokenFileAside)
{
    test::TempDir dir;
    const auto url = dir / "ablauf.json";
    const struct {
        std::optional<std::string> contents;
        // A missing and an empty file both mean that there is no order yet. A file with contents
        // that cannot be read is kept aside, so that the next save does not destroy it.
        bool keptAside;
    } cases[] = {{std::nullopt, false}, {"", false}, {R"({"titel":"ohne Liste"})", true}, {"{kaputt", true}};
    for (const auto& c : cases) {
        // Cleared for each case, so that no file from the case before is found.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        if (c.contents) writeFileAtomically(url, *c.contents);
        RunningOrderStore store(url);
        store.load();
        EXPECT_EQ(store.runningOrder(), RunningOrder{});
        EXPECT_EQ(store.keptAside().has_value(), c.keptAside);
        // The rest needs a kept file: saving must write the new order to the usual place and leave
        // the old contents untouched.
        if (!c.keptAside) continue;
        EXPECT_EQ(readFile(*store.keptAside()), c.contents);
        const auto order = RunningOrder::parse(R"([{"art":"ansage","id":"a"}])", 3).runningOrder;
        store.replace(order);
        RunningOrderStore again(url);
        again.load();
        EXPECT_EQ(again.runningOrder(), order);
        EXPECT_EQ(readFile(*store.keptAside()), c.contents);
    }
}

TEST(RunningOrderStoreTest, ReplaceKeepsTheOrderCurrentWhenTheWriteFails)
{
    test::TempDir dir;
    // A plain file stands where the store needs a directory, so the write has to fail whatever
    // rights the test runs with.
    writeFileAtomically(dir / "datei", "x");
    RunningOrderStore store = RunningOrderStore::nextTo(dir / "datei" / "settings.json");
    EXPECT_EQ(store.url(), dir / "datei" / "ablauf.json");
    const auto order = RunningOrder::parse(R"([{"art":"ansage","id":"a"}])", 3).runningOrder;
    // The order is taken over although the exception reports the failed write; a caller can go on
    // with it and must not take the throw as a sign that the old order is still in use.
    EXPECT_THROW(store.replace(order), FileError);
    EXPECT_EQ(store.runningOrder(), order);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(RunningOrderTest, ImportReadsJSONAsTheStoredFormDoes)
{
    // A key given twice counts with its last value; garbage behind the value, bytes that are
    // no UTF-8 and numbers beyond a double are no JSON.
    const auto twice = RunningOrder::parse(R"([{"art":"name","id":"a","id":"b","name":"Anna"}])", 1).runningOrder;
    EXPECT_EQ(twice.entries.at(0).id, "b");
    EXPECT_EQ(json::parse(R"({"a":1,"a":2})")["a"], 2);
    EXPECT_EQ(refusalOf("[] x"), "kein gültiges JSON");
    EXPECT_EQ(refusalOf("[\"\xff\"]"), "kein gültiges JSON");
    EXPECT_EQ(refusalOf(R"([{"art":"ansage","id":1e400}])"), "kein gültiges JSON");
    EXPECT_EQ(refusalOf(""), "kein gültiges JSON");
    EXPECT_EQ(refusalOf(R"([{"art":"ansage","id":-7}])"), "");
    // Whole numbers become ids by their digits, with the sign. The second one is the largest
    // unsigned 64-bit value; going through a double would round it to a number ending in 616.
    EXPECT_EQ(RunningOrder::parse(R"([{"art":"ansage","id":-7}])", 1).runningOrder.entries.at(0).id, "-7");
    EXPECT_EQ(RunningOrder::parse(R"([{"art":"ansage","id":18446744073709551615}])", 1).runningOrder.entries.at(0).id,
              "18446744073709551615");
    EXPECT_EQ(refusalOf(R"([{"art":"ansage","id":true}])"), "Eintrag 1: id fehlt");
    // Written with a decimal point, a number is no id even if its value is whole.
    EXPECT_EQ(refusalOf(R"([{"art":"ansage","id":7.0}])"), "Eintrag 1: id fehlt");
    // A byte order mark before the JSON is skipped.
    EXPECT_EQ(RunningOrder::parse("\xEF\xBB\xBF[]", 1).runningOrder.entries.size(), 0u);
    // Well formed but nested 5,000 deep: it is refused like broken JSON instead of being followed
    // down.
    EXPECT_EQ(refusalOf(std::string(5000, '[') + std::string(5000, ']')), "kein gültiges JSON");
}

// Folding the text as a whole, as the rule states it; the import folds scalar by scalar.
std::string foldedWhole(std::string text)
{
    // ß takes two bytes in UTF-8, as does ss, so the text keeps its length. Only the small letter
    // is replaced here; the capital ẞ is left to the comparison key.
    for (std::size_t at = text.find("ß"); at != std::string::npos; at = text.find("ß", at)) text.replace(at, 2, "ss");
    const std::string key = text::comparisonKey(text, text::CompareOptions{true, true, false});
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < key.size();) {
        const auto d = text::decodeAt(key, i);
        if (text::isWordCharacter(d.codePoint)) {
            // The space is written only when another word follows, so gaps at the start and at the
            // end leave no trace.
            if (gap && !out.empty()) out += ' ';
            gap = false;
            out.append(key, i, d.length);
        } else {
            gap = true;
        }
        // Moves on by whole decoded characters, so a sequence of several bytes is copied complete
        // and never split.
        i += d.length;
    }
    return out;
}

TEST(RunningOrderTest, FoldingScalarByScalarIsFoldingTheWhole)
{
    // The texts are picked for places where single characters and whole text could part ways:
    // accents as separate combining marks, ligatures, fullwidth letters, the Greek final sigma,
    // and bytes that are no valid UTF-8, one of them cut off at the very end.
    for (const char* text : {"Größe ÄRGER Ǆemal ﬁsch Ὀδυσσεύς İstanbul ½ ٣ 한국어 ẞ", "Cafe\u0301 Noe\u0308l Ångström",
                             "Œuvre – “Zitat” … naïve façade", "ＧＯＴＴ ist groß", "\xff\xfe kaputt \xc3"})
        EXPECT_EQ(RunningOrder::fold(text), foldedWhole(text)) << text;
}

TEST(RunningOrderTest, FoldingIsTheSameOnEveryThread)
{
    const std::string text = "Größe ÄRGER Ǆemal ﬁsch Ὀδυσσεύς İstanbul ½ ٣ 한국어 ẞ";
    const std::string expected = RunningOrder::fold(text);
    // The final sigma becomes an ordinary one, ½ is no word character and disappears, while the
    // Arabic digit stays.
    EXPECT_EQ(expected, "grosse arger ǆemal fisch οδυσσευσ istanbul ٣ 한국어 ss");
    // Sized before the threads start, so each one writes to its own element and nothing moves. The
    // index is captured by value, since the loop goes on counting while the threads run.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = RunningOrder::fold(text); });
    // The results may be read only after all threads are joined.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, expected);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
