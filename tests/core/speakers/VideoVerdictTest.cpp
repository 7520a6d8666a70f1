/*
 * Follows a picture verdict from the model's answer to a confirmed change of speaker, and tests
 * the parts around it. A verdict is parsed and its values checked, the decider turns it into a
 * ballot or drops it, and enough agreeing ballots in a short time give a switch with its times,
 * gender and reference picture. Arming windows, the expectation drawn from spoken text and the
 * JSON form of a person are tested on their own. The decider keeps votes and the current speaker
 * between calls, so the order of calls matters.
 */
#include "core/speakers/VideoVerdict.hpp"

#include <gtest/gtest.h>

#include "core/speakers/SpeakerTextExpectation.hpp"
#include "core/speakers/VideoArming.hpp"
#include "core/speakers/VideoPerson.hpp"
#include "core/speakers/VideoVoteDecider.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Builds a verdict that is able to vote unless a test says otherwise: close picture, microphone at
// the mouth, confidence 0.9. The person comes first here, while the constructor takes the picture
// first.
VideoVerdict verdict(std::string person, std::string gender, double confidence = 0.9, std::string picture = "nah",
                     bool mouth = true)
{
    return VideoVerdict(std::move(picture), mouth, std::move(person), std::move(gender), confidence);
}

TEST(VideoVerdict, ParsesTheObjectInsideProse)
{
    // The answer may wrap the object in prose and a code fence; the braces mark where it begins
    // and ends.
    auto v = VideoVerdict::parse("Here you are:\n```json\n{\"bild\":\"halbnah\",\"mikro_am_mund\":true,"
                                 "\"person\":\"neu\",\"geschlecht\":\"w\",\"sicherheit\":0.8}\n``` done");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, VideoVerdict("halbnah", true, "neu", "w", 0.8));
    // The stray brace in front is no end for the object, but the object itself lacks
    // "mikro_am_mund", so there is no verdict.
    EXPECT_FALSE(VideoVerdict::parse("} {\"bild\":\"nah\"}"));
    EXPECT_FALSE(VideoVerdict::parse("no braces"));
    // Both braces are there, but the closing one comes first, so they enclose nothing.
    EXPECT_FALSE(VideoVerdict::parse("} nothing {"));
    EXPECT_FALSE(VideoVerdict::parse(R"({"bild":"nah"})"));
    // Picture and microphone are required with the right type, a string and a boolean; a wrong
    // type is refused, not converted.
    EXPECT_FALSE(VideoVerdict::parse(R"({"bild":3,"mikro_am_mund":true})"));
    EXPECT_FALSE(VideoVerdict::parse(R"({"bild":"nah","mikro_am_mund":"ja"})"));
    EXPECT_FALSE(VideoVerdict::parse(R"({"bild":"nah", broken})"));
}

TEST(VideoVerdict, ReplacesValuesOutsideTheirLists)
{
    // The two required fields have the right types, so the verdict survives: unknown words become
    // "leer" or "unklar", and a missing confidence becomes 0, too low to vote.
    auto v = VideoVerdict::parse(R"({"bild":"portrait","mikro_am_mund":false,"person":"jemand","geschlecht":"x"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->picture, "leer");
    EXPECT_EQ(v->person, "unklar");
    EXPECT_EQ(v->gender, "unklar");
    EXPECT_EQ(v->confidence, 0.0);
    // Confidence is clamped to the range 0 to 1.
    EXPECT_EQ(VideoVerdict::parse(R"({"bild":"nah","mikro_am_mund":true,"sicherheit":1.7})")->confidence, 1.0);
    EXPECT_EQ(VideoVerdict::parse(R"({"bild":"nah","mikro_am_mund":true,"sicherheit":-0.2})")->confidence, 0.0);
    // A whole number is accepted too, since JSON writers may drop the ".0".
    EXPECT_EQ(VideoVerdict::parse(R"({"bild":"nah","mikro_am_mund":true,"sicherheit":1})")->confidence, 1.0);
}

TEST(VideoVoteDecider, WhichVerdictsVote)
{
    VideoVoteDecider d;
    // The confidence limit is inclusive: 0.5 votes, 0.49 doesn't.
    EXPECT_TRUE(d.ballot(verdict("neu", "w", 0.5, "halbnah")));
    EXPECT_FALSE(d.ballot(verdict("neu", "w", 0.49, "halbnah")));
    EXPECT_FALSE(d.ballot(verdict("neu", "w", 0.9, "totale")));
    EXPECT_FALSE(d.ballot(verdict("neu", "w", 0.9, "nah", false)));
    // No speaker yet: the gender decides, whatever "person" says.
    EXPECT_EQ(d.ballot(verdict("gleich", "w")), VideoVoteDecider::Ballot::otherPerson(false, "w"));
    // With no speaker to compare to and no gender there is nothing to vote on.
    EXPECT_FALSE(d.ballot(verdict("neu", "unklar")));

    // The current speaker is now "m", the one before "w"; the ballots below are judged against
    // this pair.
    d.newPerson("m", "w");
    // "vorher" with a gender against the previous speaker's counts as "unklar": same gender, same person.
    EXPECT_EQ(d.ballot(verdict("vorher", "m")), VideoVoteDecider::Ballot::same());
    EXPECT_EQ(d.ballot(verdict("vorher", "unklar")), VideoVoteDecider::Ballot::otherPerson(true, "unklar"));
    EXPECT_EQ(d.ballot(verdict("vorher", "w")), VideoVoteDecider::Ballot::otherPerson(true, "w"));
    EXPECT_EQ(d.ballot(verdict("gleich", "w")), VideoVoteDecider::Ballot::same());
    // "neu" is believed even when the gender matches the current speaker's.
    EXPECT_EQ(d.ballot(verdict("neu", "m")), VideoVoteDecider::Ballot::otherPerson(false, "m"));
    // Without a usable person the gender decides: "w" against the current "m" means someone else.
    EXPECT_EQ(d.ballot(verdict("unklar", "w")), VideoVoteDecider::Ballot::otherPerson(false, "w"));
    EXPECT_FALSE(d.ballot(verdict("unklar", "unklar")));
    d.newPerson("m", std::nullopt);
    // With no previous speaker known, "vorher" can't be a return; the differing gender still makes
    // it a vote for another person.
    EXPECT_EQ(d.ballot(verdict("vorher", "w")), VideoVoteDecider::Ballot::otherPerson(false, "w"));
}

TEST(VideoVoteDecider, ThreeOfTheLastFourWithinOneSecond)
{
    VideoVoteDecider d;
    d.newPerson("m", std::nullopt);
    EXPECT_FALSE(d.feed(1, 0.0, verdict("neu", "w")));
    EXPECT_FALSE(d.feed(2, 0.4, verdict("neu", "w")));
    auto w = d.feed(3, 0.9, verdict("neu", "w"));
    ASSERT_TRUE(w);
    // The handover is dated to the first agreeing vote, the confirmation to the last one.
    EXPECT_EQ(w->handover, 0.0);
    EXPECT_EQ(w->confirmed, 0.9);
    EXPECT_EQ(w->gender, "w");
    // The votes are used up by the switch. Otherwise the next verdict would confirm the same
    // change a second time.
    EXPECT_TRUE(d.votes.empty());
    EXPECT_FALSE(d.feed(4, 1.0, verdict("neu", "w")));

    VideoVoteDecider slow;
    slow.newPerson("m", std::nullopt);
    EXPECT_FALSE(slow.feed(1, 0.0, verdict("neu", "w")));
    EXPECT_FALSE(slow.feed(2, 0.6, verdict("neu", "w")));
    // Three votes agree, but they span 1.2 s, more than the one second allowed.
    EXPECT_FALSE(slow.feed(3, 1.2, verdict("neu", "w")));

    VideoVoteDecider mixed;
    mixed.newPerson("m", std::nullopt);
    mixed.feed(1, 0.0, verdict("neu", "w"));
    mixed.feed(2, 0.2, verdict("gleich", "m"));
    mixed.feed(3, 0.4, verdict("neu", "w"));
    // One vote for the same person in between does no harm: three of four still agree, from 0.0 to
    // 0.6 s.
    EXPECT_TRUE(mixed.feed(4, 0.6, verdict("neu", "w")));

    VideoVoteDecider diluted;
    diluted.newPerson("m", std::nullopt);
    diluted.feed(1, 0.0, verdict("neu", "w"));
    diluted.feed(2, 0.1, verdict("gleich", "m"));
    diluted.feed(3, 0.2, verdict("gleich", "m"));
    diluted.feed(4, 0.3, verdict("neu", "w"));
    // Three of all five votes are for another person, but the last four hold two of each, which is
    // not enough.
    EXPECT_FALSE(diluted.feed(5, 0.4, verdict("neu", "w")));
}

TEST(VideoVoteDecider, MajoritiesOfGenderAndReturn)
{
    // Feeds the verdicts 0.1 s apart, numbered from 1, and returns the result of the last one. The
    // callers dereference it directly, so each list must end in a switch.
    auto confirm = [](std::vector<VideoVerdict> verdicts) {
        VideoVoteDecider d;
        d.newPerson("m", "w");
        std::optional<VideoSwitch> w;
        int nr = 0;
        for (const auto& v : verdicts) {
            ++nr;
            w = d.feed(nr, nr * 0.1, v);
        }
        return w;
    };
    EXPECT_EQ(confirm({verdict("neu", "m"), verdict("neu", "m"), verdict("neu", "w")})->gender, "m");
    // One vote each for "m", "w" and "unklar" leaves no majority, so the gender stays open.
    EXPECT_EQ(confirm({verdict("neu", "m"), verdict("neu", "w"), verdict("vorher", "unklar")})->gender, "unklar");
    EXPECT_TRUE(confirm({verdict("vorher", "w"), verdict("vorher", "w"), verdict("neu", "w")})->back);
    EXPECT_FALSE(confirm({verdict("vorher", "w"), verdict("neu", "w"), verdict("neu", "w")})->back);
    VideoVoteDecider four;
    // Asking for four votes makes a tie possible: two for "vorher" against two for "neu" is no
    // majority, and the switch is no return.
    four.k = 4;
    four.newPerson("m", "w");
    four.feed(1, 0.1, verdict("vorher", "w"));
    four.feed(2, 0.2, verdict("vorher", "w"));
    four.feed(3, 0.3, verdict("neu", "w"));
    auto w = four.feed(4, 0.4, verdict("neu", "w"));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->back);
    // The most confident vote gives the reference picture; the earliest of equals wins.
    VideoVoteDecider d;
    d.newPerson("m", std::nullopt);
    d.feed(7, 0.1, verdict("neu", "w", 0.7));
    d.feed(8, 0.2, verdict("neu", "w", 0.9));
    EXPECT_EQ(d.feed(9, 0.3, verdict("neu", "w", 0.9))->referencePicture, 8);
}

TEST(VideoVoteDecider, OldVotesAreDroppedAndTimesSorted)
{
    VideoVoteDecider d;
    d.newPerson("m", std::nullopt);
    d.feed(1, 0.0, verdict("neu", "w"));
    d.feed(2, 20.0, verdict("gleich", "m"));
    // The vote from 0.0 is far too old at 20.0 and is gone.
    ASSERT_EQ(d.votes.size(), 1u);
    // This verdict arrives late: its time of 19.5 is before the stored 20.0, so it is sorted in
    // front of it.
    d.feed(3, 19.5, verdict("neu", "w"));
    EXPECT_EQ(d.votes.front().picture, 3);
    d.reset();
    EXPECT_TRUE(d.votes.empty());
    // A reset forgets the speaker as well as the votes, so the gender alone decides again.
    EXPECT_FALSE(d.currentGender);
}

TEST(VideoArming, NeverShortensAnEnd)
{
    using G = VideoArming::Reason;
    VideoArming a;
    a.arm(G::face, 100);
    // The default length depends on the reason: 8 s for a face, 6 s for a picture, 15 s for the
    // guest and constant reasons below.
    EXPECT_EQ(a.armedUntil.at(G::face), 108);
    a.arm(G::picture, 101);
    EXPECT_EQ(a.armedUntil.at(G::picture), 107);
    // Two seconds from 99 would end at 101; the later end of 108 stays.
    a.arm(G::face, 99, 2.0);
    EXPECT_EQ(a.armedUntil.at(G::face), 108);
    EXPECT_EQ(a.active(106), (std::vector<G>{G::face, G::picture}));
    EXPECT_EQ(a.active(107.5), (std::vector<G>{G::face}));
    // The end itself no longer belongs to the window.
    EXPECT_TRUE(a.active(108).empty());
    EXPECT_FALSE(a.sharp(108));
    a.arm(G::guest, 0);
    a.arm(G::constant, 0);
    EXPECT_EQ(a.armedUntil.at(G::guest), 15);
    EXPECT_EQ(a.armedUntil.at(G::constant), 15);
    a.disarm(G::guest);
    // Disarming removes the entry at once instead of waiting for its end.
    EXPECT_FALSE(a.armedUntil.contains(G::guest));
    a.reset();
    EXPECT_TRUE(a.armedUntil.empty());
    EXPECT_EQ(VideoArming::reason("bauchbinde"), G::bauchbinde);
    EXPECT_FALSE(VideoArming::reason("Bauchbinde"));
    // Name and reason must convert both ways for each listed reason; a new one with a missing or
    // double name fails here.
    for (auto g : VideoArming::all) EXPECT_EQ(VideoArming::reason(VideoArming::name(g)), g);
}

TEST(SpeakerTextExpectation, ParsesAndDefaults)
{
    auto e = SpeakerTextExpectation::parse(
        R"(Sure: {"erwartung":"bald","art":"person","wer":"Anna","geschlecht":"w","sicherheit":1.7})");
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, SpeakerTextExpectation::make("bald", "person", "Anna", "w", 1.7));
    // Unknown or missing details get defaults, here a confidence of 0.5, where a missing one in a
    // picture verdict gives 0.
    auto d = SpeakerTextExpectation::parse(R"({"erwartung":"jetzt","art":"tanz","geschlecht":"x"})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->art, "keine");
    EXPECT_EQ(d->gender, "unklar");
    EXPECT_EQ(d->confidence, 0.5);
    // The expectation itself has no default: an unknown or missing word rejects the whole answer.
    EXPECT_FALSE(SpeakerTextExpectation::parse(R"({"erwartung":"später"})"));
    EXPECT_FALSE(SpeakerTextExpectation::parse(R"({"art":"person"})"));
    const std::string hundred(100, 'a');
    // A long name is cut to 80 characters instead of being refused.
    EXPECT_EQ(SpeakerTextExpectation::parse(R"({"erwartung":"bald","wer":")" + hundred + "\"}")->who,
              std::string(80, 'a'));
    EXPECT_EQ(SpeakerTextExpectation::no().expectation, "keine");
}

TEST(SpeakerTextRules, FirstMatchingRuleWins)
{
    using SpeakerTextRules::expectation;
    // The sentence contains "jetzt" and still gives "bald": the phrase decides, not the single
    // word.
    EXPECT_EQ(expectation("Ich darf jetzt unseren Gast auf die Bühne bitten"), "bald");
    EXPECT_EQ(expectation("Wir schauen uns ein Video an"), "jetzt");
    EXPECT_EQ(expectation("Gib ihr mal das Mikro"), "bald");
    EXPECT_EQ(expectation("Amen."), "keine");
    EXPECT_EQ(expectation("Ich gebe ab, erzählst du uns davon?"), "bald");
    // Handing over alone is not enough; the sentence above also addresses the next speaker.
    EXPECT_EQ(expectation("Dann gebe ich ab"), "keine");
    EXPECT_EQ(expectation("KOMMT MAL NACH VORNE"), "bald");
    EXPECT_EQ(expectation("Stefan wird jetzt für uns beten"), "jetzt");
}

TEST(VideoPerson, CodingLeavesOutAnAbsentCard)
{
    VideoPerson p{2, "w", std::nullopt};
    // The absent card leaves its key out instead of writing null. The keys come in alphabetical
    // order, so the text can be compared exactly.
    EXPECT_EQ(json::dump(json::encode(p)), R"({"geschlecht":"w","nr":2})");
    p.card = "c1";
    EXPECT_EQ(json::decode<VideoPerson>(json::encode(p)), p);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
