#include "core/ablauf/LeinwandZuordnung.hpp"

#include <cmath>

namespace kelvane {

LeinwandZuordnung LeinwandZuordnung::make(std::string id, AblaufArt art, std::optional<std::string> teil,
                                          std::string label, double sicherheit, std::string grund)
{
    // `!(x >= 0)` also catches not-a-number.
    double s = !(sicherheit >= 0) ? 0.0 : std::round(std::fmin(sicherheit, 1.0) * 100.0) / 100.0;
    return LeinwandZuordnung{std::move(id), art, std::move(teil), std::move(label), s, std::move(grund)};
}

void to_json(Json& j, const LeinwandZuordnung& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "art", v.art);
    json::put(j, "teil", v.teil);
    json::put(j, "label", v.label);
    json::put(j, "sicherheit", v.sicherheit);
    json::put(j, "grund", v.grund);
}

void from_json(const Json& j, LeinwandZuordnung& v)
{
    v.id = json::require<std::string>(j, "id");
    v.art = json::require<AblaufArt>(j, "art");
    v.teil = json::optional<std::string>(j, "teil");
    v.label = json::require<std::string>(j, "label");
    v.sicherheit = json::require<double>(j, "sicherheit");
    v.grund = json::require<std::string>(j, "grund");
}

} // namespace kelvane
