/*
 * Checks the switch that pauses the lookahead: how the name of whoever set it is cleaned, its JSON
 * form and the small store that keeps it on disk. The store holds the current value in memory;
 * load replaces it from the file and replace sets it and writes it out. A bad or absent file ends
 * in the default, which is not paused.
 */
#include "core/records/LookaheadPause.hpp"

#include <gtest/gtest.h>

#include "core/cues/LookaheadPauseStore.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(LookaheadPauseTest, Clean)
{
    struct Case {
        std::optional<std::string> name;
        std::string expected;
    };
    const std::string eighty(80, 'x');
    // Control and format characters are removed, not turned into blanks, so "Anna\tBerg" becomes
    // "AnnaBerg". If nothing visible is left, the name is "API". The limit of 60 counts characters
    // as a reader sees them: 59 letters plus an "a" with its combining mark make 60, so the mark
    // stays with its letter and the "b" is cut.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, "API"},
             {"", "API"},
             {"  \n", "API"},
             {"Anna\a", "Anna"},
             {"Anna\tBerg", "AnnaBerg"},
             {" Technik\xE2\x80\x8B ", "Technik"}, // zero-width space is a format character
             {"Ton\xC2\xAD"
              "pult",
              "Tonpult"}, // soft hyphen
             {eighty, std::string(60, 'x')},
             {std::string(59, 'a') + "a\xCC\x88" + "b", std::string(59, 'a') + "a\xCC\x88"},
         }) {
        EXPECT_EQ(LookaheadPause::clean(c.name), c.expected);
    }
}

TEST(LookaheadPauseTest, JSONCoding)
{
    LookaheadPause paused{true, 1700000000.5, "Anna/Technik"};
    JSON j = json::encode(paused);
    EXPECT_EQ(json::dump(j), R"({"pausiert":true,"seit":1700000000.5,"von":"Anna/Technik"})");
    EXPECT_EQ(json::decode<LookaheadPause>(j), paused);
    EXPECT_EQ(json::dump(json::encode(LookaheadPause{})), R"({"pausiert":false})");

    EXPECT_EQ(json::decode<LookaheadPause>(JSON::parse(R"({"pausiert":true})")), (LookaheadPause{true, {}, {}}));
    // A missing "pausiert" is an error, and 1 is not taken for true.
    for (const char* bad : {R"({})", R"({"pausiert":true,"seit":"gestern"})", R"({"pausiert":1})"})
        EXPECT_THROW(json::decode<LookaheadPause>(JSON::parse(bad)), DecodeError) << bad;
}

TEST(LookaheadPauseStore, LoadsWhatWasStoredAndNothingElse)
{
    test::TempDir dir;
    auto store = LookaheadPauseStore::nextTo(dir.path() / "ablauf.json");
    EXPECT_EQ(store.path, dir.path() / "vorausschau-pause.json");
    store.load();
    EXPECT_EQ(store.pause, LookaheadPause{});
    // Only the first text is valid, and it leaves the store paused. The broken ones that follow
    // must therefore reset the value, not just leave the old one in place.
    for (const char* text :
         {R"({"pausiert":true})", R"({"seit":3})", R"({"pausiert":true,"seit":"gestern"})", "kaputt", ""}) {
        test::writeText(store.path, text);
        store.load();
        EXPECT_EQ(store.pause, (LookaheadPause{std::string(text) == R"({"pausiert":true})", {}, {}})) << text;
    }
}

TEST(LookaheadPauseStore, ReplaceWritesSortedPrettyJSONIntoANewFolder)
{
    test::TempDir dir;
    LookaheadPauseStore store(dir.path() / "neu" / "tiefer" / "vorausschau-pause.json");
    const LookaheadPause paused{true, 1700000000.5, "Anna/Technik"};
    store.replace(paused);
    EXPECT_EQ(store.pause, paused);
    const std::string text = test::readText(store.path);
    EXPECT_LT(text.find("\"pausiert\""), text.find("\"seit\""));
    EXPECT_LT(text.find("\"seit\""), text.find("\"von\""));
    EXPECT_NE(text.find("Anna/Technik"), std::string::npos);
    EXPECT_NE(text.find("\n  "), std::string::npos);
    // A second store on the same path shows that the value comes from the file and not from
    // memory.
    LookaheadPauseStore again(store.path);
    again.load();
    EXPECT_EQ(again.pause, paused);
    store.replace(LookaheadPause{});
    again.load();
    EXPECT_EQ(again.pause, LookaheadPause{});
}

TEST(LookaheadPauseStore, AFailedWriteStillChangesTheSwitch)
{
    test::TempDir dir;
    // A plain file stands where the store needs a folder, so the write cannot succeed.
    test::writeText(dir.path() / "datei", "x");
    LookaheadPauseStore store(dir.path() / "datei" / "vorausschau-pause.json");
    EXPECT_ANY_THROW(store.replace(LookaheadPause{true, 1.0, "API"}));
    // replace throws, yet the value in memory has changed: a caller that catches the error still
    // has the pause in effect, though it is not on disk.
    EXPECT_TRUE(store.pause.paused);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
