#include "fakes/FakeLookahead.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "core/cues/CueDirectorPrompt.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "fakes/FakeCueDirector.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using K = Cue::Candidate;

// Sets just what all kinds share; the caller fills in the passage, name or title that the kind
// needs.
RunningOrder::Entry entry(std::string id, RunningOrderKind art)
{
    RunningOrder::Entry e;
    e.id = std::move(id);
    e.art = art;
    return e;
}

// Two entries of each kind, so that a test can mark the first as shown and see whether the rules
// move on to the second.
RunningOrder sampleRunningOrder()
{
    RunningOrder a;
    auto v1 = entry("v1", RunningOrderKind::verse);
    v1.passage = "Matthäus 13,1-9";
    v1.parts = std::vector<RunningOrder::Part>{{"v1b", "Matthäus 13,5-6", std::nullopt}};
    auto v2 = entry("v2", RunningOrderKind::verse);
    v2.passage = "Johannes 3,16";
    auto n1 = entry("n1", RunningOrderKind::name);
    n1.name = "Matthias Berger";
    auto n2 = entry("n2", RunningOrderKind::name);
    n2.name = "Anna Keller";
    auto a1 = entry("a1", RunningOrderKind::announcement);
    a1.title = "Weihnachtsspecials";
    auto a2 = entry("a2", RunningOrderKind::announcement);
    a2.title = "Kindersegnung";
    a.entries = {v1, v2, n1, n2, a1, a2};
    return a;
}

// Knows a text for the part v1b, which starts at verse 5, and for chapter 3, which covers v2.
// Verse 1 of Matthäus 13 has none, so words can match v1 through its part only.
std::optional<std::string> sampleVerse(const BibleReference& r)
{
    if (r.book.find("Mat") != std::string::npos && r.verseStart == 5)
        return "Einiges fiel auf felsigen Boden, wo es nicht viel Erde hatte, und ging bald auf";
    if (r.chapter == 3) return "Also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab";
    return std::nullopt;
}

// Builds a request the way speech arrives: earlier sentences first, the last one at the end of the
// context, and the unfinished one apart in partial.
LookaheadRequest said(std::string last, std::string partial = "", std::vector<std::string> shown = {},
                      std::vector<std::string> earlier = {})
{
    LookaheadRequest r;
    r.context = std::move(earlier);
    r.context.push_back(std::move(last));
    r.partial = std::move(partial);
    r.shown = std::move(shown);
    return r;
}

class FakeLookaheadTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the log starts empty and a count of 1 means
    // this test's request.
    FakeLookahead fake{sampleRunningOrder(), sampleVerse, std::make_shared<LookaheadRequestLog>()};
};

TEST_F(FakeLookaheadTest, AReferenceSaid)
{
    auto a = fake.rules(said("Wir schlagen Johannes 3,16 auf."));
    ASSERT_TRUE(a.verse);
    // A reference found in the running order is proposed by its id. One that is not there, like
    // the Römer verse below, comes as a passage without an id and with slightly less confidence.
    EXPECT_EQ(a.verse->candidates, (std::vector<K>{K("v2", {}, {}, {}, 0.85)}));
    EXPECT_EQ(a.verse->reason, "Stelle angesagt");
    a = fake.rules(said("Wir lesen Römer 8,28."));
    ASSERT_TRUE(a.verse);
    ASSERT_EQ(a.verse->candidates.size(), 1u);
    EXPECT_FALSE(a.verse->candidates[0].id);
    EXPECT_TRUE(a.verse->candidates[0].passage);
    EXPECT_DOUBLE_EQ(a.verse->candidates[0].confidence, 0.8);
}

TEST_F(FakeLookaheadTest, AReadingSignalWithTheVersesWords)
{
    // The signal "da steht" is in the last sentence, while words of the verse stand in the partial
    // text and in the sentence before. The rule must look beyond the last sentence to find the
    // part.
    auto a = fake.rules(
        said("Da steht es ganz deutlich.", "felsigen Boden und wenig Erde", {}, {"Manches fiel auf felsigen Boden."}));
    ASSERT_TRUE(a.verse);
    EXPECT_EQ(a.verse->candidates, (std::vector<K>{K("v1", "v1b", {}, {}, 0.65)}));
    EXPECT_EQ(a.verse->reason, "„da steht“, Wörter passen");
    // The signal alone, with no matching words, points to the next verse not yet shown. With v1
    // shown that is v2, at a lower confidence of 0.5; once both are shown there is nothing left to
    // propose.
    a = fake.rules(said("Und dann Vers 3.", "", {"v1"}));
    ASSERT_TRUE(a.verse);
    EXPECT_EQ(a.verse->candidates, (std::vector<K>{K("v2", {}, {}, {}, 0.5)}));
    EXPECT_EQ(a.verse->reason, "„vers“, nächster Vers");
    EXPECT_FALSE(fake.rules(said("Und dann Vers 3.", "", {"v1", "v2"})).verse);
    // No signal and no reference, so no guess at the next verse either.
    EXPECT_FALSE(fake.rules(said("Heute ist ein schöner Tag.")).verse);
}

TEST_F(FakeLookaheadTest, Speakers)
{
    // Speech recognition spells names its own way: "Mathias" must still find Matthias.
    auto a = fake.rules(said("Mein Name ist Mathias."));
    ASSERT_TRUE(a.speaker);
    EXPECT_EQ(a.speaker->candidates, (std::vector<K>{K("n1", {}, {}, {}, 0.9)}));
    EXPECT_EQ(a.speaker->reason, "Übergabe mit Namen");
    // The same name without a hand-over phrase is just talk about someone and must not bring up a
    // name.
    EXPECT_FALSE(fake.rules(said("Mathias hat gestern gekocht.")).speaker);
    // A hand-over without a name falls back on the next speaker not yet shown, here n2, with 0.5
    // instead of 0.9.
    a = fake.rules(said("Ich gebe ab an unseren Gast.", "", {"n1"}));
    ASSERT_TRUE(a.speaker);
    EXPECT_EQ(a.speaker->candidates, (std::vector<K>{K("n2", {}, {}, {}, 0.5)}));
    EXPECT_EQ(a.speaker->reason, "„gebe ab“");
    // First and last name run together as one word must match too.
    a = fake.rules(said("Begrüßt mit mir die liebe Annakeller"));
    ASSERT_TRUE(a.speaker);
    EXPECT_EQ(a.speaker->candidates.at(0).id, "n2");
}

TEST_F(FakeLookaheadTest, Announcements)
{
    // "Weihnachten" and "Weihnachtsspecials" differ at the end but share a long beginning, which
    // is enough. "Kinder" shares too little with "Kindersegnung", while "Kindersegnungsfeier"
    // contains the whole title.
    auto a = fake.rules(said("Bald ist Weihnachten, Leute."));
    ASSERT_TRUE(a.announcement);
    EXPECT_EQ(a.announcement->candidates, (std::vector<K>{K("a1", {}, {}, {}, 0.6)}));
    EXPECT_EQ(a.announcement->reason, "Titelwort genannt");
    EXPECT_FALSE(fake.rules(said("Bald ist Weihnachten.", "", {"a1"})).announcement);
    EXPECT_FALSE(fake.rules(said("Die Kinder kommen nach vorne.")).announcement);
    EXPECT_TRUE(fake.rules(said("Jetzt kommt die Kindersegnungsfeier.")).announcement);
}

TEST_F(FakeLookaheadTest, AskLogsFirstAndCountsLikeASmallModel)
{
    asio::io_context ctx;
    LookaheadRequest r = said("Hallo.");
    // Tokens are estimated at about 3.3 characters each: 33 characters of volatile text give 10
    // input tokens, 330 of stable text give 100 read from the cache. The 30 output tokens do not
    // depend on the text.
    r.volatileText = std::string(33, 'v');
    r.stable = std::string(330, 's');
    std::optional<LookaheadAnswer> answer;
    asio::co_spawn(ctx, [&]() -> asio::awaitable<void> { answer = co_await fake.ask(r); }, asio::detached);
    // Runs until the coroutine has ended. The lambda holds references to locals, so this must
    // happen before the results are read and before the test returns.
    ctx.run();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->usage, (TokenUsage{10, 30, 100, 0}));
    EXPECT_DOUBLE_EQ(*answer->usd, ClaudePrices::cost("claude-haiku-5-5", TokenUsage{10, 30, 100, 0}));
    EXPECT_FALSE(answer->latency || answer->raw);
    EXPECT_EQ(fake.log->count(), 1u);
    EXPECT_TRUE(fake.isAvailable());
    EXPECT_EQ(fake.name(), "Attrappe");
}

TEST_F(FakeLookaheadTest, CancellingTheWaitEndsTheCallWithTheRequestLogged)
{
    asio::io_context ctx;
    // Far longer than the timer below. If cancelling had no effect, run would last the full ten
    // seconds and error would stay empty.
    fake.delay = 10s;
    fake.responder = [](const LookaheadRequest&) { return LookaheadAnswer::none; };
    std::exception_ptr error;
    asio::cancellation_signal cancel;
    const LookaheadRequest r = said("x");
    // The slot is bound to the completion handler, which is where co_spawn takes its cancellation
    // from; the handler then receives the exception that ended the wait.
    asio::co_spawn(ctx, fake.ask(r),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e, auto) { error = e; }));
    asio::steady_timer soon(ctx, 20ms);
    soon.async_wait([&](auto) { cancel.emit(asio::cancellation_type::terminal); });
    ctx.run();
    EXPECT_TRUE(error);
    // The request is logged before the wait, so a cancelled call leaves its trace as well.
    EXPECT_EQ(fake.log->count(), 1u);
}

TEST(FakeCueDirector, StepsFromTheLookaheadRules)
{
    FakeLookahead lookahead(sampleRunningOrder(), sampleVerse, std::make_shared<LookaheadRequestLog>());
    FakeCueDirector cueDirector(sampleRunningOrder(), std::make_shared<CueDirectorRequestLog>(), lookahead);
    CueDirectorPrompt::Snapshot z;
    z.recentSentences = {
        {30, "Lange her."}, {12, "Manches fiel auf felsigen Boden."}, {2, "Da steht es ganz deutlich."}};
    z.partial = "Mein Name ist Mathias";
    CueDirectorRequest request;
    request.volatileText = CueDirectorPrompt::volatileText(z);
    request.stable = std::string(33, 's');
    const CueDirectorPlan plan = cueDirector.plan(request);
    ASSERT_EQ(plan.next.size(), 2u);
    // A verse found by its words waits for the reading to begin, while the speaker who has just
    // given his name is shown at once. The verse step comes first.
    EXPECT_EQ(
        plan.next[0],
        (CueDirectorStep{"v1", "v1b", CueDirectorStep::When::atStartRead, {}, 0.65, "„da steht“, Wörter passen"}));
    EXPECT_EQ(plan.next[1].id, "n1");
    EXPECT_EQ(plan.next[1].when, CueDirectorStep::When::immediately);
    EXPECT_FALSE(plan.hide);
    // The plan always counts 400 output tokens here, against 30 for a lookahead answer; the 33
    // stable characters are again 10 tokens.
    EXPECT_EQ(plan.usage->output, 400);
    EXPECT_EQ(plan.usage->cacheRead, 10);
    EXPECT_EQ(cueDirector.log->count(), 1u);
}

TEST(FakeCueDirector, WithoutRulesAnEmptyPlanWithCosts)
{
    // With neither rules nor a responder the plan is empty but still costs something, so cost
    // accounting can be tried without any cues.
    FakeCueDirector cueDirector(RunningOrder{}, std::make_shared<CueDirectorRequestLog>());
    CueDirectorRequest request;
    request.volatileText = std::string(330, 'v');
    const CueDirectorPlan plan = cueDirector.plan(request);
    EXPECT_TRUE(plan.next.empty());
    EXPECT_EQ(plan.usage, (TokenUsage{100, 400, 0, 0}));
    EXPECT_DOUBLE_EQ(*plan.usd, ClaudePrices::cost("claude-haiku-5-5", TokenUsage{100, 400, 0, 0}));
    // A responder decides the plan itself; the empty third argument means that no lookahead rules
    // are given.
    FakeCueDirector fixed(RunningOrder{}, std::make_shared<CueDirectorRequestLog>(), std::nullopt,
                          [](const CueDirectorRequest&) {
                              CueDirectorPlan p;
                              p.next.push_back({"a1", {}, CueDirectorStep::When::immediately, {}, 1, "fest"});
                              return p;
                          });
    EXPECT_EQ(fixed.plan(request).next.size(), 1u);
    EXPECT_EQ(fixed.name(), "Attrappe (Regie)");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
