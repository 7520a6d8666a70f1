#include "core/ablauf/LeinwandStand.hpp"

namespace kelvane {

void to_json(Json& j, const LeinwandStand& v)
{
    j = Json::object();
    json::put(j, "presentation", v.presentation);
    json::put(j, "presentationUUID", v.presentationUUID);
    json::put(j, "index", v.index);
    json::put(j, "gruppe", v.gruppe);
    json::put(j, "kurztext", v.kurztext);
    json::put(j, "quelle", v.quelle);
    json::put(j, "confidence", v.confidence);
    json::put(j, "stellen", v.stellen);
    json::put(j, "lied", v.lied);
    json::put(j, "eintrag", v.eintrag);
    json::put(j, "t", v.t);
}

void from_json(const Json& j, LeinwandStand& v)
{
    v.presentation = json::require<std::string>(j, "presentation");
    v.presentationUUID = json::require<std::string>(j, "presentationUUID");
    v.index = json::require<std::int64_t>(j, "index");
    v.gruppe = json::require<std::string>(j, "gruppe");
    v.kurztext = json::require<std::string>(j, "kurztext");
    v.quelle = json::require<SlideTextSource>(j, "quelle");
    v.confidence = json::require<double>(j, "confidence");
    v.stellen = json::require<std::vector<std::string>>(j, "stellen");
    v.lied = json::require<bool>(j, "lied");
    v.eintrag = json::optional<LeinwandZuordnung>(j, "eintrag");
    v.t = json::require<double>(j, "t");
}

} // namespace kelvane
