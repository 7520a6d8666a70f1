/*
 * Checks that a voice list reply is parsed into maps of four texts, without throwing on odd input.
 */
#include "core/voice/ElevenLabsVoices.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ElevenLabsVoices, ParseTakesTextsAndLeavesOthersEmpty)
{
    // An object stays in the list even if its fields have the wrong type; those become empty
    // texts. An entry that is no object, like the bare string, is skipped, so four entries give
    // three voices.
    const auto voices = ElevenLabsVoices::parse(R"({"voices": [
        {"voice_id": "a1", "name": "Anna", "category": "premade", "labels": {"gender": "female"}},
        {"voice_id": 7, "name": null, "labels": "none"},
        "not a voice",
        {"voice_id": "b2", "labels": {"gender": 3}}
    ]})");
    const std::vector<ElevenLabsVoices::Voice> expected{
        {{"id", "a1"}, {"name", "Anna"}, {"category", "premade"}, {"gender", "female"}},
        {{"id", ""}, {"name", ""}, {"category", ""}, {"gender", ""}},
        {{"id", "b2"}, {"name", ""}, {"category", ""}, {"gender", ""}},
    };
    EXPECT_EQ(voices, expected);
}

TEST(ElevenLabsVoices, ParseOfAnythingElseIsEmpty)
{
    for (const char* body : {"", "not json", "[]", R"({"voices": {}})", R"({"other": []})"})
        EXPECT_TRUE(ElevenLabsVoices::parse(body).empty()) << body;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
