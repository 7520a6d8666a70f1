#include "core/control/Credentials.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Credentials, PasswordsAndTokensGiveTheirRoles)
{
    AppSettings s;
    s.adminPassword = "geheim";
    s.technikPassword = "technik";
    s.adminToken = "A";
    s.controlToken = "C";
    s.readToken = "R";
    EXPECT_EQ(credentials::passwordRole(s, "geheim"), Role::admin);
    EXPECT_EQ(credentials::passwordRole(s, "technik"), Role::technik);
    EXPECT_EQ(credentials::passwordRole(s, "Geheim"), std::nullopt);
    EXPECT_EQ(credentials::passwordRole(s, "geheim "), std::nullopt);
    EXPECT_EQ(credentials::passwordRole(s, ""), std::nullopt);
    s.technikPassword.clear();
    EXPECT_EQ(credentials::passwordRole(s, ""), std::nullopt);
    // The admin password wins where both are the same.
    s.technikPassword = "geheim";
    EXPECT_EQ(credentials::passwordRole(s, "geheim"), Role::admin);

    EXPECT_EQ(credentials::tokenRole(s, "A"), Role::admin);
    EXPECT_EQ(credentials::tokenRole(s, "C"), Role::technik);
    EXPECT_EQ(credentials::tokenRole(s, "R"), Role::read);
    EXPECT_EQ(credentials::tokenRole(s, "X"), std::nullopt);
    s.readToken.clear();
    EXPECT_EQ(credentials::tokenRole(s, ""), std::nullopt);

    EXPECT_TRUE(credentials::equalSecrets("abc", "abc"));
    EXPECT_FALSE(credentials::equalSecrets("abc", "abd"));
    EXPECT_FALSE(credentials::equalSecrets("abc", "abcd"));
}

TEST(Credentials, StampChangesWithThePasswordOnly)
{
    AppSettings s;
    s.adminPassword = "eins";
    s.technikPassword = "zwei";
    const auto admin = credentials::passwordStamp(s, Role::admin);
    EXPECT_EQ(admin.size(), 64u);
    EXPECT_EQ(credentials::passwordStamp(s, Role::admin), admin);
    EXPECT_NE(credentials::passwordStamp(s, Role::technik), admin);
    EXPECT_EQ(admin.find("eins"), std::string::npos);
    s.adminPassword = "drei";
    EXPECT_NE(credentials::passwordStamp(s, Role::admin), admin);
    s.adminPassword.clear();
    EXPECT_EQ(credentials::passwordStamp(s, Role::admin), "");
    EXPECT_EQ(credentials::passwordStamp(s, Role::read), "");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
