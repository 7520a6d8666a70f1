/*
 * Maps the usage totals to JSON and back, with one table of keys and members serving both
 * directions.
 */
#include "core/records/TokenUsageSummary.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto tokenUsageSummaryFields = std::make_tuple(
    json::field("totalTokens", &TokenUsageSummary::totalTokens), json::field("totalUSD", &TokenUsageSummary::totalUSD),
    json::field("dayTokens", &TokenUsageSummary::dayTokens), json::field("dayUSD", &TokenUsageSummary::dayUSD),
    json::field("requests", &TokenUsageSummary::requests));

} // namespace

void to_json(JSON& j, const TokenUsageSummary& v) { json::putFields(j, v, tokenUsageSummaryFields); }
// Overwrites the complete summary, so counts already in `v` are replaced, not added to.
void from_json(const JSON& j, TokenUsageSummary& v) { v = json::readFields(j, tokenUsageSummaryFields); }

} // namespace kelvane
