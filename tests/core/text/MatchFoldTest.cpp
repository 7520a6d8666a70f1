#include "core/text/MatchFold.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The running order, slide texts and cue rules all match in this form, so the cases cover what
// each of them meets: ASCII words, ß in both cases, marks, digits and punctuation beyond ASCII.
TEST(MatchFoldTest, FoldsToWordsOfLettersAndDigits)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Jesus' Gebet – Teil 2!", "jesus gebet teil 2"},
        {"GROSSE Straße, ẞ", "grosse strasse ss"},
        {"Ökumene «Café» Noël", "okumene cafe noel"},
        {"Psalm 23,1–4", "psalm 23 1 4"},
        {" . . ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::foldForMatch(c.in), c.out) << c.in;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
