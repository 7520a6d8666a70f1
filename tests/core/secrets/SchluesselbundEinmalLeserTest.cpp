#include "core/secrets/SchluesselbundEinmalLeser.hpp"

#include <gtest/gtest.h>

#include "core/secrets/SchluesselbundRegel.hpp"
#include "core/secrets/ServiceKeyText.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Leser = SchluesselbundEinmalLeser;

TEST(SchluesselbundEinmalLeser, StopsAskingAfterARefusalUntilReleased)
{
    int asked = 0;
    std::int32_t status = Leser::statusFehler;
    Leser leser([&] {
        ++asked;
        return std::pair{status, status == Leser::statusOk ? std::optional<std::string>("sk-key") : std::nullopt};
    });
    EXPECT_EQ(leser.lesen(), std::nullopt);
    EXPECT_TRUE(leser.istGesperrt());
    status = Leser::statusOk;
    EXPECT_EQ(leser.lesen(), std::nullopt);
    EXPECT_EQ(asked, 1);
    leser.entsperren();
    EXPECT_EQ(leser.lesen(), "sk-key");
    EXPECT_EQ(leser.lesen(), "sk-key");
    EXPECT_EQ(asked, 3); // nothing is cached
}

TEST(SchluesselbundEinmalLeser, AMissingItemDoesNotBlock)
{
    int asked = 0;
    Leser leser([&] {
        ++asked;
        return std::pair{Leser::statusNichtGefunden, std::optional<std::string>()};
    });
    EXPECT_EQ(leser.lesen(), std::nullopt);
    EXPECT_EQ(leser.lesen(), std::nullopt);
    EXPECT_FALSE(leser.istGesperrt());
    EXPECT_EQ(asked, 2);
}

TEST(SchluesselbundEinmalLeser, UnusableDataIsNoText)
{
    const std::optional<std::string> cases[] = {std::nullopt, std::string(), std::string("\xff\xfe")};
    for (const auto& data : cases) {
        Leser leser([&] { return std::pair{Leser::statusOk, data}; });
        EXPECT_EQ(leser.lesen(), std::nullopt);
        EXPECT_FALSE(leser.istGesperrt());
    }
}

TEST(SchluesselbundRegel, KeychainOnlyInTheChurchEditionWithoutTheSwitch)
{
    EXPECT_TRUE(SchluesselbundRegel::kelvaneEintraegeErlaubt(false, false));
    EXPECT_FALSE(SchluesselbundRegel::kelvaneEintraegeErlaubt(true, false));
    EXPECT_FALSE(SchluesselbundRegel::kelvaneEintraegeErlaubt(false, true));
    EXPECT_FALSE(SchluesselbundRegel::kelvaneEintraegeErlaubt(true, true));
    EXPECT_EQ(SchluesselbundRegel::kopplungsDienstFuer(false), "Kelvane Kopplung");
    EXPECT_EQ(SchluesselbundRegel::kopplungsDienstFuer(true), "Kanzelfunk-Kopplung");
}

TEST(ServiceKeyText, OnlyVisibleASCIICountsAsAKey)
{
    const struct {
        const char* text;
        std::optional<std::string> key;
    } cases[] = {
        {"sk-ant-abc123", "sk-ant-abc123"},
        {"  sk-ant-abc123\n", "sk-ant-abc123"},
        {"\t\r\n ", std::nullopt},
        {"", std::nullopt},
        {"sk-ant\r\nx-evil: 1", std::nullopt},
        {"sk-ant\x01"
         "abc",
         std::nullopt},
        {"sk ant", std::nullopt},
        {"sk-\xe2\x80\x8b"
         "ant",
         std::nullopt}, // zero-width space
        {"sk-\xc2\xa0"
         "ant",
         std::nullopt}, // no-break space
        {"schlüssel-123", std::nullopt},
        {"sk-\x7f", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ServiceKeyText::usable(c.text), c.key) << c.text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
