/*
 * Pins down the JSON form of the status records and some values worked out for them. The coding
 * tests give a filled record to a shared helper along with two lists of keys, the fixed ones and
 * the optional ones. Other tests encode records with empty optionals and check that those keys are
 * missing. The rest covers countdown texts, level names, initial values and the cost limit.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/pipeline/RuntimeFormat.hpp"
#include "core/pipeline/StatusSamples.hpp"
#include "core/records/LanguageStatus.hpp"
#include "core/records/OnlineStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/records/SpeakerStatus.hpp"
#include "core/records/TestPlayerStatus.hpp"
#include "core/records/VoiceDirectorStatus.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(StatusRecords, LanguageStatusCoding)
{
    test::expectCoding(test::sampleLanguageStatus(),
                       {"code", "name", "rtl", "audio", "active", "readers", "listeners", "voice"},
                       {"textLatency", "audioLatency", "always", "textStopIn", "voiceStopIn", "voiceRunning",
                        "voicePaid", "translator", "onDevice"});
}

TEST(StatusRecords, LanguageStatusRuntimeFields)
{
    LanguageStatus row("ar", "العربية", true, false, true, 1, 0, std::nullopt, std::nullopt, "");
    // An optional without a value leaves its key out instead of writing null, while the empty
    // voice text still gets its key.
    EXPECT_EQ(test::keysOf(json::encode(row)),
              (std::set<std::string>{"code", "name", "rtl", "audio", "active", "readers", "listeners", "voice"}));

    // withRuntime returns a new row and leaves the old one as it was, so row can serve again
    // below. Seconds are cut to one decimal: 12.345 becomes 12.3.
    LanguageStatus run = row.withRuntime(false, std::nullopt, 12.345, true);
    JSON j = json::encode(run);
    EXPECT_EQ(j["always"], false);
    EXPECT_EQ(j["voiceStopIn"], 12.3);
    EXPECT_EQ(j["voiceRunning"], true);
    EXPECT_FALSE(j.contains("textStopIn"));
    EXPECT_FALSE(j.contains("voicePaid"));

    // Halves away from zero.
    EXPECT_EQ(row.withRuntime(true, 1.25, 0.04, false).textStopIn, 1.3);
    // Read from the field and not from the JSON, which shows that withRuntime itself rounds. 0.04
    // becomes 0.0 and stays a value; it does not turn into a missing one.
    EXPECT_EQ(row.withRuntime(true, 1.25, 0.04, false).voiceStopIn, 0.0);

    LanguageStatus paid = run.withVoicePaid(true);
    EXPECT_EQ(paid.voicePaid, true);
    // New runtime values leave voicePaid alone, so refreshing a row does not lose it. Passing
    // nullopt to withVoicePaid takes it away again.
    EXPECT_EQ(paid.withRuntime(true, 1, 2, false).voicePaid, true);
    EXPECT_EQ(paid.withVoicePaid(std::nullopt).voicePaid, std::nullopt);
}

TEST(StatusRecords, Countdown)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are rounded up before the unit is chosen. 119.01 becomes 120 and so reads 2:00 min,
    // and 3599.5 becomes 3600 and reads 1:00 h. Hours show minutes and drop the seconds: 3661
    // gives 1:01 h. Negative values count as 0, but negative infinity gets the dash, like the
    // other values that are not finite.
    for (const Case& c : std::vector<Case>{{0, "0 s"},
                                           {-3, "0 s"},
                                           {0.0001, "1 s"},
                                           {45, "45 s"},
                                           {119.0, "119 s"},
                                           {119.01, "2:00 min"},
                                           {3599, "59:59 min"},
                                           {3599.5, "1:00 h"},
                                           {3661, "1:01 h"},
                                           {5400, "1:30 h"},
                                           {std::nan(""), "–"},
                                           {inf, "–"},
                                           {-inf, "–"}}) {
        EXPECT_EQ(RuntimeFormat::countdown(c.seconds), c.text) << c.seconds;
    }
}

TEST(StatusRecords, ResourceLevelRawValues)
{
    // Names match by exact case. A plain lookup answers an unknown name with an empty result,
    // whereas decoding throws.
    EXPECT_EQ(enumFromString<ResourceLevel>("red"), ResourceLevel::red);
    EXPECT_EQ(enumFromString<ResourceLevel>("Red"), std::nullopt);
    EXPECT_EQ(json::encode(ResourceLevel::yellow), "yellow");
    EXPECT_THROW(json::decode<ResourceLevel>(JSON("Red")), DecodeError);
}

TEST(StatusRecords, SpeakerAndTestPlayerCoding)
{
    test::expectCoding(SpeakerStatus{"male", "p1", "Pfarrer", true, "bereit", {{"p1", "Pfarrer", true}}, {{"p1", 0.7}}},
                       {"mode", "detecting", "model", "profiles", "scores"}, {"currentID", "currentName"});
    test::expectCoding(SpeakerStatusProfile{"p1", "Pfarrer", true}, {"id", "name", "enrolled"}, {});
    test::expectCoding(TestPlayerStatus{"t1", "a.mp4", 1.5, 10.2, true, false}, {"name", "position", "video", "ended"},
                       {"id", "duration"});

    SpeakerStatus initial;
    EXPECT_EQ(initial.mode, "auto");
    EXPECT_EQ(initial.model, "idle");
}

TEST(StatusRecords, OnlineStatusCoding)
{
    // The error text is empty here and its key is still among the fixed ones: no error is written
    // as "", not left out.
    test::expectCoding(OnlineStatus{true, "online", 2, "", "https://live.example.org"},
                       {"enabled", "state", "connections", "error", "address"}, {});
}

TEST(StatusRecords, RecognizerStatusCoding)
{
    test::expectCoding(RecognizerStatus{"", "Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen"},
                       {"name"}, {"problem"});
    // Whole objects are compared, so a problem written as null would fail here.
    EXPECT_EQ(json::encode(RecognizerStatus{"Whisper base", std::nullopt}), JSON({{"name", "Whisper base"}}));
}

TEST(StatusRecords, VoiceDirectorCoding)
{
    test::expectCoding(test::sampleVoiceDirectorStatus(),
                       {"mode", "automatic", "state", "detected", "sound", "soundGate", "dropped", "passed",
                        "costPerMinute", "sessionUSD", "costLimitUSD", "costBlocked", "macVoices", "languages",
                        "cards"},
                       {"speakerID", "speakerName", "gender", "macSeconds", "macRatio"});
    test::expectCoding(VoiceLangStatus{"fr", "Français", "nur Text", false, 0, false},
                       {"code", "name", "voice", "paid", "listeners", "hearing"}, {});
    test::expectCoding(VoiceDirectorCard{"c1", "Gast", false, "male", false, "/api/speakers/c1/photo?v=2"},
                       {"id", "name", "enrolled", "gender", "hasClone"}, {"photo"});
}

TEST(StatusRecords, VoiceDirectorInitialValues)
{
    // Any key added, dropped or renamed breaks this comparison. The optional keys, such as
    // speakerID and macRatio, are not in the expected text, so a new status must leave them unset.
    JSON expected = json::parse(R"({"mode":"auto","automatic":true,"state":"male","detected":"","sound":"",
        "soundGate":true,"dropped":0,"passed":0,"costPerMinute":0,"sessionUSD":0,"costLimitUSD":10,
        "costBlocked":false,"macVoices":"idle","languages":[],"cards":[]})");
    EXPECT_EQ(json::encode(VoiceDirectorStatus{}), expected);
}

TEST(StatusRecords, CostBlocked)
{
    // The limit comes first, the amount spent second. Reaching the limit is enough to block, and
    // nothing is rounded beforehand: 9.999 of 10 still passes. A limit of 0 or below means there
    // is none, so even 1000 does not block.
    EXPECT_TRUE(VoiceDirectorStatus::isCostBlocked(10, 10));
    EXPECT_TRUE(VoiceDirectorStatus::isCostBlocked(10, 10.004));
    EXPECT_FALSE(VoiceDirectorStatus::isCostBlocked(10, 9.999));
    EXPECT_FALSE(VoiceDirectorStatus::isCostBlocked(0, 0));
    EXPECT_FALSE(VoiceDirectorStatus::isCostBlocked(0, 1000));
    EXPECT_FALSE(VoiceDirectorStatus::isCostBlocked(-1, 1000));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
