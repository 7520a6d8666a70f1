#include "core/bible/BibleInfo.hpp"

namespace kelvane {

void to_json(Json& j, const BibleInfo& v)
{
    j = Json::object();
    json::put(j, "language", v.language);
    json::put(j, "translation", v.translation);
    json::put(j, "license", v.license);
    json::put(j, "source", v.source);
    json::put(j, "verses", v.verses);
    json::put(j, "bundled", v.bundled);
}

void from_json(const Json& j, BibleInfo& v)
{
    v.language = json::require<std::string>(j, "language");
    v.translation = json::require<std::string>(j, "translation");
    v.license = json::require<std::string>(j, "license");
    v.source = json::require<std::string>(j, "source");
    v.verses = json::optional<int>(j, "verses");
    v.bundled = json::require<bool>(j, "bundled");
}

} // namespace kelvane
