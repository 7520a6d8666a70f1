/*
 * Builds cue states and their candidates, tells whether two candidates mean the same item, and
 * maps both types to JSON through field tables. The constructor leaves timing and fade-out empty;
 * they are set afterwards or read from JSON.
 */
#include "core/records/Cue.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

Cue::Candidate::Candidate(std::optional<std::string> id_, std::optional<std::string> part_,
                          std::optional<std::string> place_, std::optional<std::string> name_, double confidence_)
    : id(std::move(id_)), partID(std::move(part_)), passage(std::move(place_)), name(std::move(name_))
{
    // NaN compares false with both bounds, so the clamp below would let it through.
    if (std::isnan(confidence_)) {
        confidence = 0;
        return;
    }
    confidence = std::clamp(std::round(confidence_ * 100) / 100, 0.0, 1.0);
}

bool Cue::Candidate::sameItem(const Candidate& other) const
{
    // A missing part matches any part, so the relation is not transitive: parts `a` and `b` both
    // match an entry without a part, but not each other.
    if (id && other.id) return *id == *other.id && (!partID || !other.partID || *partID == *other.partID);
    // An id on one side only rules out a match, even when passage or name agree.
    if (id || other.id) return false;
    // A passage hides the name on its own side, so one side's passage may be compared with the
    // other's name. Two candidates without any key count as equal, as two empty optionals do.
    const auto& mine = passage ? passage : name;
    const auto& theirs = other.passage ? other.passage : other.name;
    return mine == theirs;
}

Cue::Cue(std::int64_t id_, Kind art_, Level stage_, std::vector<Candidate> candidates_, std::string reason_,
         std::int64_t seq_, Source source_, double t_, std::optional<double> read_)
    : id(id_), art(art_), level(stage_), candidates(std::move(candidates_)), reason(std::move(reason_)), seq(seq_),
      source(source_), t(t_), wasRead(read_)
{
}

std::optional<Cue::Candidate> Cue::top() const
{
    // Relies on the best-first order of the list; nothing is sorted here.
    if (candidates.empty()) return std::nullopt;
    return candidates.front();
}

namespace {

constexpr auto cueCandidateFields =
    std::make_tuple(json::field("id", &Cue::Candidate::id), json::field("teil", &Cue::Candidate::partID),
                    json::field("stelle", &Cue::Candidate::passage), json::field("name", &Cue::Candidate::name),
                    json::field("sicherheit", &Cue::Candidate::confidence));

constexpr auto cueFields = std::tuple{
    json::field("id", &Cue::id),
    json::field("art", &Cue::art),
    json::field("stufe", &Cue::level),
    json::field("kandidaten", &Cue::candidates),
    json::field("grund", &Cue::reason),
    json::field("seq", &Cue::seq),
    json::field("quelle", &Cue::source),
    json::field("t", &Cue::t),
    json::field("gelesen", &Cue::wasRead),
    json::field("wann", &Cue::when),
    json::field("inS", &Cue::inS),
    json::field("ausblenden", &Cue::hide),
    json::field("ausblendenIn", &Cue::hideIn),
};

} // namespace

void to_json(JSON& j, const Cue::Candidate& v) { json::putFields(j, v, cueCandidateFields); }
void from_json(const JSON& j, Cue::Candidate& v) { v = json::readFields(j, cueCandidateFields); }

void to_json(JSON& j, const Cue& v) { json::putFields(j, v, cueFields); }
void from_json(const JSON& j, Cue& v) { v = json::readFields(j, cueFields); }

} // namespace kelvane
