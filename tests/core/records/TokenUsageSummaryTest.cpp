/*
 * Checks that the five usage figures are the required JSON keys of TokenUsageSummary and that it
 * has no optional ones.
 */
#include "core/records/TokenUsageSummary.hpp"

#include <gtest/gtest.h>

#include "core/pipeline/StatusSamples.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(TokenUsageSummary, FiveRequiredKeys)
{
    test::expectCoding(TokenUsageSummary{1000, 0.5, 200, 0.1, 7},
                       {"totalTokens", "totalUSD", "dayTokens", "dayUSD", "requests"}, {});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
