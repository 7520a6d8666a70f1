/*
 * Pins the JSON keys of LookaheadStatus from both ends, with a sample for the full key set and a
 * default-built status for the smallest one. Moving a key between required and optional therefore
 * shows up in this suite.
 */
#include "core/records/LookaheadStatus.hpp"

#include <gtest/gtest.h>

#include "core/pipeline/StatusSamples.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(LookaheadStatus, Coding)
{
    test::expectCoding(test::sampleLookaheadStatus(), {"enabled",      "model",
                                                       "ablauf",       "verse",
                                                       "namen",        "active",
                                                       "available",    "calls",
                                                       "errors",       "usd",
                                                       "estimateUSD",  "estimateCalls",
                                                       "promptTokens", "cues",
                                                       "regie",        "regieModel",
                                                       "regieEffort",  "regieCalls",
                                                       "regieErrors",  "regieTruncated",
                                                       "regieUSD",     "regieEstimateUSD",
                                                       "pausiert"},
                       {"avgLatencyMs", "lastCue", "regieAvgLatencyMs", "pausiertSeit", "pausiertVon"});
}

TEST(LookaheadStatus, EmptyStatusWritesNoOptionalKey)
{
    JSON j = json::encode(LookaheadStatus{});
    // The first key list in the Coding test has 23 names. A new key that is written
    // unconditionally has to be counted here as well, and an optional key written for an empty
    // status raises the number.
    EXPECT_EQ(j.size(), 23u);
    // Empty and false values are still written.
    EXPECT_EQ(j["model"], "");
    EXPECT_EQ(j["pausiert"], false);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
