#include "core/speakers/VideoVoteDecider.hpp"

#include <algorithm>

namespace kelvane {

std::optional<VideoVoteDecider::Stimme> VideoVoteDecider::stimme(const VideoVerdict& v) const
{
    if (v.sicherheit < minSicherheit || !v.mikroAmMund || (v.bild != "nah" && v.bild != "halbnah")) return std::nullopt;
    if (!aktuellesGeschlecht) {
        if (v.geschlecht == "unklar") return std::nullopt;
        return Stimme::anderePerson(false, v.geschlecht);
    }
    std::string p = v.person;
    if (p == "vorher") {
        // A gender that contradicts the previous speaker overrules "vorher".
        if (!vorherGeschlecht)
            p = "unklar";
        else if (*vorherGeschlecht != "unklar" && v.geschlecht != "unklar" && v.geschlecht != *vorherGeschlecht)
            p = "unklar";
    }
    if (p == "gleich") return Stimme::gleich();
    if (p == "vorher") return Stimme::anderePerson(true, v.geschlecht);
    if (p == "neu") return Stimme::anderePerson(false, v.geschlecht);
    if (v.geschlecht == "unklar") return std::nullopt;
    if (v.geschlecht == *aktuellesGeschlecht) return Stimme::gleich();
    return Stimme::anderePerson(false, v.geschlecht);
}

std::optional<VideoWechsel> VideoVoteDecider::feed(int bild, double zeit, const VideoVerdict& v)
{
    auto vote = stimme(v);
    if (!vote) return std::nullopt;
    votes.push_back(Vote{bild, zeit, *vote, v.sicherheit});
    std::stable_sort(votes.begin(), votes.end(), [](const Vote& a, const Vote& b) { return a.zeit < b.zeit; });
    const double t = votes.back().zeit;
    std::erase_if(votes, [t](const Vote& x) { return x.zeit < t - 10; });

    std::vector<const Vote*> window;
    for (const auto& x : votes)
        if (x.zeit >= t - fenster - 1e-9) window.push_back(&x);
    if (static_cast<int>(window.size()) > n) window.erase(window.begin(), window.end() - n);
    std::vector<const Vote*> andere;
    for (const Vote* x : window)
        if (x->stimme.andere) andere.push_back(x);
    if (static_cast<int>(andere.size()) < k) return std::nullopt;

    VideoWechsel w;
    w.uebergabe = andere.front()->zeit;
    for (const Vote* x : andere) w.uebergabe = std::min(w.uebergabe, x->zeit);
    w.bestaetigt = zeit;
    const Vote* best = andere.front();
    int m = 0, f = 0, back = 0;
    for (const Vote* x : andere) {
        if (x->sicherheit > best->sicherheit) best = x;
        if (x->stimme.geschlecht == "m") ++m;
        if (x->stimme.geschlecht == "w") ++f;
        if (x->stimme.zurueck) ++back;
    }
    w.referenzBild = best->bild;
    w.geschlecht = m == f ? "unklar" : (m > f ? "m" : "w");
    w.zurueck = 2 * back > static_cast<int>(andere.size());
    votes.clear();
    return w;
}

void VideoVoteDecider::reset()
{
    votes.clear();
    aktuellesGeschlecht.reset();
    vorherGeschlecht.reset();
}

void VideoVoteDecider::neuePerson(std::string geschlecht, std::optional<std::string> vorher)
{
    aktuellesGeschlecht = std::move(geschlecht);
    vorherGeschlecht = std::move(vorher);
    votes.clear();
}

} // namespace kelvane
