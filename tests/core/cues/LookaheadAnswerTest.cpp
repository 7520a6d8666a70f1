/*
 * Checks how a lookahead answer is read into up to three proposals: verse, speaker and
 * announcement. The parser takes the object between the outer braces and cleans ids, texts and
 * confidences. Candidates without an id are filled from the proposal's own fields. An object that
 * cannot be parsed gives no answer at all, which differs from a valid one that proposes nothing.
 */
#include "core/cues/LookaheadAnswer.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using K = Cue::Candidate;

// Wraps one verse proposal in a full answer. Should it not parse, the EXPECT reports it and the
// empty proposal makes the caller's checks fail.
LookaheadAnswer::Proposal verse(const std::string& json)
{
    auto answer = LookaheadAnswer::parse(R"({"vers_kommt":)" + json + "}");
    EXPECT_TRUE(answer);
    if (!answer || !answer->verse) return {};
    return *answer->verse;
}

TEST(LookaheadAnswer, ReadsTheObjectBetweenTheOuterBraces)
{
    auto all = LookaheadAnswer::parse(
        "Hier die Antwort:\n```json\n{\"vers_kommt\":null,\"sprecher_kommt\":null,\"ansage_kommt\":null}\n```");
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, LookaheadAnswer::none);
    EXPECT_FALSE(LookaheadAnswer::parse("kein Objekt"));
    // Both braces are there, but the last closing one stands before the first opening one, so they
    // enclose nothing.
    EXPECT_FALSE(LookaheadAnswer::parse("} dann {"));
    EXPECT_FALSE(LookaheadAnswer::parse("{kaputt}"));
    EXPECT_FALSE(LookaheadAnswer::parse("[1, 2]"));
    // The text between the braces is all that counts, so the brackets around the object are
    // ignored; "[1, 2]" has no braces and fails.
    EXPECT_EQ(LookaheadAnswer::parse("[{}]"), LookaheadAnswer::none);
    EXPECT_EQ(LookaheadAnswer::parse("{}"), LookaheadAnswer::none);
}

TEST(LookaheadAnswer, ReadsThreeProposals)
{
    auto a = LookaheadAnswer::parse(R"({"vers_kommt":{"kandidaten":[{"id":"v3","teil":"v3b","sicherheit":0.7}],
        "stelle":null,"grund":" Vers angesagt "},"sprecher_kommt":{"kandidaten":[{"id":"n2","sicherheit":0.8}],
        "name":null,"grund":"Übergabe"},"ansage_kommt":"nein"})");
    // The text "nein" in place of an object means no announcement, without harming the other two
    // proposals.
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->verse);
    EXPECT_EQ(a->verse->candidates, (std::vector<K>{K("v3", "v3b", {}, {}, 0.7)}));
    EXPECT_EQ(a->verse->reason, "Vers angesagt");
    ASSERT_TRUE(a->speaker);
    EXPECT_EQ(a->speaker->candidates, (std::vector<K>{K("n2", {}, {}, {}, 0.8)}));
    EXPECT_FALSE(a->announcement);
    // These describe the call, not the text, so parsing leaves them empty.
    EXPECT_FALSE(a->usage || a->usd || a->latency || a->raw);
}

TEST(LookaheadAnswer, ConfidencesAreMended)
{
    struct Case {
        std::string candidate;
        double expected;
    };
    // Values are clamped to 0 to 1 and rounded to two places, so 0.125 becomes 0.13. The short key
    // "s" is read only if "sicherheit" is absent: "hoch" is unreadable and gives 0.5, not the 0.9
    // beside it. A number in text must start without a space.
    const std::vector<Case> cases{
        {R"({"id":"a","sicherheit":"0,85"})", 0.85},
        {R"({"id":"a","sicherheit":1.7})", 1.0},
        {R"({"id":"a","sicherheit":-0.2})", 0.0},
        {R"({"id":"a","sicherheit":0.666})", 0.67},
        {R"({"id":"a","s":0.4})", 0.4},
        {R"({"id":"a"})", 0.5},
        {R"({"id":"a","sicherheit":"hoch","s":0.9})", 0.5},
        {R"({"id":"a","sicherheit":" 0.3"})", 0.5},
        {R"({"id":"a","sicherheit":0.125})", 0.13},
    };
    for (const auto& c : cases) {
        auto p = verse(R"({"kandidaten":[)" + c.candidate + "]}");
        ASSERT_EQ(p.candidates.size(), 1u) << c.candidate;
        EXPECT_DOUBLE_EQ(p.candidates[0].confidence, c.expected) << c.candidate;
    }
}

TEST(LookaheadAnswer, IdsAndTextsAreCleaned)
{
    // An unusable id is emptied but the candidate stays in the list, since its passage or name may
    // still identify it. A plan step would be dropped.
    for (const char* id : {R"("null")", R"("NULL")", R"("   ")", "17", "null"})
        EXPECT_FALSE(verse(std::string(R"({"kandidaten":[{"id":)") + id + "}]}").candidates.at(0).id) << id;
    // The same limits as in the plan: 80 characters for ids, 160 for texts.
    auto p = verse(R"({"kandidaten":[{"id":")" + std::string(100, 'x') + R"("}]})");
    EXPECT_EQ(*p.candidates[0].id, std::string(80, 'x'));
    p = verse(R"({"kandidaten":[{"id":"v1","name":")" + std::string(200, 'n') + R"("}]})");
    EXPECT_EQ(*p.candidates[0].name, std::string(160, 'n'));
}

TEST(LookaheadAnswer, FallbackValues)
{
    // With no candidates, the proposal's own passage and confidence make up a single one.
    auto p = verse(R"({"kandidaten":[],"stelle":"Joh 3,16","sicherheit":0.4})");
    EXPECT_EQ(p.candidates, (std::vector<K>{K({}, {}, "Joh 3,16", {}, 0.4)}));
    // The passage goes to the candidate without an id only; v1 is already identified and keeps an
    // empty passage.
    p = verse(R"({"kandidaten":[{"id":"v1","sicherheit":0.9},{"sicherheit":0.6}],"stelle":"Joh 3,16"})");
    EXPECT_EQ(p.candidates, (std::vector<K>{K("v1", {}, {}, {}, 0.9), K({}, {}, "Joh 3,16", {}, 0.6)}));
    // A title is stored in the same field as a speaker's name, and the missing confidence becomes
    // 0.5.
    auto a = LookaheadAnswer::parse(R"({"ansage_kommt":{"titel":"Weihnachtsspecials"}})");
    ASSERT_TRUE(a && a->announcement);
    EXPECT_EQ(a->announcement->candidates, (std::vector<K>{K({}, {}, {}, "Weihnachtsspecials", 0.5)}));
    EXPECT_EQ(a->announcement->reason, "");
    a = LookaheadAnswer::parse(R"({"sprecher_kommt":{"kandidaten":[{"sicherheit":0.7}],"name":"Anna"}})");
    ASSERT_TRUE(a && a->speaker);
    EXPECT_EQ(a->speaker->candidates, (std::vector<K>{K({}, {}, {}, "Anna", 0.7)}));
}

TEST(LookaheadAnswer, AtMostFiveCandidatesAreLookedAt)
{
    auto p = verse(R"({"kandidaten":[{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"},{"id":"7"}]})");
    EXPECT_EQ(p.candidates.size(), 5u);
    // The limit counts entries looked at, not usable ones: the valid id is in sixth place and
    // never reached, so no verse is proposed.
    auto a = LookaheadAnswer::parse(R"({"vers_kommt":{"kandidaten":[1,"x",null,[],true,{"id":"6"}]}})");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->verse);
}

TEST(LookaheadAnswer, ACutOffAnswerIsNotRepaired)
{
    // Unlike a plan, a cut answer is given up even where its first candidate is complete. From the
    // first to the last brace one closing brace is still lacking, so the text does not parse.
    EXPECT_FALSE(LookaheadAnswer::parse(
        R"({"vers_kommt":{"kandidaten":[{"id":"v1","sicherheit":0.9}]},"sprecher_kommt":{"kan)"));
    EXPECT_FALSE(LookaheadAnswer::parse(R"({"vers_kommt":{"kandidaten":[{"id":"v1"}]},"spre)"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
