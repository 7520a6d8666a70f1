#include "core/secrets/EmbeddedKeys.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

TEST(EmbeddedKeys, TheInstallationsKeyFileCountsOnlyWhenOnlyItsOwnerMayReadIt)
{
    test::TempDir dir;
    const auto file = dir.path() / "keys.json";
    test::writeText(file, R"({"claude": " sk-ant-1 \n", "elevenlabs": "sk_e", "tunnel": 3})");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const auto slots = EmbeddedKeys::fromFile(file);
    EXPECT_EQ(slots.claudeKey, "sk-ant-1");
    EXPECT_EQ(slots.elevenLabsKey, "sk_e");
    EXPECT_FALSE(slots.tunnelToken);
    EXPECT_FALSE(slots.uploadToken);

    fs::permissions(file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    EXPECT_FALSE(EmbeddedKeys::fromFile(file).claudeKey) << "readable by others";
    EXPECT_FALSE(EmbeddedKeys::fromFile(dir.path() / "missing.json").claudeKey);
    test::writeText(dir.path() / "broken.json", "{nope");
    fs::permissions(dir.path() / "broken.json", fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_FALSE(EmbeddedKeys::fromFile(dir.path() / "broken.json").elevenLabsKey);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
