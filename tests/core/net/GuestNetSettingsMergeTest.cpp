#include <gtest/gtest.h>

#include "core/net/GuestNetError.hpp"
#include "core/net/GuestNetSettings.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

GuestNetSettings merged(const GuestNetSettings& current, const char* patch)
{
    return GuestNetSettings::merged(current, JSON::parse(patch));
}

std::string refusal(const GuestNetSettings& current, const char* patch)
{
    try {
        merged(current, patch);
    } catch (const GuestNetError& e) {
        return e.message();
    }
    return "(angenommen)";
}

TEST(GuestNetSettingsMerge, RefusalsNameTheFirstBadMember)
{
    const GuestNetSettings off;
    GuestNetSettings rangeOn;
    rangeOn.enabled = true;
    rangeOn.mode = "range";
    rangeOn.ranges = {"10.20.0.0/24"};
    struct Case {
        const GuestNetSettings* current;
        const char* patch;
        const char* message;
    };
    const Case cases[] = {
        {&off, R"({"mode":"Range"})", "Art unbekannt: Range"},
        {&off, R"({"interface":"en 1"})", "Schnittstelle ungültig"},
        {&off, R"({"interface":"abcdefghijabcdefghijabcdefghijabc"})", "Schnittstelle ungültig"},
        {&off, R"({"interfaceNetwork":"10.0.0"})", "Netz der Schnittstelle ungültig: 10.0.0"},
        {&off, R"({"interfaceNetwork":" 127.0.0.1 "})", "127.0.0.1 ist dieser Computer selbst (Loopback)"},
        {&off, R"({"ranges":5})", "Bereiche als Liste angeben"},
        {&off, R"({"ranges":["10.0.0.0/8", 3]})", "Bereiche als Liste angeben"},
        {&off, R"({"ranges":["10.0.0.0/7"]})", "10.0.0.0/7 ist zu groß (mindestens /8)"},
        {&off, R"({"ranges":["fd00::/15"]})", "fd00::/15 ist zu groß (mindestens /16)"},
        {&off, R"({"ranges":["127.0.0.0/8"]})", "127.0.0.0/8 ist dieser Computer selbst (Loopback)"},
        {&off, R"({"ranges":["0.0.0.0"]})", "0.0.0.0 ist dieser Computer selbst (Loopback)"},
        {&off, R"({"ranges":["::1"]})", "::1 ist dieser Computer selbst (Loopback)"},
        {&off, R"({"ranges":["0.0.0.0/0"]})", "0.0.0.0/0 ist zu groß (mindestens /8)"},
        {&off, R"({"ranges":["10.0.0.0/"]})", "Kein gültiger Bereich: 10.0.0.0/ (Beispiel 10.20.0.0/24)"},
        {&off, R"({"ranges":["10.0.0.0/ 24"]})", "Kein gültiger Bereich: 10.0.0.0/ 24 (Beispiel 10.20.0.0/24)"},
        {&off, R"({"ranges":["10.0.0.0/24/1"]})", "Kein gültiger Bereich: 10.0.0.0/24/1 (Beispiel 10.20.0.0/24)"},
        {&off, R"({"enabled":true,"mode":"range"})", "Mindestens einen IP-Bereich eintragen"},
        {&off, R"({"enabled":true})", "Schnittstelle wählen"},
        {&rangeOn, R"({"ranges":[]})", "Mindestens einen IP-Bereich eintragen"},
        // Seventeen distinct networks.
        {&off,
         R"({"ranges":"10.1.0.0/16 10.2.0.0/16 10.3.0.0/16 10.4.0.0/16 10.5.0.0/16 10.6.0.0/16 10.7.0.0/16 10.8.0.0/16 10.9.0.0/16 10.10.0.0/16 10.11.0.0/16 10.12.0.0/16 10.13.0.0/16 10.14.0.0/16 10.15.0.0/16 10.16.0.0/16 10.17.0.0/16"})",
         "Höchstens 16 Bereiche"},
        // Accepted.
        {&off, R"({"interface":"abcdefghijabcdefghijabcdefghijab"})", "(angenommen)"},
        {&off, R"({"mode":3})", "(angenommen)"},
        {&off, R"({"ranges":[]})", "(angenommen)"},
        {&off, R"({"enabled":true,"interfaceNetwork":"10.50.0.0/24"})", "(angenommen)"},
        {&rangeOn, R"({"enabled":false,"ranges":[]})", "(angenommen)"},
        {&off, R"({"ranges":["10.0.0.0/8"]})", "(angenommen)"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(*c.current, c.patch), c.message) << c.patch;
}

TEST(GuestNetSettingsMerge, NormalizesAndCollapsesRanges)
{
    const GuestNetSettings off;
    EXPECT_EQ(merged(off, R"({"ranges":"10.1.0.0/16, 10.2.0.0/16;10.3.5.9"})").ranges,
              (std::vector<std::string>{"10.1.0.0/16", "10.2.0.0/16", "10.3.5.9/32"}));
    EXPECT_EQ(merged(off, R"({"ranges":["10.20.0.7/24", " 10.20.0.0/24\n", ""]})").ranges,
              (std::vector<std::string>{"10.20.0.0/24"}));
    EXPECT_EQ(merged(off, R"({"ranges":["::ffff:10.1.2.3/120"]})").ranges, (std::vector<std::string>{"10.1.2.0/24"}));
    EXPECT_EQ(merged(off, R"({"interface":"  eth1 "})").interface, "eth1");
    EXPECT_EQ(merged(off, R"({"interfaceNetwork":"10.50.0.9/24"})").interfaceNetwork, "10.50.0.0/24");

    // Seventeen entries that collapse to sixteen networks pass.
    std::string seventeen = R"({"ranges":[)";
    for (int i = 1; i <= 16; ++i) seventeen += "\"10." + std::to_string(i) + ".0.0/16\",";
    seventeen += R"("10.1.0.5/16"]})";
    EXPECT_EQ(merged(off, seventeen.c_str()).ranges.size(), 16u);

    // A patch without "ranges" keeps the stored list; one that only switches off passes.
    GuestNetSettings on;
    on.enabled = true;
    on.mode = "range";
    on.ranges = {"10.20.0.0/24"};
    auto kept = merged(on, R"({"interface":"eth2"})");
    EXPECT_EQ(kept.ranges, on.ranges);
    EXPECT_FALSE(merged(on, R"({"enabled":false})").enabled);
    // A failing step leaves nothing half-merged: the caller keeps what it had.
    EXPECT_THROW(merged(on, R"({"enabled":false,"mode":"x"})"), GuestNetError);
}

TEST(GuestNetSettingsMerge, StoredNetworksSkipWhatCannotBeRead)
{
    GuestNetSettings s;
    s.mode = "range";
    s.ranges = {"10.20.0.0/24", "kaputt", "fd00::/64"};
    s.interfaceNetwork = "10.50.0.0/24";
    ASSERT_EQ(s.storedNetworks().size(), 2u);
    EXPECT_EQ(s.storedNetworks()[1].description(), "fd00::/64");
    s.mode = "interface";
    ASSERT_EQ(s.storedNetworks().size(), 1u);
    EXPECT_EQ(s.storedNetworks()[0].description(), "10.50.0.0/24");
    s.interfaceNetwork.clear();
    EXPECT_TRUE(s.storedNetworks().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
