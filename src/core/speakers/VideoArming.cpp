#include "core/speakers/VideoArming.hpp"

#include <algorithm>

namespace kelvane {

namespace {

constexpr std::array<std::string_view, 9> videoArmingNames{"start", "text",    "cue",  "bauchbinde", "gesicht",
                                                           "gast",  "wechsel", "bild", "dauernd"};

} // namespace

double VideoArming::duration(Grund g)
{
    switch (g) {
    case Grund::start: return 20;
    case Grund::text: return 15;
    case Grund::cue: return 30;
    case Grund::bauchbinde: return 30;
    case Grund::face: return 8;
    case Grund::wechsel: return 20;
    case Grund::bild: return 6;
    case Grund::guest:
    case Grund::constant: break;
    }
    return 15;
}

std::string_view VideoArming::name(Grund g) { return videoArmingNames[static_cast<std::size_t>(g)]; }

std::optional<VideoArming::Grund> VideoArming::grund(std::string_view text)
{
    for (std::size_t i = 0; i < videoArmingNames.size(); ++i)
        if (videoArmingNames[i] == text) return alle[i];
    return std::nullopt;
}

void VideoArming::arm(Grund g, double now, std::optional<double> seconds)
{
    const double end = now + seconds.value_or(duration(g));
    auto [it, inserted] = bis.try_emplace(g, end);
    if (!inserted && it->second < end) it->second = end;
}

void VideoArming::disarm(Grund g) { bis.erase(g); }

void VideoArming::reset() { bis.clear(); }

std::vector<VideoArming::Grund> VideoArming::aktiv(double now) const
{
    std::vector<std::pair<double, Grund>> armed;
    for (const auto& [g, end] : bis)
        if (end > now) armed.emplace_back(end, g);
    std::stable_sort(armed.begin(), armed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Grund> out;
    for (const auto& entry : armed) out.push_back(entry.second);
    return out;
}

bool VideoArming::sharp(double now) const { return !aktiv(now).empty(); }

} // namespace kelvane
