#include <gtest/gtest.h>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/cues/planner/PlannerFixture.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::candidate;
using test::summary;
using Strings = std::vector<std::string>;

// The read-along vocabulary starts over past its limit; the texts' word ids must start over
// with it, or the spoken words stop meeting the texts they were read from.
TEST(CuePlannerFaults, ReadingAlongSurvivesTheVocabularyStartingOver)
{
    auto p = test::allowedPlanner();
    while (p.vocab.words.size() <= ReadAlong::maxVocabWords) p.vocab.words.push_back("füllwort");
    const auto cues = p.sentence(1, "Freunde, wir wissen aber dass denen die Gott lieben alle Dinge zum Besten dienen",
                                 {}, std::nullopt, 1000)
                          .cues;
    EXPECT_EQ(summary(cues), Strings{"vers sicher E4 Folientext wird gelesen"});
    EXPECT_LT(p.vocab.words.size(), 1000u);
    for (std::size_t t = 0; t < p.read.size(); ++t)
        for (std::size_t w = 0; w < p.read[t].words.size(); ++w)
            EXPECT_EQ(p.vocab.words.at(static_cast<std::size_t>(p.readIDs[t][w])), p.read[t].words[w]);
}

// The timer's expiries are found from the newest cue back and come out oldest first; a
// director step that replaces a sure cue keeps its own order, the replaced cue first.
TEST(CuePlannerFaults, TheTimerKeepsADirectorReplacementInOrder)
{
    auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
    p.raiseSure(Cue::Kind::verse, candidate("E3", 1), Cue::Source::passage, "Stelle genannt", 1000);
    p.propose(Cue::Kind::speaker, {candidate("E1", 0.7)}, "x", Cue::Source::introduction, 1060);
    p.propose(Cue::Kind::announcement, {candidate("N1", 0.7)}, "x", Cue::Source::outline, 1061);
    CueDirectorPlan plan;
    plan.next.push_back(CueDirectorStep("E4", std::nullopt, CueDirectorStep::When::inS, 20.0, 0.95, "gleich"));
    p.lastPlan = CuePlanner::LastPlan{1070, plan};
    p.scheduled.push_back(
        {1085, {CuePlanner::Planned::Was::show, Cue::Kind::verse, candidate("E4", 0.95), "gleich", 0, 0}});
    EXPECT_EQ(summary(p.tick(1085)),
              (Strings{"vers vorbei E3 abgelöst", "vers sicher E4 geplant: gleich",
                       "sprecher vorbei E1 nicht bestätigt", "ansage vorbei N1 nicht bestätigt"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
