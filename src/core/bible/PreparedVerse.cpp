#include "core/bible/PreparedVerse.hpp"

namespace kelvane {

void to_json(Json& j, const PreparedVerse& v)
{
    j = Json::object();
    json::put(j, "reference", v.reference);
    json::put(j, "text", v.text);
    json::put(j, "translations", v.translations);
}

void from_json(const Json& j, PreparedVerse& v)
{
    v.reference = json::require<BibleReference>(j, "reference");
    v.text = json::require<std::string>(j, "text");
    v.translations = json::require<std::map<std::string, std::string>>(j, "translations");
}

} // namespace kelvane
