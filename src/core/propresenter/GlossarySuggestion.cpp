#include "core/propresenter/GlossarySuggestion.hpp"

namespace kelvane {

void to_json(Json& j, const GlossarySuggestion& v)
{
    j = Json::object();
    json::put(j, "term", v.term);
    json::put(j, "origin", v.origin);
    json::put(j, "count", v.count);
}

void from_json(const Json& j, GlossarySuggestion& v)
{
    v.term = json::require<std::string>(j, "term");
    v.origin = json::require<std::string>(j, "origin");
    v.count = json::require<std::int64_t>(j, "count");
}

} // namespace kelvane
