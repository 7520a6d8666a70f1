/*
 * Checks the text, address and interface rules of BonjourLogic as plain functions, then runs
 * BonjourDisplay and BonjourSearch against a fake DNS-SD. In the browsing tests a report to the
 * fake stands for what the network shows, the search resolves it, and the result is read back from
 * a CouplingHubApps list. Targets must be entered in the fake before the report that needs them,
 * since an entry without a target gets no host.
 */
#include "core/coupling/BonjourLogic.hpp"

#include <gtest/gtest.h>

#include "core/coupling/Bonjour.hpp"
#include "fakes/FakeDnsSd.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace B = BonjourLogic;

NetInterface netIf(std::string name, std::string address)
{
    NetInterface i;
    i.name = std::move(name);
    i.address = std::move(address);
    return i;
}

TEST(BonjourLogic, KindOfAServiceType)
{
    EXPECT_EQ(B::art("_KELVANE-BRIDGE._TCP.LOCAL."), "bridge");
    EXPECT_EQ(B::art("_kelvane-translation._tcp"), "translation");
    EXPECT_FALSE(B::art("_http._tcp"));
}

TEST(BonjourLogic, TxtRecordInKeyOrderAndCut)
{
    const auto txtRecord = B::txtData(B::txt("1"));
    // Each entry is preceded by one byte with its length: "api=/api/v1" has 11 characters, hence
    // 0x0b. The literals are split because a hex escape takes in every hex digit after it, so
    // "\x0bapi" would swallow the a.
    EXPECT_EQ(txtRecord, std::string("\x0b"
                                     "api=/api/v1"
                                     "\x0f"
                                     "app=translation"
                                     "\x0c"
                                     "kopplung=KL1"
                                     "\x15"
                                     "pfad=/api/v1/kopplung"
                                     "\x03"
                                     "v=1"));
    // "k=" and 298 characters make 300 bytes. The length byte can hold at most 255, so the entry
    // is cut there and the result is 256 bytes with its length byte.
    const auto lang = B::txtData({{"k", std::string(298, 'x')}});
    // Where char is signed, this byte would read as -1 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(lang[0]), 255);
    EXPECT_EQ(lang.size(), 256u);
    EXPECT_TRUE(B::txtData({}).empty());
}

TEST(BonjourLogic, GuestOnlyInterfacesAreLeftOut)
{
    // eth0 has one production and one guest address, so it stays and causes the hint. wlan0 has
    // only a guest address and is dropped.
    const std::vector<NetInterface> all{netIf("eth0", "10.0.0.2"), netIf("eth0", "192.168.50.2"),
                                        netIf("wlan0", "192.168.50.3"), netIf("lo0", "10.9.0.1")};
    const std::vector<NetInterface> guests{netIf("eth0", "192.168.50.2"), netIf("wlan0", "192.168.50.3")};
    const auto r = B::allowedInterfaces(all, guests);
    EXPECT_EQ(r.names, (std::vector<std::string>{"eth0", "lo0"}));
    EXPECT_EQ(r.hint, "Gäste-Netz teilt sich eth0 mit der Produktion – Bonjour ist dort auch für Gäste sichtbar "
                      "(Kopplung bleibt durch das Passwort geschützt).");
    // Without guests nothing is dropped; four entries give three names because eth0 occurs twice.
    const auto without = B::allowedInterfaces(all, {});
    EXPECT_EQ(without.names.size(), 3u);
    EXPECT_FALSE(without.hint);
}

TEST(BonjourLogic, HandEnteredAddresses)
{
    struct Case {
        std::string text;
        std::optional<B::HostPort> expected;
    };
    // Spaces around the text, the scheme in any case and the path are stripped. The port falls
    // back to the one passed in, so https gives 80 here, not 443. An unbracketed text with several
    // colons is taken as an IPv6 host without a port. A port that is empty, not a number, 0 or
    // above 65535 refuses the whole text, and so does 8765, although it is in range.
    const std::vector<Case> cases{
        {"10.0.0.5", B::HostPort{"10.0.0.5", 80}},
        {" HTTP://10.0.0.5:8080/admin ", B::HostPort{"10.0.0.5", 8080}},
        {"https://pult.local", B::HostPort{"pult.local", 80}},
        {"[fe80::1%en0]:9000", B::HostPort{"fe80::1%en0", 9000}},
        {"fe80::1", B::HostPort{"fe80::1", 80}},
        {"pult:", std::nullopt},
        {"pult:abc", std::nullopt},
        {"10.0.0.5:8765", std::nullopt},
        {"10.0.0.5:0", std::nullopt},
        {"10.0.0.5:65536", std::nullopt},
        {"pu lt", std::nullopt},
        {"", std::nullopt},
        {"[fe80::1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(B::address(c.text, 80), c.expected) << c.text;
    // The fallback port has to be valid too.
    EXPECT_FALSE(B::address("fe80::1", 0));
}

TEST(BonjourLogic, URLsWriteIPv6InBracketsWithTheScopeEscaped)
{
    // Inside a URL the % before the scope must itself be escaped, as %25.
    EXPECT_EQ(B::url("fe80::1%en0", 9000, "/api/v1/kopplung"), "http://[fe80::1%25en0]:9000/api/v1/kopplung");
    EXPECT_EQ(B::url("10.0.0.5", 80, "/x"), "http://10.0.0.5:80/x");
}

TEST(Bonjour, AdvertisesOnExistingInterfacesOnly)
{
    auto dnssd = std::make_shared<test::FakeDnsSd>();
    BonjourDisplay display(dnssd);
    // The return value names the interfaces really advertised on, so the unknown "fehlt" is
    // missing from it.
    EXPECT_EQ(display.start("Kelvane Live (pc)", 8080, {"eth0", "fehlt", "wlan0"}, B::txt("1")),
              (std::vector<std::string>{"eth0", "wlan0"}));
    EXPECT_EQ(dnssd->active.size(), 2u);
    EXPECT_EQ(dnssd->active[0].serviceType, "_kelvane-translation._tcp");
    EXPECT_EQ(display.interfaces().size(), 2u);
    display.stop();
    EXPECT_TRUE(dnssd->active.empty());
    EXPECT_TRUE(display.interfaces().empty());
}

TEST(Bonjour, BrowsingFindsResolvesMarksGoneAndIgnoresGuests)
{
    auto dnssd = std::make_shared<test::FakeDnsSd>();
    dnssd->targets["Pult"] = {"10.0.0.5%eth0", 9000};
    auto apps = std::make_shared<CouplingHubApps>();
    // The lambda below captures this set by reference, so the search sees its current content at
    // each call.
    std::set<std::string> guests{"wlan0"};
    auto search = BonjourSearch::create(dnssd, apps, [&] { return guests; }, [] { return 100.0; });
    search->start();
    ASSERT_EQ(dnssd->browser.size(), 3u);
    const std::string serviceType = "_kelvane-presenter._tcp";
    dnssd->report(serviceType,
                  {{"Pult", serviceType, {"eth0"}, {{"pfad", "/x/kopplung"}}}, {"Gast", serviceType, {"wlan0"}, {}}});
    auto listed = apps->list();
    // "Gast" was seen on the guest interface alone and must not be listed.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].host, "10.0.0.5");
    EXPECT_EQ(listed[0].port, 9000);
    EXPECT_EQ(listed[0].path, "/x/kopplung");
    EXPECT_EQ(listed[0].networkInterface, "eth0");
    // Seen again with its host: no second resolution.
    dnssd->report(serviceType, {{"Pult", serviceType, {"eth0"}, {}}});
    EXPECT_EQ(dnssd->resolutions, 1);
    // This report has no "pfad", so the path falls back to the default instead of keeping the
    // earlier one.
    EXPECT_EQ(apps->list()[0].path, "/api/v1/kopplung");
    // A report is the full set now visible: a service missing from it is marked gone, but its
    // entry stays.
    dnssd->report(serviceType, {});
    EXPECT_TRUE(apps->list()[0].gone);
    dnssd->report(serviceType, {{"Pult", serviceType, {"eth0"}, {}}});
    EXPECT_FALSE(apps->list()[0].gone);
    // Coming back after being gone resolves again, as the address may have changed meanwhile.
    EXPECT_EQ(dnssd->resolutions, 2);
    search->stop();
    EXPECT_TRUE(dnssd->browser.empty());
}

TEST(Bonjour, AServiceThatDoesNotResolveKeepsNoAddress)
{
    auto dnssd = std::make_shared<test::FakeDnsSd>();
    auto apps = std::make_shared<CouplingHubApps>();
    auto search = BonjourSearch::create(dnssd, apps, {}, [] { return 1.0; });
    search->start();
    dnssd->report("_kelvane-show._tcp", {{"Licht", "_kelvane-show._tcp", {}, {}}});
    EXPECT_FALSE(apps->list().at(0).host);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
