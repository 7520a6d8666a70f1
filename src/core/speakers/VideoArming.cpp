/*
 * Keeps an end time for each armed reason and answers which reasons still hold at a given moment.
 * arm extends an entry, disarm and reset remove entries, and active filters by time, with sharp
 * built on it. The caller passes in the time, so all calls must use the same clock in seconds.
 */
#include "core/speakers/VideoArming.hpp"

#include <algorithm>

namespace kelvane {

namespace {

// Same order as the enum and `all`: name() indexes by the enum value and reason() uses the index
// found here for `all`. "gesicht" at index 4 therefore stands for Reason::face.
constexpr std::array<std::string_view, 9> videoArmingNames{"start", "text",    "cue",  "bauchbinde", "gesicht",
                                                           "gast",  "wechsel", "bild", "dauernd"};

} // namespace

double VideoArming::duration(Reason g)
{
    switch (g) {
    case Reason::start: return 20;
    case Reason::text: return 15;
    case Reason::cue: return 30;
    case Reason::bauchbinde: return 30;
    case Reason::face: return 8;
    case Reason::switchover: return 20;
    case Reason::picture: return 6;
    case Reason::guest:
    case Reason::constant: break;
    }
    return 15;
}

std::string_view VideoArming::name(Reason g) { return videoArmingNames[static_cast<std::size_t>(g)]; }

std::optional<VideoArming::Reason> VideoArming::reason(std::string_view text)
{
    for (std::size_t i = 0; i < videoArmingNames.size(); ++i)
        if (videoArmingNames[i] == text) return all[i];
    return std::nullopt;
}

void VideoArming::arm(Reason g, double now, std::optional<double> seconds)
{
    const double end = now + seconds.value_or(duration(g));
    // Arming cue at 100 gives 130; arming it again at 110 for 5 s gives 115, and 130 stays.
    auto [it, inserted] = armedUntil.try_emplace(g, end);
    if (!inserted && it->second < end) it->second = end;
}

void VideoArming::disarm(Reason g) { armedUntil.erase(g); }

void VideoArming::reset() { armedUntil.clear(); }

std::vector<VideoArming::Reason> VideoArming::active(double now) const
{
    std::vector<std::pair<double, Reason>> armed;
    // A reason ends exactly at its end time. Expired entries stay in the map and still count in
    // operator==.
    for (const auto& [g, end] : armedUntil)
        if (end > now) armed.emplace_back(end, g);
    // Reasons with equal ends keep the enum order in which the map yields them.
    std::stable_sort(armed.begin(), armed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Reason> out;
    for (const auto& entry : armed) out.push_back(entry.second);
    return out;
}

bool VideoArming::sharp(double now) const { return !active(now).empty(); }

} // namespace kelvane
