/*
 * Checks the mapping between a QRModus and the two booleans that stand for it in the defaults
 * store. lesen gives online precedence, then IP, and falls back to name; setzen leaves the IP flag
 * alone when online is chosen and rewrites both flags for the other two modes. The WLAN name lives
 * under a key of its own, which a change of mode must not disturb.
 */
#include "app/qr/QRModus.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using S = QRModusSpeicher;

TEST(QRModus, NothingStoredReadsAsName)
{
    MemoryDefaults d;
    EXPECT_EQ(S::lesen(d), QRModus::name);
    EXPECT_FALSE(S::useOnline(d));
    EXPECT_FALSE(S::useIP(d));
}

TEST(QRModus, TheStoredFlagsReadBackAsTheTableSays)
{
    const struct {
        bool online, ip;
        QRModus modus;
    } table[] = {{false, false, QRModus::name},
                 {false, true, QRModus::ip},
                 {true, false, QRModus::online},
                 {true, true, QRModus::online}};
    for (const auto& row : table) {
        // Each row starts from an empty store and sets both flags itself.
        MemoryDefaults d;
        // Written by other means than the page.
        d.set(S::onlineKey, row.online);
        d.set(S::ipKey, row.ip);
        EXPECT_EQ(S::lesen(d), row.modus) << row.online << row.ip;
    }
}

TEST(QRModus, ChoosingOnlineKeepsTheIPFlagAndNameClearsBoth)
{
    MemoryDefaults d;
    S::setzen(d, QRModus::ip);
    EXPECT_EQ(d.boolValue(S::onlineKey), false);
    EXPECT_EQ(d.boolValue(S::ipKey), true);
    S::setzen(d, QRModus::online);
    EXPECT_EQ(d.boolValue(S::onlineKey), true);
    // Online was chosen after IP: both flags are now true, the case of the table's last row.
    EXPECT_EQ(d.boolValue(S::ipKey), true);
    EXPECT_EQ(S::lesen(d), QRModus::online);
    // From online with the IP flag still set: name writes both false, not ip.
    S::setzen(d, QRModus::name);
    EXPECT_EQ(d.boolValue(S::onlineKey), false);
    EXPECT_EQ(d.boolValue(S::ipKey), false);
    EXPECT_EQ(S::lesen(d), QRModus::name);
    S::setzen(d, QRModus::online);
    S::setzen(d, QRModus::ip);
    EXPECT_EQ(d.boolValue(S::onlineKey), false);
    EXPECT_EQ(d.boolValue(S::ipKey), true);
}

TEST(QRModus, ChoosingOnlineFromNothingStoresNoIPFlag)
{
    MemoryDefaults d;
    S::setzen(d, QRModus::online);
    // Choosing online must not create the IP key, not even with the value false.
    EXPECT_FALSE(d.contains(S::ipKey));
    EXPECT_EQ(S::lesen(d), QRModus::online);
}

TEST(QRModus, AValueOfAnotherTypeReadsAsFalseAndTheWifiNameIsApart)
{
    MemoryDefaults d;
    d.put(S::onlineKey, std::string("ja"));
    d.put(S::ipKey, std::int64_t{1});
    EXPECT_EQ(S::lesen(d), QRModus::name);
    S::setWlanName(d, " Gemeinde-Gast ");
    S::setzen(d, QRModus::ip);
    // The spaces at both ends come back too: the store does not trim the name.
    EXPECT_EQ(S::wlanName(d), " Gemeinde-Gast ");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
