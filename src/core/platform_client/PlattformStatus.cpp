#include "core/platform_client/PlattformStatus.hpp"

#include "core/platform_client/PlattformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::optional<PlattformPlaetze> PlattformPlaetze::lesen(const JSON& object)
{
    auto max = plattform::anzahl(object, "max");
    if (!max) return std::nullopt;
    PlattformPlaetze p;
    p.max = *max;
    p.fest = plattform::textListe(object, "fest").value_or(std::vector<std::string>{});
    p.flex = plattform::anzahl(object, "flex").value_or(0);
    if (const JSON* belegt = plattform::objektListe(object, "belegt")) {
        for (const auto& element : *belegt) {
            auto code = plattform::text(element, "code");
            if (!code) continue;
            p.belegt.push_back({*code, plattform::flag(element, "fest").value_or(false),
                                plattform::anzahl(element, "hoerer").value_or(0)});
        }
    }
    p.nurText = plattform::anzahl(object, "nurText").value_or(0);
    return p;
}

std::vector<std::string> PlattformPlaetze::tonSprachen() const
{
    std::vector<std::string> out;
    for (const auto& b : belegt)
        if (!b.fest || b.hoerer > 0) out.push_back(b.code);
    return out;
}

bool PlattformPlaetze::alleBelegt() const { return max > 0 && static_cast<std::int64_t>(tonSprachen().size()) >= max; }

PlattformStatus PlattformStatus::lesen(const JSON& message)
{
    PlattformStatus s;
    s.laeuft = plattform::text(message, "zustand") == "laeuft";
    if (const JSON* sprachen = plattform::objektListe(message, "sprachen")) {
        for (const auto& element : *sprachen) {
            auto code = plattform::text(element, "code");
            if (!code) continue;
            Sprache sprache;
            sprache.name = plattform::text(element, "name").value_or(*code);
            sprache.code = std::move(*code);
            sprache.stimme = plattform::text(element, "stimme");
            sprache.tonHoerer = plattform::ganzzahl(element, "tonHoerer").value_or(0);
            s.sprachen.push_back(std::move(sprache));
        }
    }
    s.hoererGesamt = plattform::ganzzahl(message, "hoererGesamt").value_or(0);
    if (const JSON* sprecher = plattform::objekt(message, "sprecher")) {
        s.sprecherID = plattform::text(*sprecher, "id").value_or("auto");
        s.sprecherMoeglich = plattform::flag(*sprecher, "moeglich").value_or(false);
    }
    if (const JSON* hinweise = plattform::objektListe(message, "hinweise")) {
        for (const auto& element : *hinweise)
            if (auto t = plattform::text(element, "text")) s.hinweise.push_back(std::move(*t));
    }
    s.pegel = plattform::zahl(message, "pegel").value_or(0);
    if (const JSON* zeitplan = plattform::objekt(message, "zeitplan"))
        s.zeitplan = ZeitplanInfo{plattform::text(*zeitplan, "name").value_or(""), plattform::datum(*zeitplan, "ende")};
    if (const JSON* plaetze = plattform::objekt(message, "plaetze")) s.plaetze = PlattformPlaetze::lesen(*plaetze);
    s.tempo = TempoRegler::lesen(plattform::objekt(message, "tempo"));
    return s;
}

} // namespace kelvane
