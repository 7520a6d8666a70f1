/*
 * Checks how the process picks its edition from an environment variable or the bundle id, and
 * which names, defaults and account address follow from that. The deciding functions take their
 * input as arguments, so one process can test both editions. The edition is fixed on first use,
 * while the account address is read again on every call.
 */
#include "core/edition/Edition.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Edition, OnlyExactlyOneSelectsKanzelfunk)
{
    struct Case {
        std::optional<std::string_view> env;
        std::optional<std::string_view> bundle;
        bool kanzelfunk;
    };
    // Only the exact text "1" counts; "true", "01" and a leading blank do not. With no variable
    // set, the matching bundle id selects the edition by itself.
    for (const Case& c : std::vector<Case>{{"1", std::nullopt, true},
                                           {"true", std::nullopt, false},
                                           {"yes", std::nullopt, false},
                                           {"01", std::nullopt, false},
                                           {" 1", std::nullopt, false},
                                           {std::nullopt, std::nullopt, false},
                                           {std::nullopt, Edition::kanzelfunkBundleID, true},
                                           {"0", "invalid.kelvane.live", false}})
        EXPECT_EQ(Edition::decideKanzelfunk(c.env, c.bundle), c.kanzelfunk) << c.env.value_or("(fehlt)");
}

TEST(Edition, EditionIsDecidedOncePerProcess)
{
    // This call fixes the edition before the variable is turned to the opposite value. Without it,
    // the changed variable could still decide.
    const bool first = Edition::isKanzelfunkEdition();
    ::setenv("KF_PRODUKT", first ? "0" : "1", 1);
    EXPECT_EQ(Edition::isKanzelfunkEdition(), first);
    // Both features belong to the other edition only, so each is the opposite of the flag.
    EXPECT_EQ(Edition::allowedStimmklonCreate(), !first);
    EXPECT_EQ(Edition::allowedAppleTranslation(), !first);
    EXPECT_EQ(Edition::name(), Edition::nameFor(first));
    ::unsetenv("KF_PRODUKT");
}

TEST(Edition, NamesAndTranslatorPerEdition)
{
    EXPECT_EQ(Edition::nameFor(true), "Kanzelfunk");
    EXPECT_EQ(Edition::nameFor(false), "Kelvane Live Translation");
    EXPECT_EQ(Edition::standardTranslatorFor(true), "konto");
    EXPECT_EQ(Edition::standardTranslatorFor(false), "claude");
}

TEST(Edition, AccountBasisAcceptsHTTPSAndLoopbackHTTPOnly)
{
    const std::string standard(Edition::standardAccountBasis);
    struct Case {
        std::optional<std::string_view> env;
        std::string expected;
    };
    // An accepted address comes back unchanged, with its capital letters and closing slash. Plain
    // http passes for loopback hosts only, not for one in a private network. A missing host, a
    // user name with password, another scheme, an empty text and an unset variable all give the
    // standard address.
    for (const Case& c : std::vector<Case>{
             {"https://konto.example.invalid/api", "https://konto.example.invalid/api"},
             {"HTTPS://konto.example.invalid", "HTTPS://konto.example.invalid"},
             {"http://127.0.0.1:8771", "http://127.0.0.1:8771"},
             {"http://localhost:9000/", "http://localhost:9000/"},
             {"http://[::1]:9000", "http://[::1]:9000"},
             {"http://konto.example.invalid", standard},
             {"http://10.0.0.5", standard},
             {"ftp://konto.example.invalid", standard},
             {"keine url", standard},
             {"https://", standard},
             {"https://nutzer:pw@konto.example.invalid", standard},
             {"", standard},
             {std::nullopt, standard},
         })
        EXPECT_EQ(std::string(Edition::accountBasisOff(c.env).buffer()), c.expected) << c.env.value_or("(fehlt)");
}

TEST(Edition, AccountBasisFollowsTheEnvironmentOnEveryCall)
{
    ::setenv("KF_KONTO_URL", "https://eins.example.invalid", 1);
    EXPECT_EQ(std::string(Edition::accountBasis().buffer()), "https://eins.example.invalid");
    ::setenv("KF_KONTO_URL", "kaputt", 1);
    // The text is no address, so the call falls back to the standard and does not keep the valid
    // value of the call before.
    EXPECT_EQ(std::string(Edition::accountBasis().buffer()), std::string(Edition::standardAccountBasis));
    ::unsetenv("KF_KONTO_URL");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
