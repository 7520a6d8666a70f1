/*
 * Checks how the list of addresses for guests is put together and which of the computer's own
 * addresses may enter it. build merges the typed domain, the local name, the own addresses and the
 * online URL in a fixed order, and each entry then forms its guest and admin links.
 * OwnAddress::from filters and sorts raw interface records into the kind of list that build takes.
 * The inputs are literals, so the results do not depend on the network of the machine running the
 * tests.
 */
#include "engine/online/AddressEntry.hpp"

#include <gtest/gtest.h>

#include "engine/online/OwnAddress.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The port is the one the server listens on, not the typed one. An empty expected means that the
// text gives no domain entry.
struct DomainCase {
    std::string typed;
    int port;
    std::optional<AddressEntry> expected;
};

TEST(AddressEntry, TheDomainEntryTakesSchemeAndPortAsTyped)
{
    const auto domain = [](std::string host, std::string scheme, std::optional<int> port) {
        return std::optional<AddressEntry>(
            AddressEntry{"domain", AddressKind::domain, "Domain", std::move(host), std::move(scheme), port});
    };
    const std::vector<DomainCase> cases{
        {"kirche.example:8080", 8080, domain("kirche.example", "http", 8080)},
        {"kirche.example", 80, domain("kirche.example", "http", std::nullopt)},
        {"kirche.example", 8081, domain("kirche.example", "http", 8081)},
        {" \tkirche.example\t ", 8081, domain("kirche.example", "http", 8081)},
        {"https://kirche.example", 8080, domain("kirche.example", "https", std::nullopt)},
        {"https://kirche.example:443", 8080, domain("kirche.example", "https", std::nullopt)},
        {"http://kirche.example:443", 8080, domain("kirche.example", "http", 443)},
        {"http://kirche.example:80", 8080, domain("kirche.example", "http", std::nullopt)},
        {"http://kirche.example", 8080, domain("kirche.example", "http", std::nullopt)},
        {"192.168.1.20", 8080, std::nullopt},
        {"http://192.168.1.20:8080", 8080, std::nullopt},
        {"", 8080, std::nullopt},
        {"   ", 8080, std::nullopt},
        {"kirche beispiel", 8080, std::nullopt},
        {"http://", 8080, std::nullopt},
    };
    for (const auto& c : cases) {
        // The other sources are left out, so the list can hold the domain entry or nothing.
        // Numeric addresses, blanks inside the name and a scheme without a host give nothing.
        const auto list = AddressEntry::build(c.typed, c.port, {}, std::nullopt, std::nullopt);
        if (!c.expected) {
            EXPECT_TRUE(list.empty()) << c.typed;
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << c.typed;
        EXPECT_EQ(list[0], *c.expected) << c.typed;
    }
}

// The order is domain, local name, own addresses as given, online. Other code may find entries by
// id, where "ip-" is followed by the interface name.
TEST(AddressEntry, TheListComesInItsOrderWithLinks)
{
    const std::vector<OwnAddress> own{{"eth0", "Ethernet", "10.0.0.5"}, {"wlan0", "WLAN", "10.0.1.7"}};
    const auto list = AddressEntry::build("kirche.example", 8080, own, "kirchen-pc.local",
                                          std::string("https://online.kirche.example:8443/pfad"));
    ASSERT_EQ(list.size(), 5u);
    std::vector<std::string> ids;
    for (const auto& e : list) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"domain", "mdns", "ip-eth0", "ip-wlan0", "online"}));
    EXPECT_EQ(list[1], (AddressEntry{"mdns", AddressKind::mdns, "Name im Netz", "kirchen-pc.local", "http", 8080}));
    EXPECT_EQ(list[2].label, "Ethernet");
    EXPECT_EQ(list[2].guestURL(), "http://10.0.0.5:8080");
    EXPECT_EQ(list[2].adminURL(), "http://10.0.0.5:8080/admin");
    // Just the host of the online URL is kept: its port 8443 and its path are dropped and the
    // scheme is https. There is no admin link for it.
    EXPECT_EQ(list[4],
              (AddressEntry{"online", AddressKind::online, "Online", "online.kirche.example", "https", std::nullopt}));
    EXPECT_EQ(list[4].guestURL(), "https://online.kirche.example");
    EXPECT_EQ(list[4].adminURL(), std::nullopt);
    // A host passed to guestURL replaces the entry's own, while scheme and port stay.
    EXPECT_EQ(list[0].guestURL("10.0.0.5"), "http://10.0.0.5:8080");

    const auto port80 = AddressEntry::build("", 80, own, "kirchen-pc.local", std::nullopt);
    for (const auto& e : port80) EXPECT_EQ(e.port, std::nullopt) << e.id;
    EXPECT_EQ(port80[0].adminURL(), "http://kirchen-pc.local/admin");

    // Without network: at most domain, local name and online.
    EXPECT_EQ(
        AddressEntry::build("kirche.example", 8080, {}, "a.local", std::string("https://online.kirche.example")).size(),
        3u);
    EXPECT_TRUE(AddressEntry::build("", 8080, {}, std::nullopt, std::string("kein url")).empty());
}

// The name is cut at its first dot before ".local" is added, so a full network name and a short
// one give the same result.
TEST(AddressEntry, LocalNameIsTheFirstLabelWithLocal)
{
    EXPECT_EQ(AddressEntry::localName("kirchen-pc"), "kirchen-pc.local");
    EXPECT_EQ(AddressEntry::localName("kirchen-pc.gemeinde.lan"), "kirchen-pc.local");
    EXPECT_EQ(AddressEntry::localName(""), std::nullopt);
    EXPECT_TRUE(AddressEntry::isIPv4("10.0.0.1"));
    EXPECT_FALSE(AddressEntry::isIPv4("10.0.0"));
    EXPECT_FALSE(AddressEntry::isIPv4("kirche.example"));
}

// Dropped are interfaces with the first flag false or the second true, records without an address,
// link-local addresses, and tunnel, container and virtual bridges by name. "br0x" stays while
// "br-1234" goes, so the prefix must include the hyphen.
TEST(OwnAddress, OnlyUsableIPv4EntriesInDefaultRouteThenNameOrder)
{
    using Raw = OwnAddress::Raw;
    const std::vector<Raw> raw{
        {"wlan0", true, false, "10.0.1.7"},       {"eth0", true, false, "10.0.0.5"},
        {"br0x", true, false, "10.0.9.1"},        {"eth0", true, false, "10.0.0.6"},
        {"eth1", true, false, "169.254.3.4"},     {"lo", true, true, "127.0.0.1"},
        {"tun0", true, false, "10.8.0.2"},        {"docker0", true, false, "172.17.0.1"},
        {"veth12ab", true, false, "172.18.0.1"},  {"wg0", true, false, "10.7.0.1"},
        {"br-1234", true, false, "172.19.0.1"},   {"eth2", false, false, "10.0.2.2"},
        {"eth3", true, false, std::nullopt},      {"enp3s0", true, true, "10.0.3.3"},
        {"virbr0", true, false, "192.168.122.1"}, {"tap0", true, false, "10.0.4.4"},
    };
    const auto naming = [](const std::string& name) { return name == "wlan0" ? "WLAN" : "Ethernet"; };
    // The interface of the default route leads although its name sorts last, and the others follow
    // by name. Two addresses on eth0 stay two entries.
    const auto own = OwnAddress::from(raw, naming, std::string("wlan0"));
    EXPECT_EQ(own, (std::vector<OwnAddress>{{"wlan0", "WLAN", "10.0.1.7"},
                                            {"br0x", "Ethernet", "10.0.9.1"},
                                            {"eth0", "Ethernet", "10.0.0.5"},
                                            {"eth0", "Ethernet", "10.0.0.6"}}));
    // An empty naming function is allowed, and the label then falls back to the interface name.
    // With no default route, the name order alone puts br0x first.
    const auto noRoute = OwnAddress::from(raw, {}, std::nullopt);
    ASSERT_EQ(noRoute.size(), 4u);
    EXPECT_EQ(noRoute[0].interface, "br0x");
    EXPECT_EQ(noRoute[0].label, "br0x");
    EXPECT_TRUE(OwnAddress::from({}, naming, std::nullopt).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
