#include "server/control/VuvezivirButton.hpp"

namespace kelvane {

void to_json(Json& j, const VuvezivirButton& v)
{
    j = Json::object();
    j["role"] = v.role;
    j["row"] = v.row;
    j["column"] = v.column;
}

void from_json(const Json& j, VuvezivirButton& v)
{
    v.role = json::require<std::string>(j, "role");
    v.row = json::require<std::int64_t>(j, "row");
    v.column = json::require<std::int64_t>(j, "column");
}

} // namespace kelvane
