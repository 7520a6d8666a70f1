#include "core/secrets/KeychainOneShotReader.hpp"

#include <gtest/gtest.h>

#include "core/secrets/KeychainRule.hpp"
#include "core/secrets/ServiceKeyText.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Reader = KeychainOneShotReader;

TEST(KeychainOneShotReader, StopsAskingAfterARefusalUntilReleased)
{
    int asked = 0;
    std::int32_t status = Reader::statusError;
    Reader reader([&] {
        ++asked;
        return std::pair{status, status == Reader::statusOk ? std::optional<std::string>("sk-key") : std::nullopt};
    });
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_TRUE(reader.isLocked());
    status = Reader::statusOk;
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_EQ(asked, 1);
    reader.unlock();
    EXPECT_EQ(reader.read(), "sk-key");
    EXPECT_EQ(reader.read(), "sk-key");
    EXPECT_EQ(asked, 3); // nothing is cached
}

TEST(KeychainOneShotReader, AMissingItemDoesNotBlock)
{
    int asked = 0;
    Reader reader([&] {
        ++asked;
        return std::pair{Reader::statusNotFound, std::optional<std::string>()};
    });
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_FALSE(reader.isLocked());
    EXPECT_EQ(asked, 2);
}

TEST(KeychainOneShotReader, UnusableDataIsNoText)
{
    const std::optional<std::string> cases[] = {std::nullopt, std::string(), std::string("\xff\xfe")};
    for (const auto& data : cases) {
        Reader reader([&] { return std::pair{Reader::statusOk, data}; });
        EXPECT_EQ(reader.read(), std::nullopt);
        EXPECT_FALSE(reader.isLocked());
    }
}

TEST(KeychainRule, KeychainOnlyInTheChurchEditionWithoutTheSwitch)
{
    EXPECT_TRUE(KeychainRule::kelvaneEntriesAllowed(false, false));
    EXPECT_FALSE(KeychainRule::kelvaneEntriesAllowed(true, false));
    EXPECT_FALSE(KeychainRule::kelvaneEntriesAllowed(false, true));
    EXPECT_FALSE(KeychainRule::kelvaneEntriesAllowed(true, true));
    EXPECT_EQ(KeychainRule::couplingServiceFor(false), "Kelvane Kopplung");
    EXPECT_EQ(KeychainRule::couplingServiceFor(true), "Kanzelfunk-Kopplung");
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
