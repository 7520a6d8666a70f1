/*
 * Checks that an installed voice is matched to a language code by its language part, with or
 * without a region.
 */
#include "core/speakers/InstalledSystemVoice.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(InstalledSystemVoice, MatchesLanguageWithRegionOnly)
{
    struct Case {
        const char* language;
        const char* code;
        bool match;
    };
    // Case is ignored, and either a hyphen or an underscore may precede the region. A bare prefix
    // is not enough: "den" continues with a letter after "de", and "d" is shorter than the code.
    for (const Case& c :
         {Case{"de-DE", "de", true}, Case{"de_AT", "DE", true}, Case{"de", "de", true}, Case{"den", "de", false},
          Case{"en-GB", "de", false}, Case{"DE-de", "de-DE", true}, Case{"d", "de", false}})
        EXPECT_EQ((InstalledSystemVoice{c.language, "id", true, InstalledSystemVoice::Gender::male}.matches(c.code)),
                  c.match)
            << c.language << " " << c.code;
    EXPECT_EQ(toString(InstalledSystemVoice::Gender::unknown), "unknown");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
