// The read-only views of a playback state: a song by id, the setlist in force, the song order
// with the arrangement to play, the German prompt lines and the API's summary.
#include <cmath>
#include <cstdio>

#include "core/coupling/PlaybackStand.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

// Scans linearly and returns a pointer into `lieder`, so the result holds only until that vector
// changes. Null stands both for an absent id and for one that matches no song; callers test it
// before use.
const PlaybackStand::Lied* PlaybackStand::lied(const std::optional<std::string>& id) const
{
    if (!id) return nullptr;
    for (const auto& l : lieder)
        if (l.id == *id) return &l;
    return nullptr;
}

// The chosen id wins. If it is unset or matches nothing, a sole setlist stands in for it; with
// none or several there is no guess and the result is null.
const PlaybackStand::Setlist* PlaybackStand::aktiveSetlistObjekt() const
{
    if (aktiveSetlist)
        for (const auto& s : setlists)
            if (s.id == *aktiveSetlist) return &s;
    if (setlists.size() == 1) return &setlists.front();
    return nullptr;
}

// The steps borrow pointers to songs, arrangements and entries of this object, so they must not
// outlive it or a change to its lists.
std::vector<PlaybackStand::AblaufSchritt> PlaybackStand::ablauf() const
{
    std::vector<AblaufSchritt> out;
    auto erstes = [](const Lied& l) -> const Arrangement* {
        return l.arrangements.empty() ? nullptr : &l.arrangements.front();
    };
    if (const auto* setlist = aktiveSetlistObjekt()) {
        for (const auto& e : setlist->eintraege) {
            const Lied* l = lied(e.lied);
            // An entry whose song is unknown drops out, so later positions move up: entries A, X,
            // B with X unknown give steps A and B.
            if (!l) continue;
            // The song's first arrangement is the default and stays in force when the entry names
            // an unknown one. It is null for a song without arrangements.
            const Arrangement* arr = erstes(*l);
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
    for (const auto& l : lieder) out.push_back({&l, erstes(l), nullptr});
    return out;
}

// Whole values print without a decimal, others with one: 120.0 gives "120", 92.46 gives "92.5".
// The 9e18 bound keeps the cast within the range of long long.
std::string PlaybackStand::zahlText(double value)
{
    if (std::trunc(value) == value && std::fabs(value) < 9e18) return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::vector<std::string> PlaybackStand::kontextZeilen(std::size_t maxLieder, bool mitAktuell) const
{
    std::vector<std::string> out;
    if (const auto* setlist = aktiveSetlistObjekt()) {
        std::string line = "Setlist: " + setlist->name;
        if (setlist->datum) line += " (" + *setlist->datum + ")";
        out.push_back(std::move(line));
    }
    const auto schritte = ablauf();
    for (std::size_t i = 0; i < schritte.size() && i < maxLieder; ++i) {
        const auto& [l, arr, eintrag] = schritte[i];
        std::string line = std::to_string(i + 1) + ". " + l->titel;
        if (l->kuenstler) line += " – " + *l->kuenstler;
        std::vector<std::string> attribute;
        // A key or tempo set on the setlist entry overrides the song's own, each independently of
        // the other.
        const auto tonart = eintrag && eintrag->tonart ? eintrag->tonart : l->tonart;
        if (tonart) attribute.push_back(*tonart);
        const auto bpm = eintrag && eintrag->bpm ? eintrag->bpm : l->bpm;
        if (bpm) attribute.push_back(zahlText(*bpm) + " bpm");
        if (l->taktart) attribute.push_back(*l->taktart);
        if (!attribute.empty()) {
            line += " [";
            for (std::size_t a = 0; a < attribute.size(); ++a) line += (a ? ", " : "") + attribute[a];
            line += "]";
        }
        if (arr && !arr->teile.empty()) {
            line += ": ";
            // At most 24 parts are written, which bounds the line length; the rest is left out
            // without a mark.
            for (std::size_t t = 0; t < arr->teile.size() && t < 24; ++t) {
                const auto& teil = arr->teile[t];
                if (t) line += " · ";
                line += teil.kurz ? *teil.kurz : teil.name;
                if (teil.laengeTakte) line += " " + zahlText(*teil.laengeTakte) + "T";
            }
        }
        out.push_back(std::move(line));
    }
    // The current song is looked up among all songs, so this line appears even when `maxLieder`
    // cut that song from the list above.
    if (mitAktuell && aktuell) {
        if (const Lied* l = lied(aktuell->lied)) {
            std::string line = "Jetzt: " + l->titel;
            if (aktuell->teil) line += ", " + *aktuell->teil;
            if (aktuell->takt) line += ", Takt " + zahlText(*aktuell->takt);
            if (aktuell->laeuft == false) line += " (angehalten)";
            out.push_back(std::move(line));
        }
    }
    return out;
}

JSON PlaybackStand::zusammenfassung() const
{
    std::int64_t cueCount = 0;
    for (const auto& l : lieder) cueCount += static_cast<std::int64_t>(l.cues.size());
    JSON out{{"quelle", quelle},
             {"empfangen", empfangen},
             {"setlists", static_cast<std::int64_t>(setlists.size())},
             {"lieder", static_cast<std::int64_t>(lieder.size())},
             {"cues", cueCount}};
    // Optional values get a key only when set, so a reader of the summary must expect these keys
    // to be absent.
    if (revision) out["revision"] = *revision;
    if (stand) out["stand"] = *stand;
    if (geraet) out["geraet"] = *geraet;
    if (const auto* s = aktiveSetlistObjekt())
        out["aktiveSetlist"] =
            JSON{{"id", s->id}, {"name", s->name}, {"lieder", static_cast<std::int64_t>(s->eintraege.size())}};
    return out;
}

} // namespace kelvane
