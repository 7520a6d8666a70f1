#include <gtest/gtest.h>

#include "core/pipeline/StatusSamples.hpp"
#include "core/records/ElevenCreditsStatus.hpp"
#include "core/records/ElevenPricing.hpp"
#include "core/records/InterfaceLevel.hpp"
#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/LaneLevel.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(VoiceStatusRecords, InterfaceOutputStatusCoding)
{
    test::expectCoding(test::sampleInterfaceOutputStatus(),
                       {"enabled", "language", "languageName", "deviceUID", "deviceName", "channels", "channelsTitle",
                        "gainDb", "state", "stateText", "deviceChannels", "underruns"},
                       {"latency", "latencyFromStream", "deviceLatency", "error", "extras"});
}

TEST(VoiceStatusRecords, InterfaceOutputStatusEdges)
{
    InterfaceOutputStatus s;
    EXPECT_EQ(json::encode(s).size(), 12u);
    s.extras = std::vector<InterfaceLine>{};
    EXPECT_EQ(json::encode(s)["extras"], JSON::array());

    JSON j = json::encode(test::sampleInterfaceOutputStatus());
    EXPECT_EQ(j["state"], "running");
    j["state"] = "Running";
    EXPECT_THROW(json::decode<InterfaceOutputStatus>(j), DecodeError);
    EXPECT_EQ(enumFromString<InterfaceOutputStatus::State>("paused"), InterfaceOutputStatus::State::paused);
    EXPECT_EQ(enumFromString<InterfaceOutputStatus::State>("stopped"), std::nullopt);
}

TEST(VoiceStatusRecords, InterfaceLevelCoding)
{
    InterfaceLevel level{0.5, 0.25, InterfaceOutputStatus::State::paused,
                         std::vector<InterfaceLineLevel>{{"original", 0.1, 0.05}}};
    test::expectCoding(level, {"peak", "rms", "state"}, {"lines"});
    test::expectCoding(InterfaceLineLevel{"en", 0.1, 0.05}, {"code", "peak", "rms"}, {});
    level.lines.reset();
    EXPECT_EQ(json::encode(level).size(), 3u);
}

TEST(VoiceStatusRecords, LaneAndListenCoding)
{
    test::expectCoding(LaneStatus{"en", "English", "Daniel", true, 4, 1, 0.8, 2, true, 1},
                       {"code", "name", "voice", "paid", "listeners", "adminListeners", "backlog", "pending", "ready",
                        "interfaceListeners"},
                       {});
    test::expectCoding(LaneLevel{"en", 0.7, 1.2, 3, 4, 1, 0},
                       {"code", "peak", "backlog", "pending", "listeners", "adminListeners", "interfaceListeners"}, {});
    test::expectCoding(ListenStatus{true, 0.8, "Kopfhörer", true, "Ausgabe fehlt", "input"},
                       {"on", "volume", "output", "feedbackRisk", "source"}, {"error"});
}

TEST(VoiceStatusRecords, ElevenPricingSource)
{
    struct Case {
        std::string tier;
        std::optional<std::int64_t> limit;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{"creator", 100000, "Creator: 22 $ / 100.000 Credits"},
                                           {"Creator_Annual", 100000, "Creator: 22 $ / 100.000 Credits"},
                                           {"business", 11000000, "Business: 1.320 $ / 11.000.000 Credits"},
                                           {"professional", 500000, "Pro: 99 $ / 500.000 Credits"},
                                           {"free", 10000, "Free: 0 $ / 10.000 Credits"},
                                           {"creator", 0, "Annahme 8e-05 $ je Credit"},
                                           {"creator", std::nullopt, "Annahme 8e-05 $ je Credit"},
                                           {"enterprise", 100000, "Annahme 8e-05 $ je Credit"},
                                           {"", std::nullopt, "Annahme 8e-05 $ je Credit"}}) {
        EXPECT_EQ(ElevenPricing::source(c.tier, c.limit), c.text) << c.tier;
    }
    EXPECT_EQ(ElevenPricing::tierName("ärger"), "Ärger");
    EXPECT_EQ(ElevenPricing::tierName(""), "");
    EXPECT_EQ(ElevenPricing::usdJeCredit("creator", 100000), 22.0 / 100000);
    EXPECT_EQ(ElevenPricing::usdJeCredit("free", 100), 0.0);
    EXPECT_EQ(ElevenPricing::usdJeCredit("creator", -5), std::nullopt);
}

TEST(VoiceStatusRecords, ElevenCreditsStatus)
{
    test::expectCoding(
        test::sampleElevenCreditsStatus(),
        {"known", "used", "limit", "left", "resetUnix", "tier", "fetchedAt", "paidLanguages", "paidCodes", "rateSource",
         "perLanguageCreditsPerMinute", "creditsPerCharacter", "calibrated", "calibrationCharacters", "usdPerCredit",
         "priceAsOf", "priceSource"},
        {"error", "creditsPerMinute", "usdPerMinute", "measuredMinutes", "minutesLeft", "minutesLeftPerLanguage"});
    ElevenCreditsStatus initial;
    EXPECT_EQ(initial.usdPerCredit, 0.00008);
    EXPECT_EQ(initial.priceAsOf, "24.11.2026");
    EXPECT_EQ(initial.priceSource, "Annahme 8e-05 $ je Credit");
    EXPECT_EQ(initial.creditsPerCharacter, 1.0);
    EXPECT_EQ(json::encode(initial).size(), 17u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
