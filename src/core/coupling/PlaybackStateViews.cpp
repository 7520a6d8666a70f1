// The read-only views of a playback state: a song by id, the setlist in force, the song order
// with the arrangement to play, the German prompt lines and the API's summary.
#include <cmath>
#include <cstdio>

#include "core/coupling/PlaybackState.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

const PlaybackStatus::Song* PlaybackStatus::song(const std::optional<std::string>& id) const
{
    if (!id) return nullptr;
    for (const auto& l : songs)
        if (l.id == *id) return &l;
    return nullptr;
}

const PlaybackStatus::Setlist* PlaybackStatus::activeSetlistObject() const
{
    if (activeSetlist)
        for (const auto& s : setlists)
            if (s.id == *activeSetlist) return &s;
    if (setlists.size() == 1) return &setlists.front();
    return nullptr;
}

std::vector<PlaybackStatus::RunningOrderStep> PlaybackStatus::runningOrder() const
{
    std::vector<RunningOrderStep> out;
    auto first = [](const Song& l) -> const Arrangement* {
        return l.arrangements.empty() ? nullptr : &l.arrangements.front();
    };
    if (const auto* setlist = activeSetlistObject()) {
        for (const auto& e : setlist->entries) {
            const Song* l = song(e.song);
            if (!l) continue;
            const Arrangement* arr = first(*l);
            if (e.arrangement)
                for (const auto& a : l->arrangements)
                    if (a.id == *e.arrangement) {
                        arr = &a;
                        break;
                    }
            out.push_back({l, arr, &e});
        }
        return out;
    }
    for (const auto& l : songs) out.push_back({&l, first(l), nullptr});
    return out;
}

std::string PlaybackStatus::numberText(double value)
{
    if (std::trunc(value) == value && std::fabs(value) < 9e18) return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::vector<std::string> PlaybackStatus::contextRows(std::size_t maxSongs, bool withCurrent) const
{
    std::vector<std::string> out;
    if (const auto* setlist = activeSetlistObject()) {
        std::string line = "Setlist: " + setlist->name;
        if (setlist->datum) line += " (" + *setlist->datum + ")";
        out.push_back(std::move(line));
    }
    const auto steps = runningOrder();
    for (std::size_t i = 0; i < steps.size() && i < maxSongs; ++i) {
        const auto& [l, arr, entry] = steps[i];
        std::string line = std::to_string(i + 1) + ". " + l->title;
        if (l->artist) line += " – " + *l->artist;
        std::vector<std::string> attribute;
        const auto musicalKey = entry && entry->musicalKey ? entry->musicalKey : l->musicalKey;
        if (musicalKey) attribute.push_back(*musicalKey);
        const auto bpm = entry && entry->bpm ? entry->bpm : l->bpm;
        if (bpm) attribute.push_back(numberText(*bpm) + " bpm");
        if (l->taktart) attribute.push_back(*l->taktart);
        if (!attribute.empty()) {
            line += " [";
            for (std::size_t a = 0; a < attribute.size(); ++a) line += (a ? ", " : "") + attribute[a];
            line += "]";
        }
        if (arr && !arr->parts.empty()) {
            line += ": ";
            for (std::size_t t = 0; t < arr->parts.size() && t < 24; ++t) {
                const auto& section = arr->parts[t];
                if (t) line += " · ";
                line += section.brief ? *section.brief : section.name;
                if (section.lengthBars) line += " " + numberText(*section.lengthBars) + "T";
            }
        }
        out.push_back(std::move(line));
    }
    if (withCurrent && current) {
        if (const Song* l = song(current->song)) {
            std::string line = "Jetzt: " + l->title;
            if (current->section) line += ", " + *current->section;
            if (current->pacer) line += ", Takt " + numberText(*current->pacer);
            if (current->running == false) line += " (angehalten)";
            out.push_back(std::move(line));
        }
    }
    return out;
}

JSON PlaybackStatus::summaryJSON() const
{
    std::int64_t cueCount = 0;
    for (const auto& l : songs) cueCount += static_cast<std::int64_t>(l.cues.size());
    JSON out{{"quelle", source},
             {"empfangen", received},
             {"setlists", static_cast<std::int64_t>(setlists.size())},
             {"lieder", static_cast<std::int64_t>(songs.size())},
             {"cues", cueCount}};
    if (revision) out["revision"] = *revision;
    if (asOf) out["stand"] = *asOf;
    if (device) out["geraet"] = *device;
    if (const auto* s = activeSetlistObject())
        out["aktiveSetlist"] =
            JSON{{"id", s->id}, {"name", s->name}, {"lieder", static_cast<std::int64_t>(s->entries.size())}};
    return out;
}

} // namespace kelvane
