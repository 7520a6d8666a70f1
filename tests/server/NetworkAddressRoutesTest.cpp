/*
 * Checks which IPv4 addresses of the machine are offered to clients and in which order. Three
 * tests call the address functions directly, on literal strings, a ready-made list and a
 * hand-linked ifaddrs list, so they do not depend on the machine. The last starts a server and
 * asks the HTTP route, then pins the exact JSON by a direct call with fixed input.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/net/SystemAddressSource.hpp"
#include "core/util/JSON.hpp"
#include "server/LANAddresses.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(LANAddresses, PrivateRanges)
{
    const std::pair<const char*, bool> cases[] = {
        {"10.0.0.1", true},    {"172.15.0.1", false}, {"172.16.0.1", true},   {"172.31.255.255", true},
        {"172.32.0.1", false}, {"192.168.4.2", true}, {"192.169.0.1", false}, {"100.64.0.1", false},
        {"10.0.0", false},     {"10.0.0.1.5", false}, {"10..0.0.1", true},    {"a.b.c.d", false},
        {"", false},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(LANAddresses::isPrivate(address), expected) << address;
}

TEST(LANAddresses, RanksPrivateEnFirstThenOtherEnThenOthersThenPublic)
{
    // Input order deliberately scrambled; the expected order is the display order.
    const std::vector<LANAddress> input = {
        {"en0", "100.64.0.1", false}, {"bridge0", "100.64.0.2", false}, {"bridge0", "192.168.2.1", true},
        {"en5", "10.1.0.1", true},    {"en1", "192.168.1.20", true},    {"en0", "192.168.1.10", true},
        {"eth0", "172.16.0.5", true}, {"en0", "10.0.0.9", true},
    };
    const std::vector<LANAddress> expected = {
        {"en0", "192.168.1.10", true},    {"en0", "10.0.0.9", true},        {"en1", "192.168.1.20", true},
        {"en5", "10.1.0.1", true},        {"bridge0", "192.168.2.1", true}, {"eth0", "172.16.0.5", true},
        {"bridge0", "100.64.0.2", false}, {"en0", "100.64.0.1", false},
    };
    EXPECT_EQ(LANAddresses::sorted(input), expected);
}

struct FakeLANIfaddr {
    ifaddrs entry{};
    sockaddr_in address{};
    sockaddr_in6 address6{};
};

TEST(LANAddresses, KeepsTheSystemsOrderPerInterfaceAndDropsRepeats)
{
    // Held by pointer because the nodes refer to each other: when the vector grows, the nodes stay
    // where they are and ifa_next and ifa_addr remain valid.
    std::vector<std::unique_ptr<FakeLANIfaddr>> items;
    auto add = [&](const char* name, const char* address, unsigned flags) {
        auto item = std::make_unique<FakeLANIfaddr>();
        item->entry.ifa_name = const_cast<char*>(name);
        item->entry.ifa_flags = flags;
        if (std::strchr(address, ':')) {
            item->address6.sin6_family = AF_INET6;
            inet_pton(AF_INET6, address, &item->address6.sin6_addr);
            item->entry.ifa_addr = reinterpret_cast<sockaddr*>(&item->address6);
        } else {
            item->address.sin_family = AF_INET;
            inet_pton(AF_INET, address, &item->address.sin_addr);
            item->entry.ifa_addr = reinterpret_cast<sockaddr*>(&item->address);
        }
        // The last node keeps the null ifa_next from its initialisation, which ends the list.
        if (!items.empty()) items.back()->entry.ifa_next = &item->entry;
        items.push_back(std::move(item));
    };
    const unsigned up = IFF_UP | IFF_RUNNING;
    add("wlan0", "192.168.1.30", up);
    add("wlan0", "192.168.1.7", up);
    add("lo", "127.0.0.1", up | IFF_LOOPBACK);
    add("eth0", "169.254.3.3", up);
    add("eth1", "10.9.0.1", IFF_UP); // cable unplugged
    add("eth0", "fe80::1", up);
    add("wlan0", "192.168.1.30", up);
    add("tun0", "100.64.0.1", up);
    const auto addresses = LANAddresses::from(net::usableIPv4From(&items.front()->entry));
    const std::vector<LANAddress> expected = {
        {"wlan0", "192.168.1.30", true}, {"wlan0", "192.168.1.7", true}, {"tun0", "100.64.0.1", false}};
    EXPECT_EQ(addresses, expected);
    // Encoding the struct names the flag isPrivate, whereas the route's body calls it private.
    EXPECT_EQ(json::encode(expected[0]),
              JSON::parse(R"({"address":"192.168.1.30","interface":"wlan0","isPrivate":true})"));
}

TEST(NetworkAddressEndpoint, ListsThePortAndTheAddressesWithThePrivateFlag)
{
    test::RunningServer s;
    s.setTokens({{"technik", Role::technician}, {"lesen", Role::read}});
    EXPECT_EQ(test::get(s.port, "/api/network/addresses").status, 401);
    EXPECT_EQ(test::get(s.port, "/api/network/addresses", {"Authorization: Bearer lesen"}).status, 403);
    const auto r = test::get(s.port, "/api/network/addresses", {"Authorization: Bearer technik"});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    const JSON body = JSON::parse(r.body);
    EXPECT_EQ(body["port"].get<int>(), s.port);
    ASSERT_TRUE(body["addresses"].is_array());
    // The host's own addresses are unknown here and may be none, so the loop checks just the shape
    // of each entry.
    for (const auto& a : body["addresses"]) {
        EXPECT_EQ(a.size(), 3u);
        EXPECT_TRUE(a["interface"].is_string());
        EXPECT_TRUE(a["address"].is_string());
        EXPECT_TRUE(a["private"].is_boolean());
    }
    EXPECT_EQ(networkAddressesBody(8080, {}), R"({"addresses":[],"port":8080})");
    EXPECT_EQ(networkAddressesBody(8080, {{"eth0", "10.0.0.2", true}}),
              R"({"addresses":[{"address":"10.0.0.2","interface":"eth0","private":true}],"port":8080})");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
