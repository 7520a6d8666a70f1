// A key that cannot be saved because no Secret Service answers: the page names the way to the
// file store instead of the bare failure, in both interface languages; other failures stay.

#include <gtest/gtest.h>

#include "app/connections/ConnectionsPageModel.hpp"
#include "app/shell/ShellTestSupport.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

TEST(KeyError, TheKeychainFailureSaysHowToUseTheFileStore)
{
    const std::string text = keyErrorText("Schlüsselbund: Speichern hat nicht geklappt");
    EXPECT_NE(text.find("KELVANELIVE_NO_KEYCHAIN=datei"), std::string::npos) << text;
    EXPECT_NE(text.find("Secret Service"), std::string::npos) << text;
    EXPECT_EQ(keyErrorText("Schlüssel sieht nicht richtig aus"), "Schlüssel sieht nicht richtig aus");
    ScopedEnglish english;
    const std::string en = keyErrorText("Schlüsselbund: Speichern hat nicht geklappt");
    EXPECT_TRUE(en.starts_with("No keyring reachable")) << en;
    EXPECT_NE(en.find("KELVANELIVE_NO_KEYCHAIN=datei"), std::string::npos) << en;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
