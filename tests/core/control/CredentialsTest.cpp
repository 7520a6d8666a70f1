/*
 * Pins how credentials maps a given password or token to a role, and how passwordStamp derives a
 * value from a role's password. Each test fills its own AppSettings and passes it to free
 * functions, so nothing is shared between tests. Passwords and tokens are looked up apart from
 * each other, and a secret that is empty in the settings must never match.
 */
#include "core/control/Credentials.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Credentials, PasswordsAndTokensGiveTheirRoles)
{
    AppSettings s;
    s.adminPassword = "geheim";
    s.technicianPassword = "technik";
    s.adminToken = "A";
    s.controlToken = "C";
    s.readToken = "R";
    EXPECT_EQ(credentials::passwordRole(s, "geheim"), Role::admin);
    EXPECT_EQ(credentials::passwordRole(s, "technik"), Role::technician);
    EXPECT_EQ(credentials::passwordRole(s, "Geheim"), std::nullopt);
    EXPECT_EQ(credentials::passwordRole(s, "geheim "), std::nullopt);
    EXPECT_EQ(credentials::passwordRole(s, ""), std::nullopt);
    // With this password empty, a plain comparison with the empty input would succeed and hand out
    // the technician role.
    s.technicianPassword.clear();
    EXPECT_EQ(credentials::passwordRole(s, ""), std::nullopt);
    // The admin password wins where both are the same.
    s.technicianPassword = "geheim";
    EXPECT_EQ(credentials::passwordRole(s, "geheim"), Role::admin);

    EXPECT_EQ(credentials::tokenRole(s, "A"), Role::admin);
    EXPECT_EQ(credentials::tokenRole(s, "C"), Role::technician);
    EXPECT_EQ(credentials::tokenRole(s, "R"), Role::read);
    EXPECT_EQ(credentials::tokenRole(s, "X"), std::nullopt);
    // Same rule for tokens: an unset token must not be reached by sending none.
    s.readToken.clear();
    EXPECT_EQ(credentials::tokenRole(s, ""), std::nullopt);

    EXPECT_TRUE(credentials::equalSecrets("abc", "abc"));
    EXPECT_FALSE(credentials::equalSecrets("abc", "abd"));
    EXPECT_FALSE(credentials::equalSecrets("abc", "abcd"));
}

// A token or password is compared whole: a prefix, an extension or a near miss gives no role;
// the same text with its accents composed otherwise does.
TEST(Credentials, OnlyTheWholeSecretGivesItsRole)
{
    AppSettings s;
    s.adminPassword = "Gr\u00fc\u00dfGott-2024";
    s.adminToken = "3f9a1c7e5b2d8f4a6c0e9b1d3f5a7c9e";
    s.readToken = "7c9e3f9a1c7e5b2d8f4a6c0e9b1d3f5a";
    // Each row is tried as a password and as a token, so a secret given to the wrong lookup must
    // yield no role. The upper-case row shows that tokens are case-sensitive. The last row moves
    // the leading 3 to the end, which keeps length and characters but not their order.
    const struct {
        std::string given;
        std::optional<Role> password;
        std::optional<Role> token;
    } cases[] = {
        {s.adminPassword, Role::admin, std::nullopt},
        {"Gru\u0308\u00dfGott-2024", Role::admin, std::nullopt},
        {s.adminPassword.substr(0, s.adminPassword.size() - 1), std::nullopt, std::nullopt},
        {s.adminPassword + "5", std::nullopt, std::nullopt},
        {s.adminToken, std::nullopt, Role::admin},
        {s.readToken, std::nullopt, Role::read},
        {s.adminToken.substr(0, 31), std::nullopt, std::nullopt},
        {s.adminToken.substr(0, 1), std::nullopt, std::nullopt},
        {s.adminToken + "0", std::nullopt, std::nullopt},
        {"3F9A1C7E5B2D8F4A6C0E9B1D3F5A7C9E", std::nullopt, std::nullopt},
        {s.adminToken.substr(1) + "3", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The input is added to the message because all rows fail at the same line.
        EXPECT_EQ(credentials::passwordRole(s, c.given), c.password) << c.given;
        EXPECT_EQ(credentials::tokenRole(s, c.given), c.token) << c.given;
    }
    // A role without a token is never reached, by nothing or by anything.
    EXPECT_EQ(credentials::tokenRole(s, " "), std::nullopt);
}

TEST(Credentials, StampChangesWithThePasswordOnly)
{
    AppSettings s;
    s.adminPassword = "eins";
    s.technicianPassword = "zwei";
    const auto admin = credentials::passwordStamp(s, Role::admin);
    EXPECT_EQ(admin.size(), 64u);
    EXPECT_EQ(credentials::passwordStamp(s, Role::admin), admin);
    EXPECT_NE(credentials::passwordStamp(s, Role::technician), admin);
    // The stamp must not carry the password in readable form.
    EXPECT_EQ(admin.find("eins"), std::string::npos);
    s.adminPassword = "drei";
    EXPECT_NE(credentials::passwordStamp(s, Role::admin), admin);
    // Without a password there is no stamp, and the read role gives an empty one as well.
    s.adminPassword.clear();
    EXPECT_EQ(credentials::passwordStamp(s, Role::admin), "");
    EXPECT_EQ(credentials::passwordStamp(s, Role::read), "");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
