#include "core/speakers/VideoVoteDecider.hpp"

#include <algorithm>

namespace kelvane {

std::optional<VideoVoteDecider::Stimme> VideoVoteDecider::stimme(const VideoVerdict& v) const
{
    if (v.confidence < minConfidence || !v.mikroAmMouth || (v.bild != "nah" && v.bild != "halbnah"))
        return std::nullopt;
    if (!currentGender) {
        if (v.geschlecht == "unklar") return std::nullopt;
        return Stimme::otherPerson(false, v.geschlecht);
    }
    std::string p = v.person;
    if (p == "vorher") {
        // A gender that contradicts the previous speaker overrules "vorher".
        if (!beforeGender)
            p = "unklar";
        else if (*beforeGender != "unklar" && v.geschlecht != "unklar" && v.geschlecht != *beforeGender)
            p = "unklar";
    }
    if (p == "gleich") return Stimme::same();
    if (p == "vorher") return Stimme::otherPerson(true, v.geschlecht);
    if (p == "neu") return Stimme::otherPerson(false, v.geschlecht);
    if (v.geschlecht == "unklar") return std::nullopt;
    if (v.geschlecht == *currentGender) return Stimme::same();
    return Stimme::otherPerson(false, v.geschlecht);
}

std::optional<VideoSwitch> VideoVoteDecider::feed(int bild, double zeit, const VideoVerdict& v)
{
    auto vote = stimme(v);
    if (!vote) return std::nullopt;
    votes.push_back(Vote{bild, zeit, *vote, v.confidence});
    std::stable_sort(votes.begin(), votes.end(), [](const Vote& a, const Vote& b) { return a.zeit < b.zeit; });
    const double t = votes.back().zeit;
    std::erase_if(votes, [t](const Vote& x) { return x.zeit < t - 10; });

    std::vector<const Vote*> window;
    for (const auto& x : votes)
        if (x.zeit >= t - windowSeconds - 1e-9) window.push_back(&x);
    if (static_cast<int>(window.size()) > n) window.erase(window.begin(), window.end() - n);
    std::vector<const Vote*> other;
    for (const Vote* x : window)
        if (x->stimme.other) other.push_back(x);
    if (static_cast<int>(other.size()) < k) return std::nullopt;

    VideoSwitch w;
    w.handover = other.front()->zeit;
    for (const Vote* x : other) w.handover = std::min(w.handover, x->zeit);
    w.confirmed = zeit;
    const Vote* best = other.front();
    int m = 0, f = 0, back = 0;
    for (const Vote* x : other) {
        if (x->confidence > best->confidence) best = x;
        if (x->stimme.geschlecht == "m") ++m;
        if (x->stimme.geschlecht == "w") ++f;
        if (x->stimme.back) ++back;
    }
    w.referencePicture = best->bild;
    w.geschlecht = m == f ? "unklar" : (m > f ? "m" : "w");
    w.back = 2 * back > static_cast<int>(other.size());
    votes.clear();
    return w;
}

void VideoVoteDecider::reset()
{
    votes.clear();
    currentGender.reset();
    beforeGender.reset();
}

void VideoVoteDecider::newPerson(std::string geschlecht, std::optional<std::string> vorher)
{
    currentGender = std::move(geschlecht);
    beforeGender = std::move(vorher);
    votes.clear();
}

} // namespace kelvane
