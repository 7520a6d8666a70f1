/*
 * Checks the pause state of the lookahead: how the name of whoever paused it is cleaned, and how
 * the state is written to and read from JSON.
 */
#include "core/cues/VorausschauPause.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(VorausschauPauseTest, Clean)
{
    struct Case {
        std::optional<std::string> name;
        std::string expected;
    };
    const std::string eighty(80, 'x');
    // Nothing, an empty text and blanks alone become "API". Control and format characters are
    // dropped without a space in their place, hence "AnnaBerg". The limit is 60 visible
    // characters: in the last case the 60th is an "a" with a combining mark, which stays whole,
    // and the "b" goes.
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
        EXPECT_EQ(VorausschauPause::clean(c.name), c.expected);
    }
}

TEST(VorausschauPauseTest, JSONCoding)
{
    VorausschauPause paused{true, 1700000000.5, "Anna/Technik"};
    JSON j = json::encode(paused);
    EXPECT_EQ(json::dump(j), R"({"pausiert":true,"seit":1700000000.5,"von":"Anna/Technik"})");
    EXPECT_EQ(json::decode<VorausschauPause>(j), paused);
    // Absent values are left out when writing and may be missing when reading.
    EXPECT_EQ(json::dump(json::encode(VorausschauPause{})), R"({"pausiert":false})");

    EXPECT_EQ(json::decode<VorausschauPause>(JSON::parse(R"({"pausiert":true})")), (VorausschauPause{true, {}, {}}));
    // "pausiert" is required and must be a real boolean, so 1 is refused; an optional value that
    // is present must still have the right type.
    for (const char* bad : {R"({})", R"({"pausiert":true,"seit":"gestern"})", R"({"pausiert":1})"})
        EXPECT_THROW(json::decode<VorausschauPause>(JSON::parse(bad)), DecodeError) << bad;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
