/*
 * Collects votes from picture verdicts and reports a change of speaker once enough of them agree.
 * feed() asks ballot() for the vote, keeps it in time order and counts inside a short window. It
 * does not update the two genders; the caller does that with newPerson(), and later ballots are
 * judged against them.
 */
#include "core/speakers/VideoVoteDecider.hpp"

#include <algorithm>

namespace kelvane {

std::optional<VideoVoteDecider::Ballot> VideoVoteDecider::ballot(const VideoVerdict& v) const
{
    if (v.confidence < minConfidence || !v.mikroAmMouth || (v.picture != "nah" && v.picture != "halbnah"))
        return std::nullopt;
    // No speaker is known yet, so a recognized gender counts as another person; the first speaker
    // is confirmed through the same count.
    if (!currentGender) {
        if (v.gender == "unklar") return std::nullopt;
        return Ballot::otherPerson(false, v.gender);
    }
    std::string p = v.person;
    if (p == "vorher") {
        // A gender that contradicts the previous speaker overrules "vorher".
        if (!beforeGender)
            p = "unklar";
        else if (*beforeGender != "unklar" && v.gender != "unklar" && v.gender != *beforeGender)
            p = "unklar";
    }
    if (p == "gleich") return Ballot::same();
    if (p == "vorher") return Ballot::otherPerson(true, v.gender);
    if (p == "neu") return Ballot::otherPerson(false, v.gender);
    // The person is unclear here, so the gender decides alone.
    if (v.gender == "unklar") return std::nullopt;
    if (v.gender == *currentGender) return Ballot::same();
    return Ballot::otherPerson(false, v.gender);
}

std::optional<VideoSwitch> VideoVoteDecider::feed(int picture, double time, const VideoVerdict& v)
{
    auto vote = ballot(v);
    if (!vote) return std::nullopt;
    votes.push_back(Vote{picture, time, *vote, v.confidence});
    // Verdicts may arrive out of order. The newest time among the votes, not the time of this
    // call, sets the window.
    std::stable_sort(votes.begin(), votes.end(), [](const Vote& a, const Vote& b) { return a.time < b.time; });
    const double t = votes.back().time;
    std::erase_if(votes, [t](const Vote& x) { return x.time < t - 10; });

    std::vector<const Vote*> window;
    // The 1e-9 keeps a vote exactly windowSeconds old from being lost to rounding.
    for (const auto& x : votes)
        if (x.time >= t - windowSeconds - 1e-9) window.push_back(&x);
    if (static_cast<int>(window.size()) > n) window.erase(window.begin(), window.end() - n);
    std::vector<const Vote*> other;
    for (const Vote* x : window)
        if (x->ballot.other) other.push_back(x);
    if (static_cast<int>(other.size()) < k) return std::nullopt;

    VideoSwitch w;
    w.handover = other.front()->time;
    for (const Vote* x : other) w.handover = std::min(w.handover, x->time);
    w.confirmed = time;
    const Vote* best = other.front();
    int m = 0, f = 0, back = 0;
    for (const Vote* x : other) {
        if (x->confidence > best->confidence) best = x;
        if (x->ballot.gender == "m") ++m;
        if (x->ballot.gender == "w") ++f;
        if (x->ballot.back) ++back;
    }
    w.referencePicture = best->picture;
    // A tie, including no known gender at all, gives "unklar".
    w.gender = m == f ? "unklar" : (m > f ? "m" : "w");
    // Strict majority: 2 of 3 is enough, 2 of 4 is not.
    w.back = 2 * back > static_cast<int>(other.size());
    // The same votes must not confirm a second change.
    votes.clear();
    return w;
}

void VideoVoteDecider::reset()
{
    votes.clear();
    currentGender.reset();
    beforeGender.reset();
}

void VideoVoteDecider::newPerson(std::string gender, std::optional<std::string> previous)
{
    currentGender = std::move(gender);
    beforeGender = std::move(previous);
    votes.clear();
}

} // namespace kelvane
