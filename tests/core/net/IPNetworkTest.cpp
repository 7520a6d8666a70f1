/*
 * Checks what IPNetwork does with text: reading single addresses, reading networks in CIDR
 * notation, and deciding whether an address lies in a network. The tests walk tables of cases and
 * print the input that failed. IPv4 addresses written in IPv6 form turn up in all three tests,
 * because they have to behave like plain four-byte addresses throughout.
 */
#include "core/net/IPNetwork.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(IPNetwork, ParsesAddressesInTheirUsualForms)
{
    struct Case {
        const char* text;
        const char* printed; // nullptr: unreadable
    };
    const Case cases[] = {
        {"10.1.2.3", "10.1.2.3"},
        {"  10.1.2.3\t", "10.1.2.3"},
        {"fd00::1", "fd00::1"},
        {"[fe80::1%en0]", "fe80::1"},
        {"::ffff:10.1.2.3", "10.1.2.3"},
        {"10.0.0", nullptr},
        {"10.0.0.256", nullptr},
        {"", nullptr},
        {"[]", nullptr},
        {"10.1.2.3\n", nullptr},
        {"nicht", nullptr},
    };
    for (const auto& c : cases) {
        auto bytes = IPNetwork::parse(c.text);
        if (!c.printed) {
            EXPECT_FALSE(bytes) << c.text;
            continue;
        }
        ASSERT_TRUE(bytes) << c.text;
        EXPECT_EQ(IPNetwork::format(*bytes), c.printed) << c.text;
    }
    // The mapped form is cut down to four bytes, not kept as sixteen.
    EXPECT_EQ(IPNetwork::parse("::ffff:10.1.2.3")->size(), 4u);
    // Three bytes fit neither family; the answer is an empty string, not an exception.
    EXPECT_EQ(IPNetwork::format({1, 2, 3}), "");
}

TEST(IPNetwork, ReadsCIDRTextAndClearsHostBits)
{
    struct Case {
        const char* text;
        const char* normalized; // nullptr: no network
    };
    // Without a prefix the whole address counts, 32 or 128 bits. The prefix of a mapped address
    // counts in the 128-bit form, so 96 comes off: /120 becomes /24, and /90, being less than 96,
    // becomes /0.
    const Case cases[] = {
        {"10.20.0.7/24", "10.20.0.0/24"},
        {"10.3.5.9", "10.3.5.9/32"},
        {"10.0.0.0/+8", "10.0.0.0/8"},
        {"0.0.0.0/0", "0.0.0.0/0"},
        {"fd00::1/64", "fd00::/64"},
        {"fe80::1", "fe80::1/128"},
        {"::ffff:10.1.2.3/120", "10.1.2.0/24"},
        {"::ffff:10.1.2.3/90", "0.0.0.0/0"},
        {"10.1.2.3/7", "10.0.0.0/7"},
        {"10.1.2.3/23", "10.1.2.0/23"},
        {"10.0.0.0/", nullptr},
        {"/24", nullptr},
        {"10.0.0.0/33", nullptr},
        {"10.0.0.0/-1", nullptr},
        {"10.0.0.0/24/1", nullptr},
        {"10.0.0", nullptr},
        {"10.0.0.0/ 24", nullptr},
        {"10.0.0.0/2x", nullptr},
        {"::ffff:10.1.2.3/129", nullptr},
        {"fd00::/129", nullptr},
    };
    for (const auto& c : cases) {
        auto n = IPNetwork::fromCIDR(c.text);
        if (!c.normalized) {
            EXPECT_FALSE(n) << c.text;
            continue;
        }
        ASSERT_TRUE(n) << c.text;
        EXPECT_EQ(n->description(), c.normalized) << c.text;
    }
    // Host bits are gone before networks are compared, so both texts give the same value.
    EXPECT_EQ(IPNetwork::fromCIDR("10.20.0.7/24"), IPNetwork::fromCIDR("10.20.0.0/24"));
    EXPECT_FALSE(IPNetwork::make({10, 0, 0}, 8));
    EXPECT_FALSE(IPNetwork::make({10, 0, 0, 0}, 33));
}

TEST(IPNetwork, ContainmentKeepsTheFamiliesApart)
{
    const auto v4 = *IPNetwork::fromCIDR("10.20.0.0/24");
    const auto odd = *IPNetwork::fromCIDR("10.20.0.0/23");
    const auto v6 = *IPNetwork::fromCIDR("fd00::/16");
    const auto everything6 = *IPNetwork::fromCIDR("::/0");
    struct Case {
        const IPNetwork* network;
        const char* address;
        bool inside;
    };
    const Case cases[] = {
        {&v4, "10.20.0.17", true},  {&v4, "10.20.1.5", false},          {&odd, "10.20.1.5", true},
        {&odd, "10.20.2.1", false}, {&v4, "::ffff:10.20.0.9", true},    {&v6, "fd00:1::5", true},
        {&v6, "fe80::1", false},    {&everything6, "10.20.0.1", false}, {&v4, "fd00::1", false},
        {&v4, "kaputt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.network->contains(std::string_view(c.address)), c.inside) << c.address;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
