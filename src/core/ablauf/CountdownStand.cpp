#include "core/ablauf/CountdownStand.hpp"

namespace kelvane {

void to_json(Json& j, const CountdownStand& v)
{
    j = Json::object();
    json::put(j, "name", v.name);
    json::put(j, "rest", v.rest);
    json::put(j, "laeuft", v.laeuft);
    json::put(j, "quelle", v.quelle);
    json::put(j, "t", v.t);
}

void from_json(const Json& j, CountdownStand& v)
{
    v.name = json::require<std::string>(j, "name");
    v.rest = json::require<std::int64_t>(j, "rest");
    v.laeuft = json::require<bool>(j, "laeuft");
    v.quelle = json::require<std::string>(j, "quelle");
    v.t = json::require<double>(j, "t");
}

} // namespace kelvane
