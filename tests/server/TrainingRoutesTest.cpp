// The training routes against the real server: roles, the suggestions mined from three
// recorded services (a term rendered two ways among them), accepting and ignoring them,
// approved examples, the test sentence, and the training file carried to a fresh session;
// every change is in the history and can be undone.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "TrainingFixtures.hpp"
#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/ManualClock.hpp"
#include "server/history/History.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using test::HTTPReply;
using test::RunningServer;

// Complete header lines, which send() copies into the request as they are.
const std::string adminAuth = "Authorization: Bearer admin-token";
const std::string technicianAuth = "Authorization: Bearer technik-token";

// The scriptable session with training data in memory, cleaned as the live session cleans it,
// and a recordings folder.
class TrainingSession final : public FakeLiveSessionController {
public:
    // Stays empty until recordServices() sets it, so a new server starts without recordings.
    std::optional<fs::path> folder;
    // Tests also assign this directly, which skips both the cleaning and the write counter.
    TrainingData data;
    // Counts calls, not changes, so a refusal test can prove that nothing was stored.
    int trainingWrites = 0;
    // While set, it is thrown before the text is even looked at.
    std::optional<ControllerError> translateRefusal;

    Task<std::optional<Path>> recordingsFolder() override { co_return folder; }
    Task<TrainingData> training() override { co_return data; }
    Task<void> setTraining(TrainingData d) override
    {
        ++trainingWrites;
        data = d.sanitized();
        co_return;
    }
    Task<TrainingTranslation> trainingTranslate(std::string text, std::string language) override
    {
        if (translateRefusal) throw *translateRefusal;
        TrainingTranslation t;
        // The check trims the text and refuses a blank one, so the fake turns down the same input
        // as the shared rule does.
        t.text = TrainingTranslation::checked(text, language, SourceLanguage::de());
        t.corrected = t.text;
        t.language = language;
        // The language in brackets makes both arguments visible in the reply: "en" and "Gnade"
        // give "[en] Gnade".
        t.translation = "[" + language + "] " + t.text;
        t.translator = "Attrappe";
        co_return t;
    }
};

// A server around a TrainingSession, with requests written out by hand. The lambda for the
// server's setup reads session and clock, and members are built in declaration order, so both must
// stay above s. On destruction the order is reversed and the server goes first.
struct TrainingServer {
    std::shared_ptr<TrainingSession> session = std::make_shared<TrainingSession>();
    // The history's clock: each change comes later than the history merges changes.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000.0);
    RunningServer s;

    TrainingServer()
        : s(RunningServer::Setup{.configure =
                                     [this](LiveServerConfig& c) {
                                         // The server works on this session, so tests look at
                                         // t.session for results.
                                         c.roles = ControllerRoles::of(session);
                                         c.changeHistory = std::make_shared<History>(History::standardLimit, clock);
                                     },
                                 .prepare = {}})
    {
        // The tokens belong on the session that the setup above put into the server's roles.
        session->setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}});
    }
    // An empty auth leaves the header out, which is how a request without a login is made. The
    // length counts bytes, not characters: "ü" in UTF-8 is two.
    HTTPReply send(const std::string& method, const std::string& target, const std::string& body = "",
                   const std::string& auth = adminAuth)
    {
        std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!auth.empty()) raw += auth + "\r\n";
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return test::sendRaw(s.port, raw);
    }
    JSON ok(const std::string& method, const std::string& target, const std::string& body = "")
    {
        // Without this step two changes in a row could merge into one history entry. send() alone
        // does not move the clock.
        clock->advance(10);
        const auto reply = send(method, target, body);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. The
        // parse below therefore also runs on a failed reply and must not throw.
        EXPECT_EQ(reply.status, 200) << method << " " << target << ": " << reply.body;
        return JSON::parse(reply.body, nullptr, false);
    }
    // The recorded services written into a recordings folder.
    void recordServices()
    {
        // The folder lies inside the server's own directory. From here on the session reports it,
        // so tests that need the state without recordings ask before this call.
        session->folder = s.dir / "recordings";
        for (const auto& service : test::graceServices()) {
            fs::create_directories(*session->folder / service.id);
            test::writeText(*session->folder / service.id / "transcript.json", test::transcriptText(service));
        }
    }
    JSON history() { return ok("GET", "/api/v1/verlauf"); }
};

// The translation is derived from the time, so examples with different times also differ in text:
// 1 gives "x 1.000000".
TranslationExample storedExample(std::string id, std::string text, double created)
{
    return TranslationExample{
        std::move(id), SourceLanguage::de(), std::move(text), {{"en", "x " + std::to_string(created)}}, created};
}

TEST(TrainingRoutes, EveryRouteWantsAnAdmin)
{
    TrainingServer t;
    const std::vector<std::pair<std::string, std::string>> routes{{"GET", "/api/training"},
                                                                  {"GET", "/api/training/suggestions"},
                                                                  {"POST", "/api/training/accept"},
                                                                  {"POST", "/api/training/ignore"},
                                                                  {"POST", "/api/training/examples"},
                                                                  {"DELETE", "/api/training/examples/a"},
                                                                  {"POST", "/api/training/translate"},
                                                                  {"GET", "/api/training/export"},
                                                                  {"POST", "/api/training/import"}};
    // The same body goes out without a login and as technician. "{}" is incomplete for several
    // routes and the id "a" does not exist, yet the answers are 401 and 403: access is decided
    // before body or id.
    for (const auto& [method, path] : routes) {
        EXPECT_EQ(t.send(method, path, "{}", "").status, 401) << path;
        EXPECT_EQ(t.send(method, path, "{}", technicianAuth).status, 403) << path;
    }
    EXPECT_EQ(t.session->trainingWrites, 0);
}

TEST(TrainingRoutes, TheOverviewListsTheExamplesNewestFirst)
{
    TrainingServer t;
    // Stored oldest first, so the expected order C, B, A cannot come from simply copying the list.
    t.session->data = TrainingData{{storedExample("A", "Erster Satz.", 1), storedExample("B", "Zweiter Satz.", 2),
                                    storedExample("C", "Dritter Satz.", 3)},
                                   {"name:emmaus", "begriff:worship"}};
    // send() and not ok(), because the header is needed as well.
    const auto reply = t.send("GET", "/api/training");
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    const JSON answer = JSON::parse(reply.body);
    ASSERT_EQ(answer["examples"].size(), 3u);
    EXPECT_EQ(answer["examples"][0]["id"], "C");
    EXPECT_EQ(answer["examples"][2]["id"], "A");
    // The overview gives the number of ignored keys, not the keys.
    EXPECT_EQ(answer["ignored"], 2);
    EXPECT_EQ(answer["limits"], JSON::parse(R"({"maxExamples":500,"perSentence":3})"));
}

TEST(TrainingRoutes, ThreeServicesShowGraceAsInconsistentAndOneRenderingIsPicked)
{
    TrainingServer t;
    // Without recordings and without a service: nothing to mine.
    const JSON empty = t.ok("GET", "/api/training/suggestions");
    // Nothing to mine is a normal answer with empty lists, not an error.
    EXPECT_EQ(empty["sessions"], JSON::array());
    EXPECT_EQ(empty["recordings"], false);
    EXPECT_TRUE(empty["inconsistent"].empty());

    t.recordServices();
    // Asking for 0 services still mines one, the newest.
    const JSON answer = t.ok("GET", "/api/training/suggestions?sessions=0&min=1");
    EXPECT_EQ(answer["sessions"], JSON::parse(R"(["2026-12-20_1000"])"));
    const JSON all = t.ok("GET", "/api/training/suggestions");
    EXPECT_EQ(all["sessions"], JSON::parse(R"(["2026-12-20_1000","2026-12-13_1000","2026-12-06_1000"])"));
    EXPECT_EQ(all["recordings"], true);
    // The thirty psalm sentences are translated alike and must not turn up as findings.
    ASSERT_EQ(all["inconsistent"].size(), 1u);
    const JSON& item = all["inconsistent"][0];
    EXPECT_EQ(item["kind"], "uneinheitlich");
    EXPECT_EQ(item["term"], "Gnade");
    // The key joins kind, language and a shortened lower-case form of the term; the ignore route
    // takes such keys.
    EXPECT_EQ(item["key"], "uneinheitlich:en:gnad");
    ASSERT_EQ(item["renderings"].size(), 2u);
    // The more frequent rendering comes first. Case must not matter: "Grace carries us" and "Mercy
    // is greater" open their sentences with a capital, and without them the counts would be 4 and
    // 3.
    EXPECT_EQ(item["renderings"][0]["text"], "grace");
    EXPECT_EQ(item["renderings"][0]["count"], 5);
    EXPECT_EQ(item["renderings"][1]["text"], "mercy");
    EXPECT_EQ(item["renderings"][1]["count"], 4);
    EXPECT_FALSE(item["renderings"][1]["example"].get<std::string>().empty());

    // The church picks "mercy": the glossary holds it, the finding is settled, and the history
    // can take it back.
    const JSON accepted = t.ok("POST", "/api/training/accept",
                               R"({"kind":"uneinheitlich","term":"Gnade","language":"en","translation":"mercy"})");
    EXPECT_EQ(accepted["created"], true);
    EXPECT_EQ(accepted["entry"]["translations"], JSON::parse(R"({"en":"mercy"})"));
    EXPECT_EQ(accepted["entry"]["core"], false);
    // The finding depends on the glossary: it is gone while the entry exists and returns once the
    // undo below has removed it.
    EXPECT_TRUE(t.ok("GET", "/api/training/suggestions")["inconsistent"].empty());
    const JSON entries = t.history()["eintraege"];
    // ASSERT guards the index below. The newest change comes first.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0]["bereich"], "glossar");
    t.ok("POST", "/api/v1/undo");
    EXPECT_TRUE(t.session->glossaryEntries().empty());
    EXPECT_EQ(t.ok("GET", "/api/training/suggestions")["inconsistent"].size(), 1u);
}

TEST(TrainingRoutes, AcceptingEachKind)
{
    TrainingServer t;
    // Group, core and note are all filled, so that accepting the name again would show if any of
    // them were overwritten.
    GlossaryEntry kept;
    kept.term = "Emmaus";
    kept.group = "Orte";
    kept.core = true;
    kept.note = "Dorf";
    GlossaryEntry zacharias;
    zacharias.term = "Zacharias";
    t.session->setGlossaryEntries({kept, zacharias});

    struct Case {
        std::string body;
        int status;
        std::string text;
    };
    // The kind is matched exactly, so "Name" is refused. Blanks count as missing. 121 and 81
    // letters are one more than 120 and 80. A misheard form needs an entry to hang on, hence 404
    // for a term the glossary lacks.
    const std::vector<Case> refusals{
        {"kein JSON", 400, "kind: uneinheitlich, name, begriff oder hoerfehler"},
        {R"({"kind":"Name","word":"Paulus"})", 400, "kind: uneinheitlich, name, begriff oder hoerfehler"},
        {R"({"kind":"name","term":"  "})", 400, "Begriff fehlt"},
        {R"({"kind":"uneinheitlich","term":"Gnade"})", 400, "Übersetzung fehlt"},
        {R"({"kind":"begriff","term":")" + std::string(121, 'a') + R"("})", 400, "term fehlt oder ist zu lang"},
        {R"({"kind":"hoerfehler","word":"Sacharja"})", 400, "Hörfehler oder Begriff fehlt"},
        {R"({"kind":"hoerfehler","word":")" + std::string(81, 'a') + R"(","term":"Zacharias"})", 400,
         "Hörfehler oder Begriff fehlt"},
        {R"({"kind":"hoerfehler","word":"Sacharja","term":"Zebaoth"})", 404, "„Zebaoth“ steht nicht im Glossar"}};
    for (const auto& c : refusals) {
        const auto reply = t.send("POST", "/api/training/accept", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_NE(reply.body.find(c.text), std::string::npos) << c.body << " → " << reply.body;
    }
    // Still zero after setGlossaryEntries() above, so the fake's setter is not counted and any
    // write would come from a request.
    EXPECT_EQ(t.session->glossaryWrites(), 0);

    // A new name from its word goes to "Namen"; an existing one keeps group, core and note.
    const JSON paulus = t.ok("POST", "/api/training/accept", R"({"kind":"name","word":"Paulus","note":"Apostel"})");
    EXPECT_EQ(paulus["entry"]["group"], "Namen");
    EXPECT_EQ(paulus["entry"]["note"], "Apostel");
    // The request names no group or note, so what the reply shows comes from the stored entry.
    const JSON emmaus =
        t.ok("POST", "/api/training/accept", R"({"kind":"name","term":"Emmaus","translations":{"en":"Emmaus"}})");
    EXPECT_EQ(emmaus["created"], false);
    EXPECT_EQ(emmaus["entry"]["group"], "Orte");
    EXPECT_EQ(emmaus["entry"]["note"], "Dorf");
    EXPECT_EQ(emmaus["entry"]["core"], true);
    // Emmaus, Zacharias, Paulus and Worship make four; accepting Emmaus again added none.
    EXPECT_EQ(t.ok("POST", "/api/training/accept", R"({"kind":"begriff","word":"Worship"})")["count"], 4);

    // A misheard form lands once on the entry, found in any case.
    for (int i = 0; i < 2; ++i) {
        const JSON heard =
            t.ok("POST", "/api/training/accept", R"({"kind":"hoerfehler","word":"Sacharja","term":"zacharias"})");
        EXPECT_EQ(heard["created"], false);
        EXPECT_EQ(heard["entry"]["misheard"].size(), 1u);
        EXPECT_EQ(heard["entry"]["misheard"][0], "Sacharja");
    }
    int lines = 0;
    for (const auto& line : t.session->notedLines())
        if (line.message == "Training: Hörfehler ins Glossar übernommen") ++lines;
    // The line is logged in both rounds, although the second changed nothing.
    EXPECT_EQ(lines, 2);
    // One history entry per change that changed something; the misheard form is undone alone.
    const JSON before = t.history();
    // Paulus, Emmaus, Worship and the first Sacharja make four; the repeated Sacharja leaves no
    // entry.
    EXPECT_EQ(before["eintraege"].size(), 4u);
    t.ok("POST", "/api/v1/undo");
    // Index 1 is still Zacharias, as entries keep the order of the setup and new ones follow.
    EXPECT_TRUE(t.session->glossaryEntries()[1].misheard.empty());
}

TEST(TrainingRoutes, IgnoringAndClearingWithUndo)
{
    TrainingServer t;
    // An example is in place so that a change to the ignored keys which dropped it would be
    // noticed.
    t.session->data.examples = {storedExample("A", "Erster Satz.", 1)};
    EXPECT_EQ(t.send("POST", "/api/training/ignore", R"({"key":""})").status, 400);
    EXPECT_EQ(t.send("POST", "/api/training/ignore", R"({"key":")" + std::string(201, 'k') + R"("})").status, 400);
    // A key already ignored is accepted again but counted once, and it adds no history entry. That
    // is why three requests lead to two entries below.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(t.ok("POST", "/api/training/ignore", R"({"key":"uneinheitlich:en:gnad"})")["ignored"], 1);
    EXPECT_EQ(t.ok("POST", "/api/training/ignore", R"({"key":"name:emmaus"})")["ignored"], 2);
    EXPECT_EQ(t.session->data.examples.size(), 1u);
    const JSON entries = t.history()["eintraege"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["bereich"], "training");
    EXPECT_EQ(entries[0]["was"], "Training: ignorierte Vorschläge");
    t.ok("POST", "/api/v1/undo");
    // The undo takes back only the latest key and leaves the first.
    EXPECT_EQ(t.session->data.ignored, std::vector<std::string>{"uneinheitlich:en:gnad"});
    // Clearing needs no key: the empty one refused above is accepted here.
    EXPECT_EQ(t.ok("POST", "/api/training/ignore", R"({"clear":true,"key":""})")["ignored"], 0);
}

TEST(TrainingRoutes, ExamplesAreSavedMergedDeletedAndRestored)
{
    TrainingServer t;
    struct Case {
        std::string body, text;
    };
    // 401 letters are one more than the limit of 400. "en/x" is no language code and 3 is no text.
    // A translation into the source language itself does not count, so the last case is treated
    // like an empty list.
    const std::vector<Case> refusals{
        {R"({"translations":{"en":"x"}})", "Originalsatz fehlt"},
        {R"({"text":")" + std::string(401, 'a') + R"(","translations":{"en":"x"}})", "Satz zu lang (max. 400 Zeichen)"},
        {R"({"text":"Gnade sei mit euch.","translations":{"en/x":"Grace"}})", "Übersetzung für en/x ungültig"},
        {R"({"text":"Gnade sei mit euch.","translations":{"en":3}})", "Übersetzung für en ungültig"},
        {R"({"text":"Gnade sei mit euch.","translations":{}})", "Bessere Übersetzung fehlt"},
        {R"({"text":"Gnade sei mit euch.","source":"de","translations":{"de":"Gnade"}})", "Bessere Übersetzung fehlt"}};
    for (const auto& c : refusals) {
        const auto reply = t.send("POST", "/api/training/examples", c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_NE(reply.body.find(c.text), std::string::npos) << reply.body;
    }
    EXPECT_EQ(t.session->trainingWrites, 0);

    const JSON saved = t.ok("POST", "/api/training/examples",
                            R"({"text":"  Gnade sei mit euch.  ","translations":{"en":"Grace be with you."}})");
    // The text is stored trimmed, and a missing source becomes "de".
    EXPECT_EQ(saved["example"]["text"], "Gnade sei mit euch.");
    EXPECT_EQ(saved["example"]["source"], "de");
    EXPECT_EQ(saved["count"], 1);
    // The server makes up the id, so the test has to take it from the reply.
    const std::string id = saved["example"]["id"];
    // The same sentence with one more language: merged, the count stays.
    const JSON merged = t.ok("POST", "/api/training/examples",
                             R"({"text":"Gnade sei mit euch","source":"?!","translations":{"fr":"Grâce à vous."}})");
    // The sentence is found again although its full stop is missing and its source is unreadable.
    // The new language joins the old one instead of replacing it.
    EXPECT_EQ(merged["count"], 1);
    EXPECT_EQ(merged["example"]["translations"], JSON::parse(R"({"en":"Grace be with you.","fr":"Grâce à vous."})"));

    EXPECT_EQ(t.send("DELETE", "/api/training/examples/nix").status, 404);
    const JSON deleted = t.ok("DELETE", "/api/training/examples/" + id);
    EXPECT_EQ(deleted["deleted"], id);
    EXPECT_EQ(deleted["count"], 0);
    EXPECT_TRUE(t.session->data.examples.empty());
    const JSON entries = t.history()["eintraege"];
    // Saving, merging and deleting make three; the failed deletion left no entry.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["bereich"], "training");
    t.ok("POST", "/api/v1/undo");
    ASSERT_EQ(t.session->data.examples.size(), 1u);
    // The undo brings back the same id with both languages, not a new example.
    EXPECT_EQ(t.session->data.examples[0].id, id);
    EXPECT_EQ(t.session->data.examples[0].translations.size(), 2u);
}

TEST(TrainingRoutes, TheTestSentenceMapsTheSessionsRefusals)
{
    TrainingServer t;
    const JSON answer = t.ok("POST", "/api/training/translate", R"({"text":" Gnade sei mit euch. ","language":"en"})");
    // The lists of examples and glossary terms are empty because the fake fills neither.
    EXPECT_EQ(answer, JSON::parse(R"({"corrected":"Gnade sei mit euch.","examples":[],"glossary":[],"language":"en",
        "text":"Gnade sei mit euch.","translation":"[en] Gnade sei mit euch.","translator":"Attrappe"})"));
    // The blank text is refused by the check inside the session, and the route passes that on as
    // 400.
    const auto empty = t.send("POST", "/api/training/translate", R"({"text":"  ","language":"en"})");
    EXPECT_EQ(empty.status, 400);
    EXPECT_NE(empty.body.find("Testsatz fehlt"), std::string::npos);
    t.session->translateRefusal = ControllerError::unavailable("Kein Übersetzer verfügbar");
    const auto none = t.send("POST", "/api/training/translate", R"({"text":"Gnade","language":"en"})");
    EXPECT_EQ(none.status, 503);
    EXPECT_NE(none.body.find("Kein Übersetzer verfügbar"), std::string::npos);
}

TEST(TrainingRoutes, AnExportCarriedToAFreshSessionGivesTheSameGlossaryAndExamples)
{
    TrainingServer from;
    GlossaryEntry grace;
    grace.term = "Gnade";
    grace.translations["en"] = "grace";
    grace.core = false;
    GlossaryEntry zacharias;
    zacharias.term = "Zacharias";
    zacharias.misheard = {MisheardForm{"Sacharja", std::nullopt, {}}};
    from.session->setGlossaryEntries({grace, zacharias});
    // The ignored key is there to show that it does not travel with the file.
    from.session->data = TrainingData{{storedExample("A", "Gnade sei mit euch.", 1700000000)}, {"name:emmaus"}};
    const JSON file = from.ok("GET", "/api/training/export");
    EXPECT_EQ(file["format"], "kelvane-training");
    EXPECT_EQ(file["version"], 1);
    // Only the ending is checked, the Z that marks UTC in ISO 8601.
    EXPECT_TRUE(file["exported"].get<std::string>().ends_with("Z"));

    TrainingServer to;
    // A key of its own, which the import must neither drop nor replace.
    to.session->data.ignored = {"begriff:worship"};
    const JSON counts = to.ok("POST", "/api/training/import", file.dump());
    EXPECT_EQ(
        counts,
        JSON::parse(R"({"examples":1,"examplesTotal":1,"glossaryAdded":2,"glossaryTotal":2,"glossaryUpdated":0})"));
    // Whole entries are compared, so the misheard form and the core flag have to survive the file
    // as well.
    EXPECT_EQ(to.session->glossaryEntries(), from.session->glossaryEntries());
    EXPECT_EQ(to.session->data.examples, from.session->data.examples);
    EXPECT_EQ(to.session->data.ignored, std::vector<std::string>{"begriff:worship"});
    const JSON entries = to.history()["eintraege"];
    // One import leaves two entries. With the newest first, the glossary was changed before the
    // training data.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["bereich"], "training");
    EXPECT_EQ(entries[1]["bereich"], "glossar");

    // Into the same installation again: every entry updated, the examples merged with their twins.
    const JSON again = to.ok("POST", "/api/training/import", file.dump());
    // A term that is already there counts as updated even when its content is the same.
    EXPECT_EQ(again["glossaryUpdated"], 2);
    EXPECT_EQ(again["glossaryAdded"], 0);
    EXPECT_EQ(again["examplesTotal"], 1);
}

// What the export writes the import takes again, also a glossary of thousands of terms.
TEST(TrainingRoutes, AnExportOfALargeGlossaryImportsAgain)
{
    TrainingServer from;
    std::vector<GlossaryEntry> entries;
    // Every term is different, since equal terms would merge and the count would fall below 6000.
    for (int i = 0; i < 6000; ++i) {
        GlossaryEntry e;
        e.term = "Begriff " + std::to_string(i);
        e.translations["en"] = "term " + std::to_string(i);
        entries.push_back(std::move(e));
    }
    from.session->setGlossaryEntries(entries);
    // At some 50 bytes an entry the text passes 300,000 bytes, so the import has to take a body
    // far larger than other routes need.
    const JSON file = from.ok("GET", "/api/training/export");
    TrainingServer to;
    const JSON counts = to.ok("POST", "/api/training/import", file.dump());
    EXPECT_EQ(counts["glossaryAdded"], 6000);
    EXPECT_EQ(to.session->glossaryEntries().size(), 6000u);
}

TEST(TrainingRoutes, ImportRefusalsAndPlainGlossaryLists)
{
    TrainingServer t;
    struct Case {
        std::string body, text;
    };
    // "3" is valid JSON but neither a list nor an object, so it gets the same message as plain
    // text. "{}" has neither part. A glossary that is no list and an entry without a term share
    // one message.
    const std::vector<Case> refusals{{"Gnade", "Datei ist kein JSON"},
                                     {"3", "Datei ist kein JSON"},
                                     {"{}", "Weder Glossar noch Beispiele in der Datei"},
                                     {R"({"glossary":{"term":"x"}})", "Glossar in der Datei ungültig"},
                                     {R"([{"note":"ohne Begriff"}])", "Glossar in der Datei ungültig"},
                                     {R"({"examples":[{"id":"x"}]})", "Beispiele in der Datei ungültig"}};
    for (const auto& c : refusals) {
        const auto reply = t.send("POST", "/api/training/import", c.body);
        EXPECT_EQ(reply.status, 400) << c.body.substr(0, 40);
        EXPECT_NE(reply.body.find(c.text), std::string::npos) << reply.body;
    }
    EXPECT_EQ(t.session->glossaryWrites(), 0);
    EXPECT_EQ(t.session->trainingWrites, 0);

    // A bare list is read as a glossary. "Gnade" is added, the blank term is skipped, and "gnade"
    // matches the first in any case and sets its note: one added, one updated, one entry in the
    // end.
    const JSON list =
        t.ok("POST", "/api/training/import", R"([{"term":"Gnade"},{"term":"  "},{"term":"gnade","note":"2"}])");
    EXPECT_EQ(list["glossaryAdded"], 1);
    EXPECT_EQ(list["glossaryUpdated"], 1);
    EXPECT_EQ(list["examples"], 0);
    ASSERT_EQ(t.session->glossaryEntries().size(), 1u);
    EXPECT_EQ(t.session->glossaryEntries()[0].note, "2");
    // A glossary that fits with examples that do not: the file is refused whole.
    const auto half = t.send("POST", "/api/training/import", R"({"glossary":[{"term":"Zion"}],"examples":{}})");
    EXPECT_EQ(half.status, 400);
    // Zion was not added, so both parts are checked before the first write.
    EXPECT_EQ(t.session->glossaryEntries().size(), 1u);
    // An empty list is a valid glossary, unlike "{}" above, which names none.
    const JSON nothing = t.ok("POST", "/api/training/import", R"({"glossary":[]})");
    EXPECT_EQ(nothing["glossaryAdded"], 0);
    bool logged = false;
    // An import that changes nothing is logged too, with its three counts at zero.
    for (const auto& line : t.session->notedLines())
        logged |= line.message == "Training: Import (0 neu, 0 ersetzt, 0 Beispiele)";
    EXPECT_TRUE(logged);
    // An example without id gets one, an unknown source becomes "de".
    t.ok("POST", "/api/training/import",
         R"({"examples":[{"text":"Gnade sei mit euch.","source":"?!","translations":{"en":"Grace"}}]})");
    ASSERT_EQ(t.session->data.examples.size(), 1u);
    EXPECT_FALSE(t.session->data.examples[0].id.empty());
    EXPECT_EQ(t.session->data.examples[0].source, SourceLanguage::de());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
