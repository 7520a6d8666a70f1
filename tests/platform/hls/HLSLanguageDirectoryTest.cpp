/*
 * Checks which language codes may name a folder, and that the folder stays below the given root.
 * The code test is a pure check of text; hlsLanguageDirectory() adds the root and follows links.
 */
#include "platform/hls/HLSLanguageDirectory.hpp"

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(HLSLanguageDirectory, OnlyLanguageCodesNameAFolder)
{
    struct Case {
        const char* code;
        bool ok;
    };
    // Accepted are two or three letters, then parts joined by single hyphens. Path pieces, a
    // one-letter part, one of nine letters, an underscore, a space and a non-ASCII letter are
    // refused.
    for (const Case& c : {Case{"en", true}, Case{"deu", true}, Case{"zh-Hans", true}, Case{"pt-BR", true},
                          Case{"sr-Latn-RS", true}, Case{"es-419", true}, Case{"e", false}, Case{"engl", false},
                          Case{"", false}, Case{"..", false}, Case{"../en", false}, Case{"en/x", false},
                          Case{"en-", false}, Case{"en-x", false}, Case{"en-abcdefghi", false}, Case{"en_US", false},
                          Case{"de ", false}, Case{"dé", false}, Case{"en--US", false}}) {
        EXPECT_EQ(isHLSFolderCode(c.code), c.ok) << c.code;
        // The root is new and empty each time, so an accepted code must give a path without a
        // folder made beforehand.
        test::TempDir root;
        EXPECT_EQ(hlsLanguageDirectory(root.path(), c.code).has_value(), c.ok) << c.code;
    }
}

TEST(HLSLanguageDirectory, AFolderLinkedOutsideTheRootIsRefused)
{
    test::TempDir root;
    test::TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), root / "en");
    EXPECT_FALSE(hlsLanguageDirectory(root.path(), "en"));
    std::filesystem::create_directory(root / "de");
    EXPECT_EQ(hlsLanguageDirectory(root.path(), "de"), root / "de");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
