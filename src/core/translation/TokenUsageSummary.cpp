#include "core/translation/TokenUsageSummary.hpp"

namespace kelvane {

void to_json(Json& j, const TokenUsageSummary& v)
{
    j = Json::object();
    json::put(j, "totalTokens", v.totalTokens);
    json::put(j, "totalUSD", v.totalUSD);
    json::put(j, "dayTokens", v.dayTokens);
    json::put(j, "dayUSD", v.dayUSD);
    json::put(j, "requests", v.requests);
}

void from_json(const Json& j, TokenUsageSummary& v)
{
    v.totalTokens = json::require<std::int64_t>(j, "totalTokens");
    v.totalUSD = json::require<double>(j, "totalUSD");
    v.dayTokens = json::require<std::int64_t>(j, "dayTokens");
    v.dayUSD = json::require<double>(j, "dayUSD");
    v.requests = json::require<std::int64_t>(j, "requests");
}

} // namespace kelvane
