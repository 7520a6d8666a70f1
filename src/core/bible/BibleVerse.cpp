#include "core/bible/BibleVerse.hpp"

namespace kelvane {

void to_json(Json& j, const BibleVerse& v)
{
    j = Json::object();
    json::put(j, "reference", v.reference);
    json::put(j, "text", v.text);
}

void from_json(const Json& j, BibleVerse& v)
{
    v.reference = json::require<BibleReference>(j, "reference");
    v.text = json::require<std::string>(j, "text");
}

} // namespace kelvane
