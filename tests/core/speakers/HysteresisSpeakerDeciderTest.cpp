/*
 * Drives two speaker deciders with hand-written similarity scores and checks after how many votes
 * the current speaker changes. In the hysteresis decider a feed takes scores, a time and the time
 * of the last pause; contrary votes collect in a run for one rival, and a recent pause lowers the
 * votes that run needs. The cases are fed in rising time order, since the age of a pause is
 * measured against the start of the run. The simpler decider has no times and counts confirmations
 * only. The JSON form of the switch rule is checked as well.
 */
#include "core/speakers/HysteresisSpeakerDecider.hpp"

#include <gtest/gtest.h>

#include "core/speakers/SpeakerDecider.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Scores = HysteresisSpeakerDecider::Scores;
using VoteKind = HysteresisSpeakerDecider::Vote::Kind;

// A decider whose current speaker is A (two votes after a pause).
HysteresisSpeakerDecider withA()
{
    // The first decision goes through the same feed: one vote leaves the speaker open, the second
    // settles it. The scores stand well clear of any limit, so later tests begin with A decided
    // and no run in progress.
    HysteresisSpeakerDecider d;
    d.feed({{"A", 0.9f}}, 0, 0.0);
    d.feed({{"A", 0.9f}}, 1, 0.0);
    EXPECT_EQ(d.current(), "A");
    return d;
}

TEST(HysteresisSpeakerDecider, Votes)
{
    const HysteresisSpeakerDecider d;
    struct Case {
        Scores scores;
        HysteresisSpeakerDecider::Vote vote;
    };
    // A card needs both a sufficient score and a lead over the runner-up: 0.55 against 0.50 is
    // unclear, 0.70 against 0.50 is not. With a single card there is no runner-up, so 0.45 is
    // enough, while 0.39 or no scores at all mean an unknown speaker.
    const std::vector<Case> cases{
        {{{"A", 0.45f}}, {VoteKind::card, "A"}},
        {{{"A", 0.55f}, {"B", 0.50f}}, {VoteKind::unclear, {}}},
        {{{"A", 0.39f}}, {VoteKind::unknown, {}}},
        {{}, {VoteKind::unknown, {}}},
        {{{"A", 0.70f}, {"B", 0.50f}}, {VoteKind::card, "A"}},
    };
    for (const auto& c : cases) EXPECT_EQ(d.vote(c.scores), c.vote);
}

TEST(HysteresisSpeakerDecider, ASwitchNeedsTwoVotesAfterAPauseAndThreeWithout)
{
    struct Case {
        std::optional<double> lastPause;
        int votesNeeded;
    };
    // The run starts at 10, so a pause at 4.0 lies just on the six-second limit and still counts,
    // while one at 2.0 is too old and costs a third vote, like no pause at all.
    for (const auto& c : std::vector<Case>{{5.0, 2}, {4.0, 2}, {2.0, 3}, {std::nullopt, 3}}) {
        auto d = withA();
        int votes = 0;
        bool switched = false;
        for (double t = 10; !switched && votes < 5; t += 1) {
            ++votes;
            switched = d.feed({{"A", 0.2f}, {"B", 0.7f}}, t, c.lastPause);
        }
        EXPECT_TRUE(switched);
        EXPECT_EQ(votes, c.votesNeeded) << c.lastPause.value_or(-1);
        EXPECT_EQ(d.current(), "B");
        EXPECT_EQ(d.evidence(), 0);
    }
}

TEST(HysteresisSpeakerDecider, AWeakVoteForAnotherCardChangesNothing)
{
    auto d = withA();
    d.feed({{"B", 0.7f}}, 10, std::nullopt);
    ASSERT_EQ(d.evidence(), 1);
    // Naming a card and arguing for a switch have different limits: 0.55 for B neither adds to the
    // evidence nor counts as an interruption.
    EXPECT_FALSE(d.feed({{"B", 0.55f}}, 11, std::nullopt));
    EXPECT_EQ(d.evidence(), 1) << "not even the run in progress";
    EXPECT_EQ(d.current(), "A");
}

TEST(HysteresisSpeakerDecider, OneInterruptionIsToleratedTwoDropTheRun)
{
    const Scores a{{"A", 0.9f}, {"B", 0.2f}};
    const Scores b{{"A", 0.2f}, {"B", 0.7f}};
    auto d = withA();
    // The vote for A at 11 is bridged, so the votes at 10 and 12 together make the two needed
    // after a pause.
    EXPECT_FALSE(d.feed(b, 10, 9.0));
    EXPECT_FALSE(d.feed(a, 11, 9.0));
    EXPECT_TRUE(d.feed(b, 12, 9.0));
    EXPECT_EQ(d.current(), "B");

    auto e = withA();
    e.feed(b, 10, 9.0);
    e.feed(a, 11, 9.0);
    EXPECT_FALSE(e.feed(a, 12, 9.0));
    EXPECT_EQ(e.rival().kind, HysteresisSpeakerDecider::Rival::Kind::none);
    EXPECT_EQ(e.evidence(), 0);
}

TEST(HysteresisSpeakerDecider, AnotherCandidateStartsItsOwnRun)
{
    auto d = withA();
    d.feed({{"B", 0.7f}}, 10, std::nullopt);
    // A low score for X is a vote for an unknown speaker, not for X. It replaces B as the rival at
    // once, and evidence restarts at 1 instead of adding up across rivals.
    d.feed({{"X", 0.1f}}, 11, std::nullopt);
    EXPECT_EQ(d.rival().kind, HysteresisSpeakerDecider::Rival::Kind::unknown);
    EXPECT_EQ(d.evidence(), 1);
    d.feed({{"C", 0.8f}}, 12, std::nullopt);
    EXPECT_EQ(d.rival(), (HysteresisSpeakerDecider::Rival{HysteresisSpeakerDecider::Rival::Kind::card, "C"}));
    EXPECT_EQ(d.evidence(), 1);
    // The new run counts its pause from its own start: 12 − 6 = 6.
    EXPECT_TRUE(d.feed({{"C", 0.8f}}, 13, 6.0));
    EXPECT_EQ(d.current(), "C");
}

TEST(HysteresisSpeakerDecider, NobodyKnownTakesSixVotesAfterAPauseAndTwelveWithout)
{
    for (const auto& [pause, needed] :
         std::vector<std::pair<std::optional<double>, int>>{{9.0, 6}, {std::nullopt, 12}}) {
        auto d = withA();
        int votes = 0;
        bool switched = false;
        // The upper bound of 20 ends the loop if no switch comes. Each round feeds an unclear vote
        // first, so twelve counted votes are spread over 24 feeds.
        for (double t = 10; !switched && votes < 20; t += 1) {
            // Unclear votes neither count nor interrupt.
            EXPECT_FALSE(d.feed({{"A", 0.55f}, {"B", 0.5f}}, t, pause));
            ++votes;
            switched = d.feed({{"A", 0.1f}}, t, pause);
        }
        EXPECT_EQ(votes, needed);
        EXPECT_FALSE(d.current());
    }
}

TEST(HysteresisSpeakerDecider, WithoutThePauseRuleTwoVotesAlwaysSuffice)
{
    SpeakerSwitchRule rule;
    rule.requirePause = false;
    HysteresisSpeakerDecider d(rule);
    EXPECT_FALSE(d.feed({{"B", 0.7f}}, 10, std::nullopt));
    EXPECT_TRUE(d.feed({{"B", 0.7f}}, 11, std::nullopt));
    EXPECT_EQ(d.current(), "B");
}

TEST(HysteresisSpeakerDecider, ResetAndForgettingACard)
{
    auto d = withA();
    d.feed({{"B", 0.7f}}, 10, std::nullopt);
    // Forgetting the rival drops its run but leaves the current speaker; forgetting the current
    // speaker leaves nobody decided.
    d.forget("B");
    EXPECT_EQ(d.evidence(), 0);
    EXPECT_EQ(d.current(), "A");
    d.forget("A");
    EXPECT_FALSE(d.current());
    d.rule.tolerance = 3;
    // A reset keeps the rule, so settings changed on a decider outlive it.
    d.reset();
    EXPECT_EQ(d.rule.tolerance, 3);
}

TEST(SpeakerSwitchRule, JSONHasEveryKeyAndNeedsEveryKey)
{
    const JSON j = SpeakerSwitchRule::standard;
    // A field added to the rule changes this count, and JSON stored without the new key will then
    // fail to load, as a missing key throws instead of taking a default.
    EXPECT_EQ(j.size(), 9u);
    EXPECT_EQ(j.get<SpeakerSwitchRule>(), SpeakerSwitchRule::standard);
    EXPECT_EQ(SpeakerSwitchRule{}, SpeakerSwitchRule::standard);
    JSON missing = j;
    missing.erase("tolerance");
    EXPECT_THROW((void)missing.get<SpeakerSwitchRule>(), std::exception);
    JSON mistyped = j;
    mistyped["requirePause"] = 1;
    EXPECT_THROW((void)mistyped.get<SpeakerSwitchRule>(), std::exception);
}

TEST(SpeakerDecider, ConfirmsACandidateBeforeItSwitches)
{
    // A lead of 0.08 is required, so 0.55 against 0.50 gives no candidate. A card is confirmed by
    // two votes, nobody by three.
    SpeakerDecider d(SpeakerDecider::defaultThreshold, 0.08f, 2, 3);
    EXPECT_EQ(d.candidate({{"A", 0.55f}, {"B", 0.5f}}), std::nullopt);
    EXPECT_FALSE(d.feed({{"A", 0.8f}}));
    EXPECT_TRUE(d.feed({{"A", 0.8f}}));
    EXPECT_EQ(d.current(), "A");
    EXPECT_FALSE(d.feed({{"A", 0.1f}}));
    EXPECT_FALSE(d.feed({{"A", 0.8f}})) << "an agreeing vote clears the pending one";
    EXPECT_FALSE(d.feed({{"A", 0.1f}}));
    EXPECT_FALSE(d.feed({{"A", 0.1f}}));
    EXPECT_TRUE(d.feed({{"A", 0.1f}}));
    EXPECT_FALSE(d.current());
    d.reset();
    EXPECT_FALSE(d.current());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
