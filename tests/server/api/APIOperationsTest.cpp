/*
 * Calls the API's operations directly, without an HTTP server, and checks their answers, refusal
 * texts, history steps and log lines. Rig holds the context, a temporary folder, a clock set by
 * hand, a scripted session and the state that operations share. The operations are coroutines, so
 * nothing happens until Rig::run drives the context to their end. Rig::refusal turns a failure
 * into text such as "400 mode fehlt", with an empty text for success. Some later tests put their
 * own fake session or role objects in place of the scripted one and keep the rig's shared state.
 */
#include "server/api/APIOperations.hpp"

#include <chrono>
#include <fstream>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerRoles.hpp"
#include "core/control/CueController.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/ManualClock.hpp"
#include "scripted/MockSessionController.hpp"
#include "server/GlossarySuggestions.hpp"
#include "server/format/APIFormat.hpp"
#include "server/history/HistoryAreas.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The order of the members matters. The context comes first because shared is built from its
// executor, and members are destroyed in reverse, so the context outlives whatever was built on
// it.
struct Rig {
    asio::io_context io;
    test::TempDir dir;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000);
    MockSessionControllerPtr mock;
    APIShared shared{io.get_executor()};

    Rig()
    {
        MockSessionController::Config config;
        // An hour between sentences keeps the session from adding any by itself during a test; a
        // test that wants some calls step.
        config.sentenceInterval = 3600s;
        config.logFolder = dir.path() / "logs";
        config.recordingsFolder = dir.path() / "rec";
        mock = MockSessionController::create(io.get_executor(), config, clock);
        shared.history = std::make_shared<History>(io.get_executor());
        // Ties the history to this session's areas. Without it the operations would leave no steps
        // for historySteps and undo to see.
        shared.history->connect(HistoryAreas::forController(ControllerRoles::of(mock)));
        // Captures the clock's shared pointer by value, so the function keeps the clock alive and
        // does not depend on the rig's address.
        shared.now = [c = clock] { return c->now(); };
        shared.keySources = [] { return JSON{{"claude", "fehlt"}, {"elevenlabs", "fehlt"}}; };
    }
    // Stops the session while the context still exists. The body of a destructor runs before any
    // member is destroyed, so stop can still finish on it.
    ~Rig() { run(mock->stop()); }

    // A new object on each call, but over the same session and shared state, so what one changes
    // the next one sees.
    APIOperations ops() { return APIOperations(*mock, shared, HistorySource::api); }
    // Runs the context until the task is done (a running session keeps timers pending).
    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    // The message of the APIError the operation fails with; empty when it succeeds.
    std::string refusal(std::function<asio::awaitable<JSON>(APIOperations&)> op)
    {
        // Held in a local so that it outlives the coroutine, which run has finished by the time
        // this returns.
        auto o = ops();
        try {
            run(op(o));
        } catch (const APIError& e) {
            // The number is chosen here from the kind of the error: notFound reads as 404 and
            // every other kind as 400. Exceptions of another type are not caught and fail the
            // test.
            return (e.kind() == APIError::Kind::notFound ? "404 " : "400 ") + e.message();
        }
        return {};
    }
    std::int64_t historySteps() { return run(shared.history->state()).steps; }
    std::vector<std::string> logLines()
    {
        std::vector<std::string> out;
        for (const auto& l : run(mock->recentLog(500))) out.push_back(l.message);
        return out;
    }
    bool logged(const std::string& line)
    {
        // Compares whole messages, not parts of them, among the latest 500 lines.
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST(APIOperationsTest, GlossaryEntryValidationRefusesWithItsTextsAndStoresNothing)
{
    Rig rig;
    // Copies the body into the returned function, since the operation is not started until refusal
    // calls it.
    const auto body = [](JSON j) { return [j](APIOperations& o) { return o.setGlossaryEntry(j); }; };
    const struct {
        JSON body;
        const char* refusal;
    } cases[] = {
        {JSON::object(), "400 term fehlt oder ist zu lang"},
        {JSON{{"term", "  \n "}}, "400 term fehlt oder ist zu lang"},
        {JSON{{"term", std::string(121, 'x')}}, "400 term fehlt oder ist zu lang"},
        {JSON{{"term", "Gnade"}, {"newTerm", std::string(121, 'x')}}, "400 newTerm zu lang"},
        {JSON{{"term", "Gnade"}, {"translations", "grace"}}, "400 translations muss ein Objekt {Sprache: Text} sein"},
        {JSON{{"term", "Gnade"}, {"translations", {{"abcdefghijklm", "x"}}}},
         "400 Übersetzung für abcdefghijklm ungültig"},
        {JSON{{"term", "Gnade"}, {"translations", {{"e/n", "x"}}}}, "400 Übersetzung für e/n ungültig"},
        {JSON{{"term", "Gnade"}, {"translations", {{"en", 5}}}}, "400 Übersetzung für en ungültig"},
        {JSON{{"term", "Gnade"}, {"rule", "egal"}}, R"(400 rule: "bleibt englisch", "wird übersetzt" oder leer)"},
        {JSON{{"term", "Gnade"}, {"misheard", "gnade"}},
         "400 misheard muss eine Liste sein (Text oder {heard, replace, context})"},
        {JSON{{"term", "Gnade"}, {"misheard", JSON(std::vector<std::string>(51, "x"))}},
         "400 misheard muss eine Liste sein (Text oder {heard, replace, context})"},
        {JSON{{"term", "Gnade"}, {"misheard", JSON::array({JSON{{"replace", "x"}}})}},
         "400 misheard muss eine Liste sein (Text oder {heard, replace, context})"},
    };
    // The cases share one rig on purpose: if a single one were accepted, the checks below would
    // find an entry, a step or a log line.
    for (const auto& c : cases) EXPECT_EQ(rig.refusal(body(c.body)), c.refusal) << c.body;
    EXPECT_TRUE(rig.run(rig.mock->glossary()).empty());
    EXPECT_EQ(rig.historySteps(), 0);
    EXPECT_FALSE(rig.logged("API: Glossar-Eintrag hinzugefügt"));
}

TEST(APIOperationsTest, GlossaryEntryAddEditRenameAndDelete)
{
    Rig rig;
    auto o = rig.ops();
    auto added = rig.run(o.setGlossaryEntry(JSON{{"term", " Gnade "},
                                                 {"translations", {{"en", "grace"}, {"fr", "grâce"}}},
                                                 {"misheard", JSON::array({"gnadde", JSON{{"heard", "  "}}})},
                                                 {"core", true}}));
    // Surrounding spaces are cut from the term, and the blank misheard item is dropped without a
    // refusal.
    EXPECT_EQ(added["created"], true);
    EXPECT_EQ(added["count"], 1);
    EXPECT_EQ(added["entry"]["term"], "Gnade");
    EXPECT_EQ(added["entry"]["misheard"], JSON::array({"gnadde"}));
    EXPECT_EQ(rig.historySteps(), 1);
    EXPECT_TRUE(rig.logged("API: Glossar-Eintrag hinzugefügt"));
    // A second entry, needed below as the name that a rename runs into.
    rig.run(o.setGlossaryEntry(JSON{{"term", "Segen"}}));

    // A case variant edits the entry and keeps its spelling; a blank translation removes one.
    auto edited = rig.run(o.setGlossaryEntry(JSON{{"term", "gnade"}, {"translations", {{"en", " "}}}, {"core", "ja"}}));
    // "gnade" finds "Gnade", so this is an edit and the stored spelling wins over the one sent.
    EXPECT_EQ(edited["created"], false);
    EXPECT_EQ(edited["entry"]["term"], "Gnade");
    EXPECT_EQ(edited["entry"]["translations"], (JSON{{"fr", "grâce"}}));
    // "ja" is no boolean. It clears the flag that was true before, and it is neither refused nor
    // read as true.
    EXPECT_FALSE(rig.run(rig.mock->glossary())[0].core.has_value());

    // "SEGEN" collides with "Segen" because case is ignored. The refusal shows the term as it was
    // asked for, not as it is stored.
    EXPECT_EQ(rig.refusal(
                  [](APIOperations& op) { return op.setGlossaryEntry(JSON{{"term", "Gnade"}, {"newTerm", "SEGEN"}}); }),
              "400 „SEGEN“ steht schon im Glossar");
    // The new name matches the entry being renamed and no other one, so a change of case alone
    // goes through.
    EXPECT_EQ(rig.run(o.setGlossaryEntry(JSON{{"term", "Gnade"}, {"newTerm", "GNADE"}}))["entry"]["term"], "GNADE");

    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.deleteGlossaryEntry(""); }),
              "404 „“ steht nicht im Glossar");
    const auto deleted = rig.run(o.deleteGlossaryEntry(" gnade "));
    // The answer gives the stored spelling "GNADE", not the " gnade " that was sent, and the 1
    // left is "Segen".
    EXPECT_EQ(deleted, (JSON{{"deleted", "GNADE"}, {"count", 1}}));
    EXPECT_TRUE(rig.logged("API: Glossar-Eintrag gelöscht"));
}

TEST(APIOperationsTest, GlossaryTermsCompareCanonicallyThenWithoutCase)
{
    // Two spellings of the same word: one code point for the accented letter here, and below a
    // plain e followed by a combining accent. The bytes differ, so a plain string comparison would
    // treat them as two terms.
    const std::string composed = "Caf\u00e9";
    const std::string decomposed = "Cafe\u0301";
    const std::string isTranslated = "wird u\u0308bersetzt";
    const auto translations = [](const JSON& answer) { return answer["entry"]["translations"]; };
    const struct {
        const char* name;
        std::function<asio::awaitable<JSON>(APIOperations&)> op;
        // The answer checked, or a refusal.
        std::function<void(const JSON&)> check;
        const char* refusal = "";
        // Every case starts with two entries. An edit or a refusal leaves 2, a new term makes 3
        // and a deletion leaves 1.
        std::size_t count = 2;
    } cases[] = {
        {"decomposedEditsTheComposed",
         [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", decomposed}, {"note", "n"}}); },
         [&](const JSON& a) {
             EXPECT_EQ(a["created"], false);
             EXPECT_EQ(a["entry"]["term"], composed);
             // Sending a note alone leaves the translations as they were, which also shows that
             // the existing entry was found.
             EXPECT_EQ(translations(a), (JSON{{"en", "café"}}));
         }},
        {"decomposedInOtherCase", [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", "CAFE\u0301"}}); },
         [&](const JSON& a) { EXPECT_EQ(a["created"], false); }},
        {"composedInOtherCase", [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", "caf\u00e9"}}); },
         [&](const JSON& a) { EXPECT_EQ(a["created"], false); }},
        {"withoutTheAccentIsAnotherTerm", [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", "Cafe"}}); },
         [&](const JSON& a) { EXPECT_EQ(a["created"], true); }, "", 3},
        {"renamingToATakenTermInAnotherForm",
         [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", "Gnade"}, {"newTerm", "cafe\u0301"}}); },
         nullptr, "400 „cafe\u0301“ steht schon im Glossar"},
        {"renamingToItsOwnOtherForm",
         [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", composed}, {"newTerm", decomposed}}); },
         [&](const JSON& a) { EXPECT_EQ(translations(a), (JSON{{"en", "café"}})); }},
        {"ruleWithADecomposedUmlaut",
         [&](APIOperations& o) { return o.setGlossaryEntry(JSON{{"term", "Gnade"}, {"rule", isTranslated}}); },
         [&](const JSON& a) { EXPECT_EQ(a["entry"]["rule"], "wird übersetzt"); }},
        {"deleteDecomposed", [&](APIOperations& o) { return o.deleteGlossaryEntry(decomposed); },
         [&](const JSON& a) { EXPECT_EQ(a["deleted"], composed); }, "", 1},
        {"deleteDecomposedInOtherCase", [&](APIOperations& o) { return o.deleteGlossaryEntry("cAFE\u0301"); },
         [&](const JSON& a) { EXPECT_EQ(a["deleted"], composed); }, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so that an added or deleted entry does not change the count
        // of the next.
        Rig rig;
        GlossaryEntry cafe;
        cafe.term = composed;
        cafe.translations["en"] = "café";
        GlossaryEntry grace;
        grace.term = "Gnade";
        rig.run(rig.mock->setGlossary({cafe, grace}));
        // A refusal text that is not empty marks a case that must fail. Its check is a null
        // function, which would throw if called, so the two ways must stay apart.
        if (*c.refusal) {
            EXPECT_EQ(rig.refusal(c.op), c.refusal) << c.name;
        } else {
            auto o = rig.ops();
            c.check(rig.run(c.op(o)));
        }
        EXPECT_EQ(rig.run(rig.mock->glossary()).size(), c.count) << c.name;
    }
}

TEST(APIOperationsTest, ConcurrentGlossaryEditsLoseNothing)
{
    Rig rig;
    // Twenty edits at once, each a read-modify-write of the whole list: every one stays.
    std::vector<std::unique_ptr<APIOperations>> ops;
    // Counts finished edits. The loop below ends on it, and the test must not leave before 20,
    // because the handlers refer to this local.
    int done = 0;
    for (int i = 0; i < 20; ++i) {
        // Each coroutine works on its own object until it ends. Keeping them behind pointers
        // leaves their addresses unchanged while the vector grows.
        ops.push_back(std::make_unique<APIOperations>(rig.ops()));
        // Only starts the edit; it makes progress when the context runs, so all twenty are under
        // way together in the loop below.
        asio::co_spawn(rig.io, ops.back()->setGlossaryEntry(JSON{{"term", "Wort" + std::to_string(i)}}),
                       [&](std::exception_ptr e, JSON) {
                           EXPECT_FALSE(e);
                           ++done;
                       });
    }
    // A context that has stopped returns from run_one at once without doing anything, and the loop
    // would then spin without end; restart clears that state.
    rig.io.restart();
    while (done < 20) rig.io.run_one();
    EXPECT_EQ(done, 20);
    // If two edits had read the same list and each had written it back with its own word, one word
    // would be missing.
    EXPECT_EQ(rig.run(rig.mock->glossary()).size(), 20u);
}

TEST(APIOperationsTest, LanguagesAreCheckedCreatedAndEdited)
{
    Rig rig;
    // Builds the call with the names alone. The offered and last arguments stay empty, which means
    // they are not part of the change.
    const auto set = [](std::string code, std::optional<std::string> native, std::optional<std::string> english) {
        return [=](APIOperations& o) { return o.setLanguage(code, std::nullopt, native, english, std::nullopt); };
    };
    // One letter is too short, thirteen are too many, and a slash is not allowed at any length.
    EXPECT_EQ(rig.refusal(set("x", "X", "X")), "400 Sprachcode ungültig");
    EXPECT_EQ(rig.refusal(set("abcdefghijklm", "X", "X")), "400 Sprachcode ungültig");
    EXPECT_EQ(rig.refusal(set("e/n", "X", "X")), "400 Sprachcode ungültig");
    // A name made of spaces counts as missing, and a new language needs both names.
    EXPECT_EQ(rig.refusal(set("sw", "  ", "Swahili")), "400 Neue Sprache braucht nativeName und englishName");
    EXPECT_EQ(rig.historySteps(), 0);

    auto o = rig.ops();
    const auto created = rig.run(o.setLanguage("sw", std::nullopt, "Kiswahili", "Swahili", std::nullopt));
    EXPECT_EQ(created["created"], true);
    // Neither value was sent: a new language is offered and written from left to right unless told
    // otherwise.
    EXPECT_EQ(created["language"]["offered"], true);
    EXPECT_EQ(created["language"]["rtl"], false);
    EXPECT_TRUE(rig.logged("API: Sprache sw hinzugefügt"));

    // The code is trimmed and put in lower case, so " EN " edits the existing "en". A blank native
    // name is taken as not given and leaves "English" in place.
    const auto edited = rig.run(o.setLanguage(" EN ", false, "  ", std::nullopt, std::nullopt));
    EXPECT_EQ(edited["created"], false);
    EXPECT_EQ(edited["language"]["code"], "en");
    EXPECT_EQ(edited["language"]["offered"], false);
    EXPECT_EQ(edited["language"]["nativeName"], "English");
    EXPECT_TRUE(rig.logged("API: Sprache en geändert"));
    // Both changes of the settings within moments merge into one entry.
    EXPECT_GE(rig.historySteps(), 1);

    const auto list = rig.run(o.languages());
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list[0].contains("isSource"));
}

TEST(APIOperationsTest, LanguagesSwitchedOffBackToBackAreUndoneOneByOne)
{
    Rig rig;
    auto o = rig.ops();
    // Asks the operation afresh each time, so it sees the current state after every change and
    // undo. A code missing from the list fails the test, since a plain false would look like a
    // language switched off.
    const auto offered = [&](const std::string& code) {
        for (const auto& row : rig.run(o.languages()))
            if (row["code"] == code) return row["offered"].get<bool>();
        ADD_FAILURE() << code;
        return false;
    };
    ASSERT_TRUE(offered("es"));
    ASSERT_TRUE(offered("pl"));
    // An assistant's calls come within moments of each other.
    rig.run(o.setLanguage("es", false, std::nullopt, std::nullopt, std::nullopt));
    rig.run(o.setLanguage("pl", false, std::nullopt, std::nullopt, std::nullopt));
    // Changes to two languages stay two steps however quickly they follow each other.
    EXPECT_EQ(rig.historySteps(), 2);
    // The state names the step that the next undo would take back, using the language's own name
    // for itself.
    EXPECT_EQ(rig.run(rig.shared.history->state()).revoke, "Sprache ‚Polski‘");

    const auto undone = rig.run(rig.shared.history->undo());
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->was, "Sprache ‚Polski‘");
    // The undo restores Polish alone. Spanish was switched off earlier and stays off, and it
    // becomes the next step to undo.
    EXPECT_TRUE(offered("pl"));
    EXPECT_FALSE(offered("es"));
    EXPECT_EQ(rig.run(rig.shared.history->state()).revoke, "Sprache ‚Español‘");

    // The same language off and on again within moments leaves nothing to undo.
    rig.run(o.setLanguage("uk", false, std::nullopt, std::nullopt, std::nullopt));
    rig.run(o.setLanguage("uk", true, std::nullopt, std::nullopt, std::nullopt));
    // The 1 is the step for Spanish from above. The pair for "uk" cancels out and adds none.
    EXPECT_EQ(rig.historySteps(), 1);
}

TEST(APIOperationsTest, BriefingLimitsAndAppend)
{
    Rig rig;
    auto o = rig.ops();
    // 20000 characters are accepted whole, and one more is refused below.
    EXPECT_EQ(rig.run(o.setBriefing(std::string(20000, 'h'), std::nullopt, false))["hints"].get<std::string>().size(),
              20000u);
    EXPECT_EQ(
        rig.refusal([](APIOperations& op) { return op.setBriefing(std::string(20001, 'h'), std::nullopt, false); }),
        "400 Hinweise zu lang (max. 20 000 Zeichen)");
    rig.run(o.setBriefing("erst", std::nullopt, false));
    // Appending puts a line break between the old hints and the new ones; without it "erst" would
    // have been replaced.
    EXPECT_EQ(rig.run(o.setBriefing("dann", std::nullopt, true))["hints"], "erst\ndann");
    // The hints are stored before the topic is refused.
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.setBriefing("neu", std::string(501, 't'), false); }),
              "400 Thema zu lang (max. 500 Zeichen)");
    // "neu" came with the call that was refused because of its topic. A refusal here therefore
    // does not mean that nothing changed.
    EXPECT_EQ(rig.run(o.briefing())["hints"], "neu");
    EXPECT_EQ(rig.run(o.setBriefing(std::nullopt, "Ostern", false))["topic"], "Ostern");

    const auto lines = rig.logLines().size();
    // A call without hints and topic answers the current briefing and writes no log line, as the
    // unchanged count below shows.
    EXPECT_EQ(rig.run(o.setBriefing(std::nullopt, std::nullopt, false))["topic"], "Ostern");
    EXPECT_EQ(rig.logLines().size(), lines);
}

TEST(APIOperationsTest, SessionActionsSpeakerModeAndRunningOrder)
{
    Rig rig;
    auto o = rig.ops();
    // The action is matched exactly, so a capital letter is enough for a refusal.
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.sessionAction("Start"); }),
              "400 Aktion muss start, stop, pause oder resume sein");
    EXPECT_EQ(rig.run(o.sessionAction("start"))["live"], true);
    EXPECT_TRUE(rig.logged("API: Sitzung start"));
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.setSpeakerMode(""); }), "400 mode fehlt");
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.setSpeakerMode(std::string(81, 'm')); }), "400 mode fehlt");
    // A session without speaker cards refuses; its text is the answer.
    EXPECT_NE(rig.refusal([](APIOperations& op) { return op.setSpeakerMode("auto"); }), "");
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.runningOrderShown(R"({"id":"  "})"); }), "400 id fehlt");
    // The number 7 is accepted as an id and becomes "7". It is refused because the order is empty,
    // not because of its type.
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.runningOrderShown(R"({"id":7})"); }),
              "400 Kennung nicht im Ablauf");
    EXPECT_EQ(rig.historySteps(), 0);
    EXPECT_EQ(APIOperations::idText(JSON{{"id", 7}}, "id"), "7");
    EXPECT_EQ(APIOperations::idText(JSON{{"id", " a "}}, "id"), "a");
    // Whole numbers and trimmed texts can serve as ids; a fraction gives nothing and is not
    // rounded.
    EXPECT_EQ(APIOperations::idText(JSON{{"id", 1.5}}, "id"), std::nullopt);

    const auto view = rig.run(o.runningOrder());
    EXPECT_EQ(view["eintraege"], JSON::array());
    // Compare with the end of this test: the view has this key once the look-ahead's pause has
    // been set.
    EXPECT_FALSE(view.contains("vorausschau"));
    // The text "true" does not stand for the boolean.
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.setLookahead(R"({"pausiert":"true"})"); }),
              "400 pausiert (true/false) fehlt");
    // A "von" of the wrong type does not cause a refusal; the pause is set all the same.
    const auto paused = rig.run(o.setLookahead(R"({"pausiert":true,"von":5})"));
    EXPECT_EQ(paused["pausiert"], true);
    EXPECT_EQ(paused["enabled"], false);
    EXPECT_EQ(paused["model"], "");
    // The running order's view shows the look-ahead with the director's switch and model.
    const auto withLookahead = rig.run(o.runningOrder());
    ASSERT_TRUE(withLookahead.contains("vorausschau"));
    EXPECT_EQ(withLookahead["vorausschau"], (JSON{{"enabled", false},
                                                  {"regieDenker", false},
                                                  {"active", false},
                                                  {"available", false},
                                                  {"model", ""},
                                                  {"regieModel", ""},
                                                  {"pausiert", true}}));
}

TEST(APIOperationsTest, RunningOrderIsSetShownAndUndone)
{
    Rig rig;
    auto o = rig.ops();
    // The second body is well-formed brackets, but nested 200 deep, and is refused like broken
    // JSON. The fourth is a bare list, which is a valid form: its refusal concerns the entry and
    // counts from 1.
    const struct {
        std::string body;
        const char* refusal;
    } refused[] = {
        {"kein JSON", "400 kein gültiges JSON"},
        {std::string(200, '[') + std::string(200, ']'), "400 kein gültiges JSON"},
        {R"({"eintraege":5})", "400 eintraege muss eine Liste sein"},
        {R"([{"art":"vers","id":"a"}])", "400 Eintrag 1: Vers braucht stelle"},
        // MCP takes bodies of a mebibyte; the running order keeps to the PUT route's limit.
        {R"([{"art":"ansage","id":"a","text":")" + std::string(262144, 'x') + R"("}])",
         "400 Ablauf zu groß: höchstens 256 KiB"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(rig.refusal([&c](APIOperations& op) { return op.setRunningOrder(c.body); }), c.refusal) << c.body;
    // No refused body left a step or a log line, so each check runs before anything is stored.
    EXPECT_EQ(rig.historySteps(), 0);
    EXPECT_FALSE(rig.logged("API: Ablauf gesetzt"));

    // The time of the change goes out to the millisecond, as every time of the API.
    rig.clock->set(1000.1234567);
    const auto view = rig.run(o.setRunningOrder(R"({"titel":"Sonntag","eintraege":[
        {"art":"vers","id":"l","stelle":"Johannes 3,16","teile":[{"id":7,"stelle":"Johannes 3,17"}]},
        {"art":"vers","id":"v","stelle":"Lied 5"},
        {"art":"name","id":"p","name":"Anna Meier"}]})"));
    EXPECT_EQ(view["titel"], "Sonntag");
    EXPECT_EQ(APIFormat::text(view["geaendert"]), "1000.123");
    // "Lied 5" counts as a verse because of its kind, although its passage is not recognised and
    // brings a warning.
    EXPECT_EQ(view["verse"], 2);
    EXPECT_EQ(view["namen"], 1);
    EXPECT_EQ(view["warnungen"], (JSON{"Eintrag 2: Stelle „Lied 5“ nicht erkannt"}));
    // Both passages come from the first entry: its own and that of its part. The unrecognised one
    // adds none. The part's number 7 goes out as the text "7", and the entry's own passage carries
    // no part.
    ASSERT_EQ(view["stellen"].size(), 2u);
    EXPECT_EQ(view["stellen"][1]["teil"], "7");
    EXPECT_FALSE(view["stellen"][0].contains("teil"));
    EXPECT_EQ(rig.historySteps(), 1);
    EXPECT_TRUE(rig.logged("API: Ablauf gesetzt"));
    EXPECT_TRUE(rig.logged("Ablauf übernommen: 3 Einträge"));
    {
        // The monitor's fields are read under its mutex, as they are shared with the operations.
        // The inner block releases it before the next operation runs.
        std::lock_guard lock(rig.shared.monitor.mutex);
        EXPECT_EQ(rig.shared.monitor.runningOrderEntries, 3);
        EXPECT_EQ(rig.shared.monitor.runningOrderWarnings.size(), 1u);
    }

    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.runningOrderShown(R"({"id":"x"})"); }),
              "400 Kennung nicht im Ablauf");
    // A part can be named by its id alone. Naming it through its entry on the next line marks the
    // same part, so the list does not grow.
    EXPECT_EQ(rig.run(o.runningOrderShown(R"({"id":7})"))["gezeigt"], (JSON{"7"}));
    EXPECT_EQ(rig.run(o.runningOrderShown(R"({"id":"l","teil":7})"))["gezeigt"], (JSON{"7"}));
    // Marks add up in the order they were made, and the entry "p" follows the part.
    EXPECT_EQ(rig.run(o.runningOrderShown(R"({"id":"p","t":12.5})"))["gezeigt"], (JSON{"7", "p"}));
    EXPECT_EQ(rig.run(o.runningOrder())["gezeigt"], (JSON{"7", "p"}));

    // The history brings the order before back, as a whole.
    rig.run(o.setRunningOrder(R"([{"art":"ansage","id":"a","titel":"Kollekte"}])"));
    EXPECT_EQ(rig.run(o.runningOrder())["eintraege"].size(), 1u);
    // Takes back the replacement by the single announcement, so all three entries and the title
    // return together.
    rig.run(rig.shared.history->undo());
    const auto back = rig.run(o.runningOrder());
    EXPECT_EQ(back["eintraege"].size(), 3u);
    EXPECT_EQ(back["titel"], "Sonntag");

    // An object without its entries never empties the order; an empty list does.
    const auto steps = rig.historySteps();
    // The three bodies lack the list altogether, bring just a title, or misspell the key. Taking a
    // missing list for an empty one would wipe the order.
    for (const char* body : {"{}", R"({"titel":"Abendgottesdienst"})", R"({"titel":"x","eintrag":[]})"})
        EXPECT_EQ(rig.refusal([body](APIOperations& op) { return op.setRunningOrder(body); }),
                  "400 eintraege muss eine Liste sein")
            << body;
    EXPECT_EQ(rig.run(o.runningOrder())["eintraege"].size(), 3u);
    EXPECT_EQ(rig.historySteps(), steps);
    // The key is also accepted with its umlaut.
    EXPECT_EQ(rig.run(o.setRunningOrder(R"({"einträge":[{"art":"ansage","id":"b"}]})"))["eintraege"].size(), 1u);
    EXPECT_EQ(rig.run(o.setRunningOrder(R"({"eintraege":[]})"))["eintraege"], JSON::array());
}

GlossarySuggester unknownWords(std::int64_t minCount, std::int64_t limit)
{
    // Every word counts as unknown and has no alternatives, so the result depends on the counts
    // alone. The function is passed by pointer, and the code under test calls it with the smallest
    // count and the limit.
    return GlossarySuggester{[](const std::string&) { return GlossarySuggester::Knowledge::unknown; },
                             [](const std::string&) { return std::vector<std::string>{}; }, minCount, limit};
}

// A session whose suggestions are canned, so the operation is seen apart from the suggester.
class CannedSuggestions : public FakeLiveSessionController {
public:
    // The arguments of the latest call, kept so that a test can check that they arrive unchanged.
    std::pair<std::int64_t, std::int64_t> asked;
    Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount) override
    {
        asked = {sessions, minCount};
        co_return R"({"hint":"h","names":[],"sentences":4})";
    }
};

TEST(APIOperationsTest, GlossarySuggestionsComeFromTheSessionAndTheRecordings)
{
    Rig rig;
    // "rec" is the recordings folder that Rig configured, so the session finds this one as a
    // recording.
    const auto folder = rig.dir.path() / "rec" / "2024-03-03_1000";
    std::filesystem::create_directories(folder);
    JSON transcript = JSON::array();
    for (int n = 1; n <= 3; ++n)
        transcript.push_back(JSON(Sentence(n, SourceLanguage::de(), "Wir singen mit Zebaoth")));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(folder / "transcript.json") << transcript.dump();
    // The session must run to be listed as "aktuell" next to the recording.
    rig.run(rig.mock->start());

    // Counts below 2 count as 2; no fewer than one recording is read.
    const auto answer = JSON::parse(rig.run(glossarySuggestionsOf(*rig.mock, 0, 0, &unknownWords)));
    EXPECT_EQ(answer["sessions"], (JSON{"aktuell", "2024-03-03_1000"}));
    // All three sentences come from the recording; the session that has just started has none to
    // add.
    EXPECT_EQ(answer["sentences"], 3);
    // Each sentence has four words, and two of them come back: "singen" and "Zebaoth", both
    // counted three times.
    EXPECT_EQ(answer["terms"].size(), 2u);
    // At equal counts the word that sorts last comes first: a lower-case initial before a capital.
    EXPECT_EQ(answer["terms"][0]["word"], "singen");
    EXPECT_EQ(answer["hint"], GlossarySuggester::hintText);

    CannedSuggestions canned;
    APIOperations viaCanned(canned, rig.shared);
    EXPECT_EQ(rig.run(viaCanned.glossarySuggestions(3, 7))["sentences"], 4);
    // 3 and 7 reach the session as given; the operation does not adjust them itself.
    EXPECT_EQ(canned.asked, (std::pair<std::int64_t, std::int64_t>{3, 7}));
    // A session that offers no suggestions says so.
    FakeLiveSessionController without;
    APIOperations other(without, rig.shared);
    // The function ignores the object that refusal passes in and uses the one over the session
    // without suggestions.
    EXPECT_EQ(rig.refusal([&](APIOperations&) { return other.glossarySuggestions(1, 2); }),
              "400 Glossar-Vorschläge nicht verfügbar");
}

// A live session that records into one folder of its recordings folder.
class RecordingSession : public FakeLiveSessionController {
public:
    // Stands for the folder with all recordings; running names the one inside it that is being
    // written, or nothing when the service is not recorded.
    std::filesystem::path folder;
    std::optional<std::string> running;
    Task<std::optional<Path>> recordingsFolder() override { co_return folder; }
    Task<std::optional<std::string>> runningRecording() override { co_return running; }
};

// Creates the folder with its parents and writes the sentences as a JSON array to transcript.json,
// the file from which a recording's text is read.
void writeRecording(const std::filesystem::path& folder, const std::vector<Sentence>& sentences)
{
    std::filesystem::create_directories(folder);
    JSON transcript = JSON::array();
    for (const auto& s : sentences) transcript.push_back(JSON(s));
    std::ofstream(folder / "transcript.json") << transcript.dump();
}

TEST(APIOperationsTest, TheRunningServicesOwnRecordingCountsOnce)
{
    Rig rig;
    RecordingSession session;
    session.folder = rig.dir.path() / "archiv";
    std::vector<Sentence> sentences;
    for (int n = 1; n <= 3; ++n) sentences.emplace_back(n, SourceLanguage::de(), "Wir singen mit Zebaoth");
    // The live sentences and the newest recording are the same list, so counting both would double
    // every hit.
    session.setSentences(sentences);
    SessionInfo info;
    info.live = true;
    session.setStatus(info);
    // The running service's folder is the newest, and it holds the same sentences so far.
    writeRecording(session.folder / "2024-03-10_1000", sentences);
    // The first sentence holds the word searched for and the second does not, so this recording
    // adds one hit.
    writeRecording(session.folder / "2024-03-03_1000", {Sentence(1, SourceLanguage::de(), "Zebaoth ist sein Name"),
                                                        Sentence(2, SourceLanguage::de(), "Wir singen")});
    writeRecording(session.folder / "2024-02-25_1000", {Sentence(1, SourceLanguage::de(), "Zebaoth")});

    const struct {
        std::optional<std::string> running;
        std::int64_t recordings;
        JSON searched;
        int hits;
    } cases[] = {
        {"2024-03-10_1000", 1, {"aktuell", "2024-03-03_1000"}, 4},
        {"2024-03-10_1000", 2, {"aktuell", "2024-03-03_1000", "2024-02-25_1000"}, 5},
        // A service that records nothing leaves every recording in.
        {std::nullopt, 1, {"aktuell", "2024-03-10_1000"}, 6},
    };
    // Three live sentences hit. With the running folder left out, one recording adds 1, making 4,
    // and a second adds another, making 5. With nothing running, the newest folder counts as a
    // recording of its own and adds 3, making 6. Leaving out the running folder does not use up
    // one of the recordings asked for.
    for (const auto& c : cases) {
        session.running = c.running;
        APIOperations o(session, rig.shared);
        const auto found = rig.run(o.search("zebaoth", LangFilter::none(), c.recordings, 100));
        EXPECT_EQ(found["searched"], c.searched) << c.recordings;
        EXPECT_EQ(found["count"], c.hits) << c.recordings;

        // The suggestions must pick the same sources as the search, so both are held against one
        // list.
        const auto suggested = JSON::parse(rig.run(glossarySuggestionsOf(session, c.recordings, 2, &unknownWords)));
        EXPECT_EQ(suggested["sessions"], c.searched) << c.recordings;
    }
}

TEST(APIOperationsTest, TranscriptsSearchAndSessions)
{
    Rig rig;
    auto o = rig.ops();
    rig.run(rig.mock->start());
    // Moves the script on by hand, since the interval of an hour brings no sentence during the
    // test.
    for (int i = 0; i < 4; ++i) rig.run(rig.mock->step(false));
    const auto transcript = rig.run(o.transcript(0, 0, LangFilter::none()));
    // Even with both numbers at 0 one sentence comes back.
    EXPECT_EQ(transcript["sentences"].size(), 1u);
    EXPECT_EQ(transcript["session"], "aktuell");

    const auto live = rig.run(o.sessionTranscript("current", 4, 10, LangFilter::none()));
    // The answer repeats the id as it was asked for, "current", where the plain transcript above
    // says "aktuell".
    EXPECT_EQ(live["session"], "current");
    // The count covers the session and not the part returned, so it is above 0 while the list is
    // empty.
    EXPECT_GT(live["count"].get<int>(), 0);
    EXPECT_TRUE(live["sentences"].empty());
    EXPECT_FALSE(live.contains("info"));
    // A name starting with a dot gets the same answer as one that does not exist.
    for (const std::string id : {".hidden", "fehlt"})
        EXPECT_EQ(rig.refusal([id](APIOperations& op) { return op.sessionTranscript(id, 0, 10, LangFilter::none()); }),
                  "404 Sitzung " + id + " nicht gefunden");

    // The spaces are cut before the length is checked, which leaves one character.
    EXPECT_EQ(rig.refusal([](APIOperations& op) { return op.search(" b ", LangFilter::none(), 10, 10); }),
              "400 Suchtext zu kurz (mind. 2 Zeichen)");
    const auto found = rig.run(o.search("beispielsatz", LangFilter::none(), 10, 3));
    // The hits stop at the 3 asked for by the last argument.
    EXPECT_EQ(found["count"], 3);
    EXPECT_EQ(found["searched"], JSON::array({"aktuell"}));
    EXPECT_EQ(rig.run(o.sessions(50))["current"]["id"], "aktuell");
}

TEST(APIOperationsTest, LogReaderChecksInOrderAndReadsTheDayFileFromItsEnd)
{
    Rig rig;
    auto o = rig.ops();
    const auto log = [](std::optional<std::string> level, std::optional<std::string> date,
                        std::optional<std::string> contains) {
        return [=](APIOperations& op) { return op.log(100, level, date, contains); };
    };
    // Levels are matched in lower case only. A date must have two digits for month and day, and a
    // well-formed date without a file is a 404, not a 400.
    EXPECT_EQ(rig.refusal(log("Warning", std::nullopt, std::nullopt)), "400 level muss info, warning oder error sein");
    EXPECT_EQ(rig.refusal(log(std::nullopt, "2025-3-1", std::nullopt)), "400 date im Format JJJJ-MM-TT");
    EXPECT_EQ(rig.refusal(log(std::nullopt, "2025-03-01", std::nullopt)), "404 kein Log für 2025-03-01");

    const auto folder = rig.dir.path() / "logs";
    std::filesystem::create_directories(folder);
    // With the file for February this makes 32 day files, more than the 30 that the answer lists.
    for (int day = 1; day <= 31; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "app-2025-01-%02d.log", day);
        std::ofstream(folder / name) << "x\n";
    }
    {
        std::ofstream out(folder / "app-2025-02-01.log");
        // More than the part that is read: only the last lines count, the first cut one not.
        const std::string filler(1000, 'f');
        // Each line is longer than 1000 bytes, so this many lines exceed the read limit whatever
        // its value, and the file must be read from its end.
        for (std::size_t n = 0; n < (APIOperations::logReadLimit / 1000) + 10; ++n)
            out << "2025-02-01T08:00:00Z [info] " << filler << "\n";
        out << "2025-02-01T09:00:00Z [warning] Über den Berg\n2025-02-01T09:00:01Z [info] Ende\n";
    }
    // "UBER" finds "Über": the filter ignores both case and the umlaut. Of the matching lines, the
    // level leaves the single warning.
    const auto day = rig.run(o.log(5, "warning", "2025-02-01", "UBER"));
    EXPECT_EQ(day["lines"], JSON::array({"2025-02-01T09:00:00Z [warning] Über den Berg"}));
    EXPECT_EQ(day["files"].size(), 30u);
    // The newest file comes first, so the cut to 30 drops the oldest days.
    EXPECT_EQ(day["files"][0], "app-2025-02-01.log");
    EXPECT_EQ(rig.run(o.log(3, std::nullopt, "2025-02-01", std::nullopt))["lines"].size(), 3u);

    rig.run(rig.mock->noteLine(LogLevel::warning, "Mikrofon leise"));
    const auto memory = rig.run(o.log(10, "warning", std::nullopt, std::nullopt));
    // Without a date the lines come from the session's log in memory, and the answer then has no
    // date key.
    EXPECT_FALSE(memory.contains("date"));
    ASSERT_EQ(memory["lines"].size(), 1u);
    // Looks for the end of the line only, because the time in front of it is not fixed by the
    // test.
    EXPECT_NE(memory["lines"][0].get<std::string>().find("Z [warning] Mikrofon leise"), std::string::npos);
}

TEST(APIOperationsTest, GlossaryListAndCues)
{
    Rig rig;
    auto o = rig.ops();
    rig.run(o.setGlossaryEntry(JSON{{"term", "Gnade"}, {"group", "Theologie"}}));
    rig.run(o.setGlossaryEntry(JSON{{"term", "Segen"}, {"note", "GNADE allein"}}));
    rig.run(o.setGlossaryEntry(JSON{{"term", "Ruhe"}, {"group", "Alltag"}}));
    const auto found = rig.run(o.glossary("gnade", std::nullopt, 2000));
    // One hit is the term itself and the other is a note that contains the word in capitals. The
    // total still counts all three entries.
    EXPECT_EQ(found["count"], 2);
    EXPECT_EQ(found["total"], 3);
    // The groups come from all entries, not just the hits, since "Alltag" belongs to one that was
    // not found. They are sorted, and the entry without a group adds none.
    EXPECT_EQ(found["groups"], JSON::array({"Alltag", "Theologie"}));
    // A limit of 0 still gives one entry, as does -1 below.
    EXPECT_EQ(rig.run(o.glossary(std::nullopt, "Alltag", 0))["entries"].size(), 1u);
    // "ü" matches the plain u in "Ruhe", the only entry with that letter.
    EXPECT_EQ(rig.run(o.glossary("ü", std::nullopt, 5))["count"], 1);
    EXPECT_EQ(rig.run(o.glossary("", std::nullopt, -1))["entries"].size(), 1u);

    // The cues get the times 1001, 1002 and 1003.
    for (std::int64_t id = 1; id <= 3; ++id)
        rig.run(rig.mock->injectCue(Cue(id, Cue::Kind::verse, Cue::Level::sure, {}, "", 0, Cue::Source::passage,
                                        1000.0 + static_cast<double>(id))));
    // Asks for cues later than 1003.0. The third cue has exactly that time and is left out, so
    // passing on the last time seen brings no repeat. The active list does not depend on it and
    // still holds all three.
    const auto cues = rig.run(o.cues(500, 1003.0));
    EXPECT_TRUE(cues["cues"].empty());
    EXPECT_EQ(cues["aktiv"].size(), 3u);
    EXPECT_EQ(rig.run(o.cues(2, std::nullopt))["cues"].size(), 2u);
}

// Areas that are their own roles: they, not the session, answer the cues, the look-ahead
// switch and the presenter's context.
class CueArea final : public CueController {
public:
    // Filled by the test before use; recentCues hands back the whole list and ignores both of its
    // arguments.
    std::vector<Cue> cues;
    LookaheadPause pause;

    Task<std::vector<Cue>> recentCues(std::int64_t, std::optional<double>) override { co_return cues; }
    Task<LookaheadPause> lookaheadPause() override { co_return pause; }
    // Keeps the switch in this object, so a test can read it here and compare it with the
    // session's own. The name passes through clean before it is stored.
    Task<LookaheadPause> setLookaheadPause(bool paused, std::optional<std::string> from) override
    {
        pause.paused = paused;
        pause.by = LookaheadPause::clean(from);
        co_return pause;
    }
};

// Answers with one fixed playlist, whose name shows in the result that this object was asked.
class PresenterArea final : public ProPresenterController {
public:
    Task<std::optional<SlideContext>> propresenterContext() override
    {
        SlideContext context;
        ContextPlaylist playlist;
        playlist.name = "Gottesdienst";
        context.playlists.push_back(playlist);
        co_return context;
    }
};

TEST(APIOperationsTest, EachRoleIsAskedOfTheTablesObjectForIt)
{
    Rig rig;
    auto cueArea = std::make_shared<CueArea>();
    cueArea->cues.push_back(Cue(7, Cue::Kind::verse, Cue::Level::sure, {}, "", 0, Cue::Source::passage, 1001.0));
    // A table of the roles that starts with the session in each of them; two are replaced below
    // and the others stay with the session.
    auto roles = ControllerRoles::of(rig.mock);
    roles.set<CueController>(cueArea).set<ProPresenterController>(std::make_shared<PresenterArea>());
    APIOperations o(roles, rig.shared, HistorySource::api);

    // The session was given no cue in this test, so the single one must come from the area.
    EXPECT_EQ(rig.run(o.cues(10, std::nullopt))["cues"].size(), 1u);
    rig.run(o.setLookahead(R"({"pausiert": true, "von": "Regie"})"));
    EXPECT_TRUE(cueArea->pause.paused);
    EXPECT_EQ(rig.run(o.lookahead())["von"], "Regie");
    // The session's own switch is untouched, which shows that the call went to the area alone and
    // not to both.
    EXPECT_FALSE(rig.run(rig.mock->lookaheadPause()).paused);
    EXPECT_EQ(rig.run(o.propresenter())["playlists"][0]["name"], "Gottesdienst");
    // The session's own roles still answer through it.
    EXPECT_EQ(rig.run(o.status())["live"], rig.run(rig.ops().status())["live"]);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
