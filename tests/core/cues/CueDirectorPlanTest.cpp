/*
 * Feeds model answers, whole, sloppy or cut off, to the cue director's plan parser and to the JSON
 * repair it falls back on. The parser finds the object amid prose, mends times, confidences and
 * texts, and skips steps it cannot use. An answer that does not parse is closed at its last
 * complete element and marked as truncated. Two helpers wrap a single step or fade-out in a plan
 * so that the tables can list just the part that varies.
 */
#include "core/cues/CueDirectorPlan.hpp"

#include <gtest/gtest.h>

#include "core/cues/JSONRepair.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using W = CueDirectorStep::When;
using A = CueDirectorHide::When;

// Returns an empty step when parsing fails, so the caller's comparison fails with a message
// instead of reading past an empty list. EXPECT is used because gtest's ASSERT macros cannot
// return from a function with a result.
CueDirectorStep step(const std::string& json)
{
    auto plan = CueDirectorPlan::parse(R"({"naechste":[)" + json + "]}");
    EXPECT_TRUE(plan);
    EXPECT_EQ(plan ? plan->next.size() : 0u, 1u) << json;
    if (!plan || plan->next.empty()) return {};
    return plan->next[0];
}

// Nothing comes back both for a plan without a fade-out and for one that does not parse; the
// EXPECT inside tells the two apart.
std::optional<CueDirectorHide> fadeOut(const std::string& json)
{
    auto plan = CueDirectorPlan::parse(R"({"naechste":[],"ausblenden":)" + json + "}");
    EXPECT_TRUE(plan);
    return plan ? plan->hide : std::nullopt;
}

TEST(CueDirectorPlan, ReadsTheObjectAmidProse)
{
    auto plan = CueDirectorPlan::parse(R"(Ich denke: {"naechste":[{"id":"v2","teil":"v2b","wann":"jetzt","in_s":null,
        "sicherheit":0.9,"grund":"Er liest"}],"ausblenden":{"id":"n1","wann":"in_s","in_s":4,"grund":"fertig"}} Ende.)");
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->truncated);
    EXPECT_EQ(plan->next, (std::vector<CueDirectorStep>{{"v2", "v2b", W::immediately, std::nullopt, 0.9, "Er liest"}}));
    EXPECT_EQ(plan->hide, (CueDirectorHide{"n1", A::inS, 4.0, "fertig"}));
    EXPECT_FALSE(CueDirectorPlan::parse("kein Plan"));
    // The list was opened but holds no finished element, so there is nothing to close at and no
    // plan.
    EXPECT_FALSE(CueDirectorPlan::parse("{\"naechste\":["));
}

TEST(CueDirectorPlan, StepsAreAListOfAtMostFive)
{
    // A lone object in place of the list counts as a list of one.
    auto one = CueDirectorPlan::parse(R"({"naechste":{"id":"a1","wann":"jetzt"}})");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->next.size(), 1u);
    auto seven =
        CueDirectorPlan::parse(R"({"naechste":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},
        {"id":"7"}]})");
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->next.size(), 5u);
    // A step needs an id that is text, not blank and not the word "null". The four unusable
    // entries are skipped without losing the valid one after them.
    auto broken = CueDirectorPlan::parse(R"({"naechste":[1,{"id":"null"},{"id":"  "},{"id":7},{"id":"ok"}]})");
    ASSERT_TRUE(broken);
    ASSERT_EQ(broken->next.size(), 1u);
    EXPECT_EQ(broken->next[0].id, "ok");
    // A "naechste" of the wrong type gives an empty plan, not a failed parse.
    EXPECT_EQ(CueDirectorPlan::parse(R"({"naechste":"x"})")->next.size(), 0u);
}

TEST(CueDirectorPlan, WhenReadings)
{
    struct Case {
        std::string json;
        W when;
        std::optional<double> inS;
    };
    // Seconds come from in_s first, then from a number in "wann", else 5, and are held within 0 to
    // 120: "in 3" with in_s 9 gives 9, and 500 gives 120. They are kept for inS only, so "jetzt"
    // with in_s 10 has none. Words that are not understood mean wait, the choice that shows
    // nothing yet.
    const std::vector<Case> cases{
        {R"({"id":"a","wann":"in 12 s","in_s":null})", W::inS, 12.0},
        {R"({"id":"a","wann":"in ein paar Sekunden"})", W::inS, 5.0},
        {R"({"id":"a","wann":"8,5"})", W::inS, 8.5},
        {R"({"id":"a","wann":12})", W::inS, 12.0},
        {R"({"id":"a","wann":"beim Lesen"})", W::atStartRead, std::nullopt},
        {R"({"id":"a","wann":"gleich"})", W::wait, std::nullopt},
        {R"({"id":"a","wann":"jetzt","in_s":10})", W::immediately, std::nullopt},
        {R"({"id":"a","wann":"in_s","in_s":500})", W::inS, 120.0},
        {R"({"id":"a","wann":"in_s"})", W::inS, 5.0},
        {R"({"id":"a","wann":"IN_S","in_s":" 7,5 "})", W::inS, 7.5},
        {R"({"id":"a","wann":"in 3","in_s":9})", W::inS, 9.0},
        {R"({"id":"a","wann":"-4"})", W::inS, 0.0},
        {R"({"id":"a","wann":null})", W::wait, std::nullopt},
        {R"({"id":"a","wann":"BEI_BEGINN_LESEN","in_s":3})", W::atStartRead, std::nullopt},
        {R"({"id":"a"})", W::wait, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = step(c.json);
        EXPECT_EQ(s.when, c.when) << c.json;
        EXPECT_EQ(s.inS, c.inS) << c.json;
    }
}

TEST(CueDirectorPlan, ConfidencePartAndReason)
{
    // A decimal comma is read like a point, a missing confidence becomes 0.5 and values outside 0
    // to 1 are clamped.
    EXPECT_DOUBLE_EQ(step(R"({"id":"a","sicherheit":"0,8"})").confidence, 0.8);
    EXPECT_DOUBLE_EQ(step(R"({"id":"a"})").confidence, 0.5);
    EXPECT_DOUBLE_EQ(step(R"({"id":"a","sicherheit":1.7})").confidence, 1.0);
    EXPECT_DOUBLE_EQ(step(R"({"id":"a","sicherheit":-1})").confidence, 0.0);
    auto s =
        step(R"({"id":")" + std::string(90, 'i') + R"(","teil":"null","grund":")" + std::string(200, 'g') + R"("})");
    // Ids are cut to 80 characters and reasons to 160; a part named "null" counts as no part.
    EXPECT_EQ(s.id, std::string(80, 'i'));
    EXPECT_FALSE(s.partID);
    EXPECT_EQ(s.reason, std::string(160, 'g'));
    // The constructor does the clamping too, so a step built without the parser cannot carry NaN
    // into comparisons.
    EXPECT_DOUBLE_EQ(CueDirectorStep("x", {}, W::immediately, {}, std::nan(""), "").confidence, 0.0);
}

TEST(CueDirectorPlan, FadeOutReadings)
{
    // The rules for seconds match those of the steps, but a missing "wann" means immediately here,
    // where a step would wait.
    EXPECT_EQ(fadeOut(R"({"id":"v1","wann":"nach dem Lesen"})"), (CueDirectorHide{"v1", A::afterRead, {}, ""}));
    EXPECT_EQ(fadeOut(R"({"id":"v1","wann":"sofort","in_s":3})"), (CueDirectorHide{"v1", A::immediately, {}, ""}));
    EXPECT_EQ(fadeOut(R"({"id":"v1","wann":"nach_lesen"})"), (CueDirectorHide{"v1", A::afterRead, {}, ""}));
    EXPECT_EQ(fadeOut(R"({"id":"v1","wann":"in_s"})"), (CueDirectorHide{"v1", A::inS, 5.0, ""}));
    EXPECT_EQ(fadeOut(R"({"id":"v1","wann":"200"})"), (CueDirectorHide{"v1", A::inS, 120.0, ""}));
    EXPECT_EQ(fadeOut(R"({"id":"v1","wann":15,"grund":"fertig"})"), (CueDirectorHide{"v1", A::inS, 15.0, "fertig"}));
    EXPECT_EQ(fadeOut(R"({"id":"v1"})"), (CueDirectorHide{"v1", A::immediately, {}, ""}));
    // Without an id there is nothing to hide, so the whole fade-out is dropped.
    EXPECT_FALSE(fadeOut(R"({"wann":"jetzt"})"));
    EXPECT_FALSE(fadeOut("null"));
    EXPECT_FALSE(fadeOut(R"("v1")"));
}

TEST(CueDirectorPlan, ACutOffAnswerIsRepaired)
{
    auto plan = CueDirectorPlan::parse(
        R"({"naechste":[{"id":"v1","teil":null,"wann":"jetzt","in_s":null,"sicherheit":0.9,"grund":"Er li)");
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->truncated);
    // The cut fell inside the reason. The last boundary is the comma after 0.9, so the step
    // survives with its confidence and an empty reason.
    EXPECT_EQ(plan->next, (std::vector<CueDirectorStep>{{"v1", {}, W::immediately, {}, 0.9, ""}}));
    // The second element lost its confidence: dropped, as it may have been cut.
    plan = CueDirectorPlan::parse(
        R"({"naechste":[{"id":"v1","wann":"jetzt","sicherheit":0.9},{"id":"v2","wann":"warten","sich)");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->next.size(), 1u);
    EXPECT_TRUE(plan->truncated);
    plan = CueDirectorPlan::parse(R"({"naechste":[{"id":"a"}]}{"naechste":[]})");
    ASSERT_TRUE(plan);
    // Two objects in a row do not parse as one, so the repair takes the first and the plan counts
    // as truncated. Its step has no confidence and is dropped as possibly cut, which leaves the
    // list empty.
    EXPECT_TRUE(plan->truncated);
    EXPECT_TRUE(plan->next.empty());
}

TEST(JSONRepair, ClosesAtTheLastBoundary)
{
    // The 3 could be the start of 30, so a value counts as complete only once a comma or bracket
    // follows it.
    EXPECT_EQ(JSONRepair::closeTruncated(R"({"a":[1,2,3)"), JSON::parse(R"({"a":[1,2]})"));
    // The comma after the escaped quote is inside a string and must not be taken for a boundary.
    EXPECT_EQ(JSONRepair::closeTruncated(R"({"a":"x\"y,z","b":"hal)"), JSON::parse(R"({"a":"x\"y,z"})"));
    // A key whose value never came is dropped along with its comma.
    EXPECT_EQ(JSONRepair::closeTruncated(R"({"a":{"b":1},"c":)"), JSON::parse(R"({"a":{"b":1}})"));
    EXPECT_EQ(JSONRepair::closeTruncated(R"({"a":{"b":1}} trailing {"c":2})"), JSON::parse(R"({"a":{"b":1}})"));
    EXPECT_FALSE(JSONRepair::closeTruncated(R"({"naechste":[)"));
    EXPECT_FALSE(JSONRepair::closeTruncated(""));
    // There is a comma to close at, but the outermost value must be an object.
    EXPECT_FALSE(JSONRepair::closeTruncated(R"([1,2)"));
    // The only comma is inside the unfinished string, so no boundary exists.
    EXPECT_FALSE(JSONRepair::closeTruncated(R"({"a":"b,c)"));
}

TEST(JSONRepair, EveryPrefixOfAnAnswerReadsOrGivesNothing)
{
    const std::string answer =
        R"({"naechste":[{"id":"v1","teil":"v1a","wann":"in_s","in_s":4,"sicherheit":0.8,)"
        R"("grund":"Er kündigt \"Vers 3\" an"},{"id":"n1","teil":null,"wann":"warten","in_s":null,)"
        R"("sicherheit":0.4,"grund":"später"}],"ausblenden":{"id":"a1","wann":"jetzt","in_s":null,)"
        R"("grund":"Thema vorbei"}})";
    std::size_t steps = 0;
    // Cuts the answer at each byte, also in the middle of an escape or an umlaut. A prefix may
    // give no plan, but one that does must be marked truncated unless it is the full text.
    for (std::size_t n = 0; n <= answer.size(); ++n) {
        auto plan = CueDirectorPlan::parse(answer.substr(0, n));
        if (!plan) continue;
        EXPECT_LE(plan->next.size(), 2u);
        steps = std::max(steps, plan->next.size());
        EXPECT_EQ(plan->truncated, n < answer.size()) << n;
    }
    // Without this the loop would also pass if no prefix ever gave a plan.
    EXPECT_EQ(steps, 2u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
