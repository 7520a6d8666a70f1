#pragma once

#include <cstdint>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Usage totals and the last 24 hours (the current hour and the 23 before it).
struct TokenUsageSummary {
    std::int64_t totalTokens = 0;
    double totalUSD = 0;
    std::int64_t dayTokens = 0;
    double dayUSD = 0;
    std::int64_t requests = 0;

    bool operator==(const TokenUsageSummary&) const = default;
};

void to_json(JSON& j, const TokenUsageSummary& v);
void from_json(const JSON& j, TokenUsageSummary& v);

} // namespace kelvane
