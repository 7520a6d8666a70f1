#include "core/platform_client/PlattformSprecher.hpp"

#include <cmath>

#include "core/platform_client/PlattformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// An optional key: absent or null leaves it empty; any other kind than the wanted one makes
// the whole profile unreadable (`kaputt`).
template <class T> std::optional<T> sprecherFeld(const JSON& object, std::string_view key, bool& kaputt)
{
    const JSON* v = plattform::wert(object, key);
    if (!v) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (v->is_string()) return v->get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v->is_boolean()) return v->get<bool>();
    } else {
        if (auto whole = plattform::ganzzahl(object, key)) return *whole;
    }
    kaputt = true;
    return std::nullopt;
}

} // namespace

std::optional<PlattformSprecher> PlattformSprecher::aus(const JSON& o)
{
    if (!o.is_object()) return std::nullopt;
    auto id = plattform::text(o, "id");
    auto name = plattform::text(o, "name");
    if (!id || !name) return std::nullopt;
    bool kaputt = false;
    PlattformSprecher s;
    s.id = std::move(*id);
    s.name = std::move(*name);
    s.farbe = sprecherFeld<std::int64_t>(o, "farbe", kaputt);
    s.stimmeName = sprecherFeld<std::string>(o, "stimmeName", kaputt);
    s.klonName = sprecherFeld<std::string>(o, "klonName", kaputt);
    s.klonAktiv = sprecherFeld<bool>(o, "klonAktiv", kaputt);
    s.sichtbar = sprecherFeld<bool>(o, "sichtbar", kaputt);
    s.bild = sprecherFeld<std::string>(o, "bild", kaputt);
    s.tempo = sprecherFeld<std::string>(o, "tempo", kaputt);
    s.tempoBeschleunigen = sprecherFeld<bool>(o, "tempoBeschleunigen", kaputt);
    s.akzent = sprecherFeld<std::string>(o, "akzent", kaputt);
    s.begriffe = sprecherFeld<std::string>(o, "begriffe", kaputt);
    s.herkunft = sprecherFeld<bool>(o, "herkunft", kaputt);
    if (kaputt) return std::nullopt;
    return s;
}

std::vector<PlattformSprecher> PlattformSprecher::liste(std::string_view bytes)
{
    std::vector<PlattformSprecher> out;
    auto parsed = plattform::parse(bytes);
    if (!parsed || !parsed->is_object()) return out;
    auto it = parsed->find("sprecher");
    if (it == parsed->end() || !it->is_array()) return out;
    for (const auto& element : *it) {
        auto s = aus(element);
        if (s && s->sichtbar != false) out.push_back(std::move(*s));
    }
    return out;
}

std::string PlattformSprecher::stimmeText() const
{
    if (klonName && !klonName->empty() && klonAktiv != false) return *klonName;
    return stimmeName.value_or("");
}

bool PlattformSprecher::hatDetails() const
{
    return tempo.value_or("auto") != "auto" || akzent == "gb" || (begriffe && !begriffe->empty());
}

} // namespace kelvane
