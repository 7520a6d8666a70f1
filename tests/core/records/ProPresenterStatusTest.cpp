/*
 * Fixes the JSON shape of ProPresenterStatus and of the records nested in it: the screen state,
 * its match and the countdown. It also checks two value rules of those nested records, the
 * rounding of a match confidence and the moment a countdown counts as expired.
 */
#include "core/records/ProPresenterStatus.hpp"

#include <gtest/gtest.h>

#include "core/pipeline/StatusSamples.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ProPresenterStatus, Coding)
{
    test::expectCoding(test::sampleProPresenterStatus(),
                       {"connected", "host", "port", "slideReferences", "preparedCount", "preparedVerses",
                        "manualOverride", "timerNames"},
                       {"playlistName", "presentationName", "slideIndex", "slideText", "slideSource", "slideConfidence",
                        "lastContextUpdate", "autoScene", "autoSpeakerID", "lastError", "leinwand", "countdown"});
}

TEST(ProPresenterStatus, InitialStatus)
{
    // The whole object is compared, so an optional key that slips into the initial status fails
    // too.
    JSON expected = json::parse(R"({"connected":false,"host":"","port":1025,"slideReferences":[],
        "preparedCount":0,"preparedVerses":0,"manualOverride":false,"timerNames":[]})");
    EXPECT_EQ(json::encode(ProPresenterStatus{}), expected);
    EXPECT_EQ(ProPresenterStatus{}.autoScene, std::nullopt);
    EXPECT_EQ(ProPresenterStatus{}.slideSource, std::nullopt);
}

TEST(ProPresenterStatus, TextValues)
{
    ProPresenterStatus s;
    s.slideSource = SlideTextSource::api;
    s.autoScene = Scene::song;
    s.lastContextUpdate = 1700000000.5;
    JSON j = json::encode(s);
    EXPECT_EQ(j["slideSource"], "api");
    // The stored text can differ from the C++ name: Scene::song is written as "lied".
    EXPECT_EQ(j["autoScene"], "lied");
    EXPECT_EQ(j["lastContextUpdate"], 1700000000.5);
    // An unknown text in an optional field is not read as absent. "OCR" in capitals makes the
    // whole decode fail.
    j["slideSource"] = "OCR";
    EXPECT_THROW(json::decode<ProPresenterStatus>(j), DecodeError);
}

TEST(ScreenRecords, Coding)
{
    // The nested records are dereferenced below, so the sample has to keep screen, its match and
    // countdown filled.
    const ProPresenterStatus full = test::sampleProPresenterStatus();
    test::expectCoding(*full.screen,
                       {"presentation", "presentationUUID", "index", "gruppe", "kurztext", "quelle", "confidence",
                        "stellen", "lied", "t"},
                       {"eintrag"});
    test::expectCoding(*full.screen->matched, {"id", "art", "label", "sicherheit", "grund"}, {"teil"});
    test::expectCoding(*full.countdown, {"name", "rest", "laeuft", "quelle", "t"}, {});
}

TEST(ScreenRecords, MatchConfidenceIsNormalized)
{
    struct Case {
        double given;
        double stored;
    };
    // The value is limited to 0 through 1 and kept to two decimals, so 1.234 becomes 1, -0.2
    // becomes 0 and 0.125 becomes 0.13. NaN is stored as 0, which keeps later comparisons working.
    for (const Case& c : std::vector<Case>{{1.234, 1}, {-0.2, 0}, {0.125, 0.13}, {std::nan(""), 0}, {0.5, 0.5}}) {
        EXPECT_EQ(ScreenMatch::make("e", RunningOrderKind::name, std::nullopt, "", c.given, "").confidence, c.stored)
            << c.given;
    }
}

TEST(ScreenRecords, CountdownExpiry)
{
    // A rest of exactly 0 already counts as expired, and so does a negative one.
    EXPECT_TRUE((CountdownState{"a", 0, true, "timer", 0}).expired());
    EXPECT_TRUE((CountdownState{"a", -12, true, "timer", 0}).expired());
    EXPECT_FALSE((CountdownState{"a", 1, true, "video", 0}).expired());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
