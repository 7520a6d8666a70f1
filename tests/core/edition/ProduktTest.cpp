#include "core/edition/Produkt.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(Produkt, OnlyExactlyOneSelectsKanzelfunk)
{
    struct Case {
        std::optional<std::string_view> env;
        std::optional<std::string_view> bundle;
        bool kanzelfunk;
    };
    for (const Case& c : std::vector<Case>{{"1", std::nullopt, true},
                                           {"true", std::nullopt, false},
                                           {"yes", std::nullopt, false},
                                           {"01", std::nullopt, false},
                                           {" 1", std::nullopt, false},
                                           {std::nullopt, std::nullopt, false},
                                           {std::nullopt, Produkt::kanzelfunkBundleID, true},
                                           {"0", "invalid.kelvane.live", false}})
        EXPECT_EQ(Produkt::entscheideKanzelfunk(c.env, c.bundle), c.kanzelfunk) << c.env.value_or("(fehlt)");
}

TEST(Produkt, EditionIsDecidedOncePerProcess)
{
    const bool first = Produkt::istKanzelfunk();
    ::setenv("KF_PRODUKT", first ? "0" : "1", 1);
    EXPECT_EQ(Produkt::istKanzelfunk(), first);
    EXPECT_EQ(Produkt::erlaubtStimmklonAnlegen(), !first);
    EXPECT_EQ(Produkt::erlaubtAppleUebersetzung(), !first);
    EXPECT_EQ(Produkt::name(), Produkt::nameFuer(first));
    ::unsetenv("KF_PRODUKT");
}

TEST(Produkt, NamesAndTranslatorPerEdition)
{
    EXPECT_EQ(Produkt::nameFuer(true), "Kanzelfunk");
    EXPECT_EQ(Produkt::nameFuer(false), "Kelvane Live Translation");
    EXPECT_EQ(Produkt::standardUebersetzerFuer(true), "konto");
    EXPECT_EQ(Produkt::standardUebersetzerFuer(false), "claude");
}

TEST(Produkt, KontoBasisAcceptsHTTPSAndLoopbackHTTPOnly)
{
    const std::string standard(Produkt::standardKontoBasis);
    struct Case {
        std::optional<std::string_view> env;
        std::string expected;
    };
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
        EXPECT_EQ(std::string(Produkt::kontoBasisAus(c.env).buffer()), c.expected) << c.env.value_or("(fehlt)");
}

TEST(Produkt, KontoBasisFollowsTheEnvironmentOnEveryCall)
{
    ::setenv("KF_KONTO_URL", "https://eins.example.invalid", 1);
    EXPECT_EQ(std::string(Produkt::kontoBasis().buffer()), "https://eins.example.invalid");
    ::setenv("KF_KONTO_URL", "kaputt", 1);
    EXPECT_EQ(std::string(Produkt::kontoBasis().buffer()), std::string(Produkt::standardKontoBasis));
    ::unsetenv("KF_KONTO_URL");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
