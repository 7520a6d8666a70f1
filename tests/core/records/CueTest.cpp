/*
 * Checks cues and their candidates: how a confidence is normalised, which JSON a cue becomes, how
 * strictly it is decoded and when two candidates mean the same item. A sample cue without director
 * timing is the common base; each test takes a fresh copy and changes it.
 */
#include "core/records/Cue.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using K = Cue::Candidate;

// The constructor leaves wasRead, when, inS, hide and hideIn unset, so this cue encodes to just
// its eight required keys.
Cue sample()
{
    return Cue(3, Cue::Kind::verse, Cue::Level::sure, {K("L1", "a", "Joh 3,16", std::nullopt, 0.8)}, "Stelle genannt",
               12, Cue::Source::passage, 1700000000.5);
}

TEST(CueTest, CandidateRoundsAndClamps)
{
    // The constructor rounds to two decimals and limits the result to 0 through 1: 0.456 becomes
    // 0.46, 0.005 goes up to 0.01 and 0.004 down to 0. NaN counts as 0 and infinity as 1, so a
    // computed confidence cannot carry either into a cue.
    for (auto [input, stored] : std::vector<std::pair<double, double>>{{0.456, 0.46},
                                                                       {1.234, 1},
                                                                       {-0.2, 0},
                                                                       {0.005, 0.01},
                                                                       {0.004, 0},
                                                                       {7, 1},
                                                                       {std::nan(""), 0},
                                                                       {std::numeric_limits<double>::infinity(), 1}})
        EXPECT_DOUBLE_EQ(K(std::nullopt, std::nullopt, std::nullopt, std::nullopt, input).confidence, stored) << input;

    K read = json::decode<K>(JSON::parse(R"({"sicherheit":1.5})"));
    // Decoding does not apply that limit: a stored 1.5 is read as 1.5, so code that reads cues
    // cannot count on the range. The confidence is also the only member a candidate needs.
    EXPECT_EQ(read.confidence, 1.5);
}

TEST(CueTest, JSONWithoutDirectorTiming)
{
    Cue cue = sample();
    JSON j = json::encode(cue);
    EXPECT_EQ(json::dump(j), R"({"art":"vers","grund":"Stelle genannt","id":3,)"
                             R"("kandidaten":[{"id":"L1","sicherheit":0.8,"stelle":"Joh 3,16","teil":"a"}],)"
                             R"("quelle":"stelle","seq":12,"stufe":"sicher","t":1700000000.5})");
    EXPECT_EQ(json::decode<Cue>(j), cue);

    cue.wasRead = 0.4;
    cue.when = "in_s";
    cue.inS = 3;
    cue.hide = "nach_lesen";
    cue.hideIn = 2;
    EXPECT_EQ(json::decode<Cue>(json::encode(cue)), cue);
    // Eight required keys plus the five just set.
    EXPECT_EQ(json::encode(cue).size(), 13u);
}

TEST(CueTest, StrictDecoding)
{
    const JSON good = json::encode(sample());
    for (const char* key : {"id", "art", "stufe", "kandidaten", "grund", "seq", "quelle", "t"}) {
        JSON missing = good;
        missing.erase(key);
        EXPECT_THROW(json::decode<Cue>(missing), DecodeError) << key;
    }
    // Raw values are case-sensitive, so "Vers" fails where "vers" is valid, and an id is not
    // rounded from 1.5. An optional key such as "gelesen" may be absent, but a wrong type in it is
    // still an error.
    for (auto [key, value] : std::vector<std::pair<std::string, JSON>>{
             {"stufe", "bald"}, {"art", "Vers"}, {"quelle", "regisseur"}, {"id", 1.5}, {"gelesen", "viel"}}) {
        JSON bad = good;
        bad[key] = value;
        EXPECT_THROW(json::decode<Cue>(bad), DecodeError) << key;
    }
    JSON noConfidence = good;
    noConfidence["kandidaten"][0].erase("sicherheit");
    EXPECT_THROW(json::decode<Cue>(noConfidence), DecodeError);

    // Unknown keys are ignored, and null in an optional member reads as unset, so the result
    // equals the plain sample.
    JSON extra = good;
    extra["neu"] = true;
    extra["wann"] = nullptr;
    EXPECT_EQ(json::decode<Cue>(extra), sample());
}

TEST(CueTest, EqualityAndTop)
{
    Cue read = sample();
    read.wasRead = 0.4;
    EXPECT_NE(read, sample());
    EXPECT_EQ(sample().top(), sample().candidates.front());
    Cue empty = sample();
    empty.candidates.clear();
    EXPECT_EQ(empty.top(), std::nullopt);
}

TEST(CueTest, SameItem)
{
    const std::nullopt_t none = std::nullopt;
    struct Case {
        K a;
        K b;
        bool same;
    };
    // Ids decide first: if just one side has an id, the two differ even with equal passages. A
    // part matters only when both sides name one, so "a" matches a missing part but not "b".
    // Without ids the third argument is compared, and the fourth stands in only where the third is
    // unset; that is why "Joh 3,16" with "x" does not match a lone "x". Confidence is ignored, and
    // two candidates without any of these match.
    for (const Case& c : std::vector<Case>{
             {K("L1", "a", none, none, 1), K("L1", none, none, none, 1), true},
             {K("L1", "a", none, none, 1), K("L1", "b", none, none, 1), false},
             {K("L1", none, none, none, 1), K("L2", none, none, none, 1), false},
             {K(none, none, "Joh 3,16", none, 1), K(none, none, none, "Joh 3,16", 1), true},
             {K(none, none, "Joh 3,16", "x", 1), K(none, none, none, "x", 1), false},
             {K("L1", none, "Joh 3,16", none, 1), K(none, none, "Joh 3,16", none, 1), false},
             {K(none, none, none, none, 1), K(none, none, none, none, 0), true},
             {K(none, none, "Ps 23", none, 1), K(none, none, none, none, 1), false},
         }) {
        EXPECT_EQ(c.a.sameItem(c.b), c.same);
        // The comparison must give the same answer in both directions.
        EXPECT_EQ(c.b.sameItem(c.a), c.same);
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
