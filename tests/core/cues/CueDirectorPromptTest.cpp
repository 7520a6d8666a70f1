/*
 * Pins the exact wording of the cue director's prompt and the schema of its answer. The text comes
 * in a stable part, built from the running order and the song flow, and a volatile part, built
 * from a snapshot of the moment. Full texts are compared with golden files, while the checks
 * beside them name the details that matter most, such as rounding, order and placeholders.
 */
#include "core/cues/CueDirectorPrompt.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// One line per entry, with the id first; parts are indented below the verse they belong to and
// carry ids of their own.
const std::vector<std::string> cueDirectorLines{
    "v1 | vers | Matthäus 13,1-23 | \"An demselben Tage ging Jesus aus dem Hause\"",
    "  v1a | Matthäus 13,3-4 | \"Siehe, es ging ein Sämann aus, zu säen\"",
    "  v1b | Matthäus 13,5-6 | \"Einiges fiel auf felsigen Boden\"",
    "a1 | ansage | Die zweite Möglichkeit: felsiger Untergrund",
    "n1 | name | Anna Keller | Jugendreferentin",
};

TEST(CueDirectorPrompt, StableTextIsTheGoldenText)
{
    // Both texts share one golden file, joined directly, so the separation between them has to
    // come from the texts themselves.
    test::expectGolden("prompts/regie-stable.txt",
                       CueDirectorPrompt::stable(cueDirectorLines) +
                           CueDirectorPrompt::liedablauf({"1. Way Maker (4:52) | Intro 8T | Strophe 16T | Refrain 16T",
                                                          "2. Großer Gott (5:10) | Strophe 16T"}));
    // An empty running order must still leave a readable prompt: the list says "(none)" instead of
    // ending at the colon.
    const std::string empty = CueDirectorPrompt::stable({});
    EXPECT_NE(empty.find("use the part id as \"teil\"):\n(none)\n\nAnswer only with the JSON object"),
              std::string::npos);
    EXPECT_TRUE(empty.ends_with("Think briefly – a few sentences are enough."));
    // No songs give an empty string, so appending the result changes nothing.
    EXPECT_EQ(CueDirectorPrompt::liedablauf({}), "");
}

TEST(CueDirectorPrompt, EmptyState)
{
    // Most sections name their emptiness in words. The screen and the last plan have no
    // placeholder; their lines are left out altogether.
    EXPECT_EQ(CueDirectorPrompt::volatileText({}), "Transcript of the last 0 s (seconds before now, oldest first):\n"
                                                   "(nothing)\n"
                                                   "Being spoken now: (pause)\n"
                                                   "On air: nothing\n"
                                                   "Already shown earlier: nothing\n"
                                                   "Why you are asked now: ");
}

TEST(CueDirectorPrompt, FullStateIsTheGoldenText)
{
    CueDirectorPrompt::Snapshot z;
    // The first number is the age in seconds. The header rounds the oldest, 40.5, to 41; 12.4
    // becomes 12, and a sentence with the negative age -1 is shown as 0 seconds old.
    z.recentSentences = {
        {40.5, "Wir kommen zum zweiten Punkt."}, {12.4, "Jesus erzählt ein Gleichnis."}, {-1, "Hört zu!"}};
    z.partial = "lasst uns das lesen";
    z.onBroadcast = {"a1 Die zweite Möglichkeit (seit 20 s)"};
    z.hunches = {"v1a"};
    z.unchecked = {"v1b 0.6"};
    z.recentlyShown = {"n1", "v1"};
    z.screen = "Folie „Matthäus 13“";
    z.lastPlan = "v1a bei_beginn_lesen";
    z.occasion = "eine Bibelstelle wurde genannt";
    const std::string text = CueDirectorPrompt::volatileText(z);
    test::expectGolden("prompts/regie-volatile.txt", text);
    EXPECT_TRUE(text.starts_with("Transcript of the last 41 s"));
    EXPECT_NE(text.find("\n[-12 s] Jesus"), std::string::npos);
    EXPECT_NE(text.find("\n[-0 s] Hört zu!"), std::string::npos);
    EXPECT_LT(text.find("Screen in the room"), text.find("Your last plan"));
}

TEST(CueDirectorPrompt, SchemaIsTheGoldenSchema)
{
    const JSON schema = CueDirectorPrompt::schema();
    test::expectGolden("prompts/regie-schema.json", json::dumpPretty(schema) + "\n");
    // Both keys are required of the model, and a part may be null, which is how a step says it
    // means the whole entry.
    EXPECT_EQ(schema["required"], JSON::array({"naechste", "ausblenden"}));
    EXPECT_EQ(schema["properties"]["naechste"]["items"]["properties"]["teil"],
              JSON::parse(R"({"anyOf":[{"type":"string"},{"type":"null"}]})"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
