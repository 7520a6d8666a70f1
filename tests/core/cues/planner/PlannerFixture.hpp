#pragma once

// A running order of a German service and a planner over it, shared by the planner's tests.

#include <string>
#include <vector>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/running_order/RunningOrder.hpp"

namespace kelvane::test {

// E1 the host, E2 John 3,16-18 in two parts with wording, E3 John 3,1-21, E4 Romans 8,28 with
// wording, the announcement N1, P1 the preacher (the last name entry), then the sermon's
// headings H1 and H2.
inline const char* plannerOrderJSON()
{
    return R"([
        {"art":"name","id":"E1","name":"Anna Beispiel","rolle":"Moderation"},
        {"art":"vers","id":"E2","stelle":"Johannes 3,16-18","teile":[
            {"id":"A1","stelle":"Johannes 3,16","text":"Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab, damit alle, die an ihn glauben, nicht verloren werden"},
            {"id":"A2","stelle":"Johannes 3,17-18","text":"Denn Gott hat seinen Sohn nicht in die Welt gesandt, dass er die Welt richte, sondern dass die Welt durch ihn gerettet werde"}]},
        {"art":"vers","id":"E3","stelle":"Johannes 3,1-21"},
        {"art":"vers","id":"E4","stelle":"Römer 8,28","text":"Wir wissen aber, dass denen, die Gott lieben, alle Dinge zum Besten dienen, denen, die nach seinem Ratschluss berufen sind"},
        {"art":"ansage","id":"N1","titel":"Gemeindefreizeit im Sommer","text":"Anmeldung bis Ende Mai"},
        {"art":"name","id":"P1","name":"Matthias Müller","rolle":"Predigt"},
        {"art":"ansage","id":"H1","titel":"1. Gott liebt die Welt"},
        {"art":"ansage","id":"H2","titel":"2. Gott rettet durch Jesus"}
    ])";
}

inline RunningOrder plannerOrder(const std::string& json = plannerOrderJSON())
{
    return RunningOrder::parse(json, 1).runningOrder;
}

inline LookaheadSettings plannerSettings(bool cueDirector = false)
{
    LookaheadSettings s;
    s.enabled = true;
    s.cueDirectorThinker = cueDirector;
    return s;
}

// A planner that may produce cues, at time 1000.
inline CuePlanner allowedPlanner(const RunningOrder& runningOrder = plannerOrder(),
                                 const LookaheadSettings& s = plannerSettings())
{
    CuePlanner p(s, runningOrder, nullptr);
    p.setAllowed(true, 1000);
    return p;
}

inline Cue::Candidate candidate(const std::string& id, double confidence,
                                const std::optional<std::string>& partID = std::nullopt)
{
    return Cue::Candidate(id, partID, std::nullopt, std::nullopt, confidence);
}

// "art stufe id grund" of each cue, for compact expectations.
inline std::vector<std::string> summary(const std::vector<Cue>& cues)
{
    std::vector<std::string> out;
    for (const auto& c : cues) {
        std::string art = c.art == Cue::Kind::verse          ? "vers"
                          : c.art == Cue::Kind::speaker      ? "sprecher"
                          : c.art == Cue::Kind::announcement ? "ansage"
                                                             : "lied";
        std::string level = c.level == Cue::Level::hunch  ? "vorahnung"
                            : c.level == Cue::Level::sure ? "sicher"
                                                          : "vorbei";
        std::string who = "-";
        if (!c.candidates.empty()) {
            const auto& k = c.candidates.front();
            who = k.id ? *k.id + (k.partID ? "/" + *k.partID : "") : k.passage ? *k.passage : k.name.value_or("?");
        }
        out.push_back(art + " " + level + " " + who + " " + c.reason);
    }
    return out;
}

} // namespace kelvane::test
