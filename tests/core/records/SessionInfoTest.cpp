/*
 * Pins the JSON contract of SessionInfo, the snapshot of a running session. The key lists at the
 * top sort its keys by how they behave when absent, and the first two tests check a full sample
 * and a minimal snapshot against them. The others cover what the lists cannot show: zero against
 * absent, empty against absent, error paths, unknown keys and equality.
 */
#include "core/records/SessionInfo.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/pipeline/StatusSamples.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// These keys are written even when nothing but the constructor arguments is set. Decoding needs
// them as well, as the audioTransport test shows.
const std::vector<std::string> alwaysKeys{
    "live",           "paused",         "scene",         "source",     "languages",     "listeners",
    "title",          "translator",     "resourceLevel", "inputLevel", "recording",     "hints",
    "audioInputName", "audioInputKind", "sceneSource",   "sourceAuto", "audioTransport"};
// Always written, read as empty where an older writer left them out.
const std::vector<std::string> tolerantKeys{"systemHints"};
// These keys appear only when their value is set; the minimal snapshot has none of them.
const std::vector<std::string> optionalKeys{"uptime",
                                            "lastSentence",
                                            "cpu",
                                            "memoryMB",
                                            "freeMemoryMB",
                                            "propresenter",
                                            "lookahead",
                                            "tokenUsage",
                                            "voiceUsage",
                                            "voiceWarning",
                                            "elevenCredits",
                                            "speaker",
                                            "voice",
                                            "listen",
                                            "lanes",
                                            "online",
                                            "guestNet",
                                            "testPlayer",
                                            "interfaceOutput",
                                            "recognizer",
                                            "testTranslations",
                                            "visitorScene",
                                            "onDeviceTranslation",
                                            "modelDownload",
                                            "speechModel"};

// The smallest snapshot: each optional argument is nullopt, and members without an argument keep
// their initial values. Tests start from it when they need to see exactly what one added value
// changes.
SessionInfo initializerOnly()
{
    return SessionInfo(false, false, Scene::pause, SourceLanguage::de(), {}, 0, std::nullopt, "", "",
                       ResourceLevel::green, 0, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt);
}

TEST(SessionInfo, FullSnapshotCodesEveryKey)
{
    // The fixed counts make a change to either list a deliberate step: whoever adds or removes a
    // key has to adjust the number too.
    ASSERT_EQ(alwaysKeys.size(), 17u);
    ASSERT_EQ(optionalKeys.size(), 25u);
    test::expectCoding(test::sampleSessionInfo(), alwaysKeys, optionalKeys, tolerantKeys);
}

TEST(SessionInfo, InitializerOnlyWritesTheAlwaysKeysWithInitialValues)
{
    JSON j = json::encode(initializerOnly());
    // The expected set is the 17 required keys plus systemHints. Comparing whole sets catches a
    // surplus key as well as a missing one.
    std::set<std::string> written(alwaysKeys.begin(), alwaysKeys.end());
    written.insert(tolerantKeys.begin(), tolerantKeys.end());
    EXPECT_EQ(test::keysOf(j), written);
    EXPECT_EQ(j["hints"], "");
    EXPECT_EQ(j["audioInputName"], "");
    // "device", "manual" and "hls" are not passed by the helper. They are initial values of the
    // members, so changing such a default changes what is sent.
    EXPECT_EQ(j["audioInputKind"], "device");
    EXPECT_EQ(j["sceneSource"], "manual");
    EXPECT_EQ(j["sourceAuto"], false);
    EXPECT_EQ(j["audioTransport"], "hls");
    EXPECT_EQ(j["scene"], "pause");
    EXPECT_EQ(j["source"], "de");
    EXPECT_EQ(j["resourceLevel"], "green");
    EXPECT_EQ(j["languages"], JSON::array());
    // The default constructor and the long one must agree on the starting state.
    EXPECT_EQ(initializerOnly(), SessionInfo());
}

TEST(SessionInfo, ZeroIsWrittenAndAbsentIsNot)
{
    SessionInfo s = initializerOnly();
    // Zero is a real reading, so presence is decided by whether the optional is set and not by its
    // value. The two memory values stay unset and give no key.
    s.cpu = 0;
    s.uptime = 0;
    JSON j = json::encode(s);
    EXPECT_EQ(j["cpu"], 0);
    EXPECT_EQ(j["uptime"], 0);
    EXPECT_FALSE(j.contains("memoryMB"));
    EXPECT_FALSE(j.contains("freeMemoryMB"));
}

TEST(SessionInfo, InitialValuesAreNotAppliedOnDecode)
{
    JSON j = json::encode(initializerOnly());
    // The member has an initial value, "hls", but decoding does not fall back on it. A required
    // key that is missing is an error.
    j.erase("audioTransport");
    EXPECT_THROW(json::decode<SessionInfo>(j), DecodeError);
}

TEST(SessionInfo, NestedFailureNamesThePath)
{
    JSON j = json::encode(test::sampleSessionInfo());
    // The error path is built through the nesting, with the row index in brackets, so it tells
    // which language row was incomplete. The sample needs at least two rows for this.
    j["languages"][1].erase("voice");
    try {
        json::decode<SessionInfo>(j);
        // Reached only when decoding did not throw, which would otherwise go unnoticed.
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.path(), "languages[1].voice");
    }
    j = json::encode(test::sampleSessionInfo());
    j["source"] = "no language";
    EXPECT_THROW(json::decode<SessionInfo>(j), DecodeError);
}

TEST(SessionInfo, UnknownKeysAreIgnored)
{
    JSON j = json::encode(test::sampleSessionInfo());
    // A snapshot with additional keys stays readable, and the extra key leaves no trace in the
    // decoded value.
    j["fromANewerBuild"] = {{"x", 1}};
    EXPECT_EQ(json::decode<SessionInfo>(j), test::sampleSessionInfo());
}

TEST(SessionInfo, EmptyAndAbsentLanesDiffer)
{
    SessionInfo absent = initializerOnly();
    SessionInfo empty = absent;
    // No list and an empty list are different: the first writes no key, the second writes []. Both
    // survive the round trip as what they were.
    empty.lanes = std::vector<LaneStatus>{};
    EXPECT_NE(absent, empty);
    EXPECT_FALSE(json::encode(absent).contains("lanes"));
    EXPECT_EQ(json::encode(empty)["lanes"], JSON::array());
    EXPECT_EQ(json::decode<SessionInfo>(json::encode(empty)), empty);
}

TEST(SessionInfo, EqualityCoversRowsAndNaN)
{
    SessionInfo a = test::sampleSessionInfo();
    SessionInfo b = a;
    EXPECT_EQ(a, b);
    // Equality reaches into the nested rows, so one listener more in a single language makes the
    // snapshots differ.
    b.languages[2].listeners += 1;
    EXPECT_NE(a, b);
    // NaN is unequal to itself, so a snapshot holding one differs even from its own copy. Code
    // that compares snapshots to detect a change would see one each time.
    a.cpu = std::numeric_limits<double>::quiet_NaN();
    SessionInfo same = a;
    EXPECT_NE(a, same);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
