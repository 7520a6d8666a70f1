#include "core/records/Cue.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

Cue::Kandidat::Kandidat(std::optional<std::string> id_, std::optional<std::string> teil_,
                        std::optional<std::string> stelle_, std::optional<std::string> name_, double sicherheit_)
    : id(std::move(id_)), teil(std::move(teil_)), stelle(std::move(stelle_)), name(std::move(name_))
{
    if (std::isnan(sicherheit_)) {
        sicherheit = 0;
        return;
    }
    sicherheit = std::clamp(std::round(sicherheit_ * 100) / 100, 0.0, 1.0);
}

bool Cue::Kandidat::sameItem(const Kandidat& other) const
{
    if (id && other.id) return *id == *other.id && (!teil || !other.teil || *teil == *other.teil);
    if (id || other.id) return false;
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
    return kandidaten.front();
}

namespace {

constexpr auto cueKandidatFields =
    std::make_tuple(json::field("id", &Cue::Kandidat::id), json::field("teil", &Cue::Kandidat::teil),
                    json::field("stelle", &Cue::Kandidat::stelle), json::field("name", &Cue::Kandidat::name),
                    json::field("sicherheit", &Cue::Kandidat::sicherheit));

constexpr auto cueFields = std::tuple{
    json::field("id", &Cue::id),
    json::field("art", &Cue::art),
    json::field("stufe", &Cue::stufe),
    json::field("kandidaten", &Cue::kandidaten),
    json::field("grund", &Cue::grund),
    json::field("seq", &Cue::seq),
    json::field("quelle", &Cue::quelle),
    json::field("t", &Cue::t),
    json::field("gelesen", &Cue::gelesen),
    json::field("wann", &Cue::wann),
    json::field("inS", &Cue::inS),
    json::field("ausblenden", &Cue::ausblenden),
    json::field("ausblendenIn", &Cue::ausblendenIn),
};

} // namespace

void to_json(JSON& j, const Cue::Kandidat& v) { json::putFields(j, v, cueKandidatFields); }
void from_json(const JSON& j, Cue::Kandidat& v) { v = json::readFields(j, cueKandidatFields); }

void to_json(JSON& j, const Cue& v) { json::putFields(j, v, cueFields); }
void from_json(const JSON& j, Cue& v) { v = json::readFields(j, cueFields); }

} // namespace kelvane
