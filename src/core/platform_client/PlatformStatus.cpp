#include "core/platform_client/PlatformStatus.hpp"

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

std::optional<PlatformSeats> PlatformSeats::lesen(const JSON& object)
{
    auto max = platform::anzahl(object, "max");
    if (!max) return std::nullopt;
    PlatformSeats p;
    p.max = *max;
    p.fest = platform::textList(object, "fest").value_or(std::vector<std::string>{});
    p.flex = platform::anzahl(object, "flex").value_or(0);
    if (const JSON* taken = platform::objectList(object, "belegt")) {
        for (const auto& element : *taken) {
            auto code = platform::text(element, "code");
            if (!code) continue;
            p.taken.push_back({*code, platform::flag(element, "fest").value_or(false),
                               platform::anzahl(element, "hoerer").value_or(0)});
        }
    }
    p.onlyText = platform::anzahl(object, "nurText").value_or(0);
    return p;
}

std::vector<std::string> PlatformSeats::audioLanguages() const
{
    std::vector<std::string> out;
    for (const auto& b : taken)
        if (!b.fest || b.hoerer > 0) out.push_back(b.code);
    return out;
}

bool PlatformSeats::allTaken() const { return max > 0 && static_cast<std::int64_t>(audioLanguages().size()) >= max; }

PlatformStatus PlatformStatus::lesen(const JSON& message)
{
    PlatformStatus s;
    s.laeuft = platform::text(message, "zustand") == "laeuft";
    if (const JSON* sprachen = platform::objectList(message, "sprachen")) {
        for (const auto& element : *sprachen) {
            auto code = platform::text(element, "code");
            if (!code) continue;
            Sprache sprache;
            sprache.name = platform::text(element, "name").value_or(*code);
            sprache.code = std::move(*code);
            sprache.stimme = platform::text(element, "stimme");
            sprache.audioListener = platform::ganzzahl(element, "tonHoerer").value_or(0);
            s.sprachen.push_back(std::move(sprache));
        }
    }
    s.listenerTotal = platform::ganzzahl(message, "hoererGesamt").value_or(0);
    if (const JSON* sprecher = platform::objekt(message, "sprecher")) {
        s.speakerID = platform::text(*sprecher, "id").value_or("auto");
        s.speakerPossible = platform::flag(*sprecher, "moeglich").value_or(false);
    }
    if (const JSON* hinweise = platform::objectList(message, "hinweise")) {
        for (const auto& element : *hinweise)
            if (auto t = platform::text(element, "text")) s.hinweise.push_back(std::move(*t));
    }
    s.pegel = platform::zahl(message, "pegel").value_or(0);
    if (const JSON* schedule = platform::objekt(message, "zeitplan"))
        s.schedule = ScheduleInfo{platform::text(*schedule, "name").value_or(""), platform::datum(*schedule, "ende")};
    if (const JSON* seats = platform::objekt(message, "plaetze")) s.seats = PlatformSeats::lesen(*seats);
    s.tempo = TempoSetting::lesen(platform::objekt(message, "tempo"));
    return s;
}

} // namespace kelvane
