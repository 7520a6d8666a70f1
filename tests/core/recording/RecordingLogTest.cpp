/*
 * Writes a recording log as JSON text, reads it back and expects an equal log. One fully filled
 * sample feeds the tests, which then remove or damage single members to show what may be absent
 * and what makes decoding fail.
 */
#include "core/recording/RecordingLog.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The optional members are set, and of the two gaps one is closed and one still open, so the round
// trip covers both forms.
RecordingLog sampleLog()
{
    RecordingLog log;
    log.startedAt = 1797237000;
    log.finishedAt = 1797240600;
    log.scenes = {{0, Scene::sermon}, {100, Scene::pause}};
    log.gaps = {{100, 200.5, "scene"}, {300, std::nullopt, "switch"}};
    log.languages = {"en", "fr"};
    log.listeners = {{61, {{"en", 3}}}};
    log.engines = RecordingLog::Engines{"claude", {{"en", "espeak/en"}}};
    log.errors = {{5, "WebVTT x konnte nicht geschrieben werden: ..."}};
    log.audioSeconds = 3600.25;
    log.audioBitRate = 64000;
    log.sentenceCount = 12;
    return log;
}

TEST(RecordingLog, RoundTripsWithISODatesAndEscapedSlashes)
{
    const RecordingLog log = sampleLog();
    const std::string text = recordingFileText(JSON(log));
    EXPECT_NE(text.find(R"("startedAt": "2026-12-14T08:30:00Z")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("finishedAt": "2026-12-14T09:30:00Z")"), std::string::npos);
    // The file text writes a slash as \/, which JSON treats as the same character, so parsing
    // gives back "espeak/en".
    EXPECT_NE(text.find(R"(espeak\/en)"), std::string::npos);
    EXPECT_EQ(text.find("espeak/en"), std::string::npos);
    // Sorted keys: "audioBitRate" comes first, "startedAt" last.
    EXPECT_LT(text.find("audioBitRate"), text.find("audioSeconds"));
    EXPECT_LT(text.find("sentenceCount"), text.find("startedAt"));
    EXPECT_EQ(JSON::parse(text).get<RecordingLog>(), log);
}

TEST(RecordingLog, OptionalMembersStayAway)
{
    RecordingLog log = sampleLog();
    log.finishedAt.reset();
    log.engines.reset();
    log.gaps = {{1, std::nullopt, "switch"}};
    const JSON j = log;
    EXPECT_FALSE(j.contains("finishedAt"));
    EXPECT_FALSE(j.contains("engines"));
    EXPECT_FALSE(j["gaps"][0].contains("end"));
    EXPECT_EQ(j.get<RecordingLog>(), log);
}

TEST(RecordingLog, DecodingNamesTheMissingKey)
{
    JSON j = sampleLog();
    j.erase("sentenceCount");
    try {
        (void)j.get<RecordingLog>();
        // Reached only if decoding did not throw; the error must carry the name of the erased key
        // as its path.
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.path(), "sentenceCount");
    }
    // The sample is rebuilt first, otherwise the missing sentenceCount would cause the error. What
    // must fail here is the date without its closing Z.
    j = sampleLog();
    j["startedAt"] = "2026-12-14T08:30:00";
    EXPECT_THROW((void)j.get<RecordingLog>(), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
