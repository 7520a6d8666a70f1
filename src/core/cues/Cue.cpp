/*
 * Builds cues and their candidates, compares candidates and maps both to and from JSON. The
 * constructor of Kandidat normalises its confidence, while Cue keeps its candidates in the order
 * given, which top() relies on. Each to_json must use the same keys as its from_json.
 */
#include "core/cues/Cue.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

Cue::Kandidat::Kandidat(std::optional<std::string> id_, std::optional<std::string> teil_,
                        std::optional<std::string> stelle_, std::optional<std::string> name_, double sicherheit_)
    : id(std::move(id_)), teil(std::move(teil_)), stelle(std::move(stelle_)), name(std::move(name_))
{
    if (std::isnan(sicherheit_)) {
        // Handled apart because NaN would pass through std::clamp.
        sicherheit = 0;
        return;
    }
    // 0.876 becomes 0.88, and 1.7 becomes 1.
    sicherheit = std::clamp(std::round(sicherheit_ * 100) / 100, 0.0, 1.0);
}

bool Cue::Kandidat::sameItem(const Kandidat& other) const
{
    // A missing part matches any part of the same id. The relation is therefore not transitive:
    // part "a" and part "b" both match the bare id but not each other, so it cannot serve as a
    // grouping key.
    if (id && other.id) return *id == *other.id && (!teil || !other.teil || *teil == *other.teil);
    // A candidate with an id never equals one without.
    if (id || other.id) return false;
    // Without ids the passage counts before the name. One side's passage may be compared with the
    // other's name, and two candidates with neither are equal.
    const auto& mine = stelle ? stelle : name;
    const auto& theirs = other.stelle ? other.stelle : other.name;
    return mine == theirs;
}

Cue::Cue(std::int64_t id_, Art art_, Stufe stufe_, std::vector<Kandidat> kandidaten_, std::string grund_,
         std::int64_t seq_, Quelle quelle_, double t_, std::optional<double> gelesen_)
    : id(id_), art(art_), stufe(stufe_), kandidaten(std::move(kandidaten_)), grund(std::move(grund_)), seq(seq_),
      quelle(quelle_), t(t_), gelesen(gelesen_)
{
}

std::optional<Cue::Kandidat> Cue::top() const
{
    if (kandidaten.empty()) return std::nullopt;
    // Takes the first entry without comparing confidences, so whoever fills the list must put the
    // best candidate in front.
    return kandidaten.front();
}

void to_json(Json& j, const Cue::Kandidat& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "teil", v.teil);
    json::put(j, "stelle", v.stelle);
    json::put(j, "name", v.name);
    json::put(j, "sicherheit", v.sicherheit);
}

void from_json(const Json& j, Cue::Kandidat& v)
{
    v.id = json::optional<std::string>(j, "id");
    v.teil = json::optional<std::string>(j, "teil");
    v.stelle = json::optional<std::string>(j, "stelle");
    v.name = json::optional<std::string>(j, "name");
    // Assigned directly, without the constructor's rounding and clamping.
    v.sicherheit = json::require<double>(j, "sicherheit");
}

void to_json(Json& j, const Cue& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "art", v.art);
    json::put(j, "stufe", v.stufe);
    json::put(j, "kandidaten", v.kandidaten);
    json::put(j, "grund", v.grund);
    json::put(j, "seq", v.seq);
    json::put(j, "quelle", v.quelle);
    json::put(j, "t", v.t);
    json::put(j, "gelesen", v.gelesen);
    // This and the three fields after it are not constructor arguments; they are set on the
    // finished cue.
    json::put(j, "wann", v.wann);
    json::put(j, "inS", v.inS);
    json::put(j, "ausblenden", v.ausblenden);
    json::put(j, "ausblendenIn", v.ausblendenIn);
}

void from_json(const Json& j, Cue& v)
{
    v.id = json::require<std::int64_t>(j, "id");
    v.art = json::require<Cue::Art>(j, "art");
    v.stufe = json::require<Cue::Stufe>(j, "stufe");
    v.kandidaten = json::require<std::vector<Cue::Kandidat>>(j, "kandidaten");
    v.grund = json::require<std::string>(j, "grund");
    v.seq = json::require<std::int64_t>(j, "seq");
    v.quelle = json::require<Cue::Quelle>(j, "quelle");
    v.t = json::require<double>(j, "t");
    v.gelesen = json::optional<double>(j, "gelesen");
    v.wann = json::optional<std::string>(j, "wann");
    v.inS = json::optional<double>(j, "inS");
    v.ausblenden = json::optional<std::string>(j, "ausblenden");
    v.ausblendenIn = json::optional<double>(j, "ausblendenIn");
}

} // namespace kelvane
