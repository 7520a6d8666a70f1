/*
 * Checks how the chosen QR mode is kept as two separate flags, online and IP, in an in-memory
 * defaults store. read folds the two flags into one mode with online ahead of IP. write touches
 * only the flags its mode needs, so what the store holds afterwards depends on what was chosen
 * before.
 */
#include "app/qr/QRMode.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using S = QRModeStore;

TEST(QRMode, NothingStoredReadsAsName)
{
    MemoryDefaults d;
    EXPECT_EQ(S::read(d), QRMode::name);
    EXPECT_FALSE(S::useOnline(d));
    EXPECT_FALSE(S::useIP(d));
}

TEST(QRMode, TheStoredFlagsReadBackAsTheTableSays)
{
    const struct {
        bool online, ip;
        QRMode mode;
    } table[] = {{false, false, QRMode::name},
                 {false, true, QRMode::ip},
                 {true, false, QRMode::online},
                 {true, true, QRMode::online}};
    for (const auto& row : table) {
        // A fresh store for each row, so that no flag is left over from the row before.
        MemoryDefaults d;
        // Written by other means than the page.
        d.set(S::onlineKey, row.online);
        d.set(S::ipKey, row.ip);
        EXPECT_EQ(S::read(d), row.mode) << row.online << row.ip;
    }
}

TEST(QRMode, ChoosingOnlineKeepsTheIPFlagAndNameClearsBoth)
{
    MemoryDefaults d;
    S::write(d, QRMode::ip);
    EXPECT_EQ(d.boolValue(S::onlineKey), false);
    EXPECT_EQ(d.boolValue(S::ipKey), true);
    S::write(d, QRMode::online);
    EXPECT_EQ(d.boolValue(S::onlineKey), true);
    // The IP flag outlives the change to online; read still answers online because that flag wins.
    EXPECT_EQ(d.boolValue(S::ipKey), true);
    EXPECT_EQ(S::read(d), QRMode::online);
    // From online with the IP flag still set: name writes both false, not ip.
    S::write(d, QRMode::name);
    EXPECT_EQ(d.boolValue(S::onlineKey), false);
    EXPECT_EQ(d.boolValue(S::ipKey), false);
    EXPECT_EQ(S::read(d), QRMode::name);
    S::write(d, QRMode::online);
    S::write(d, QRMode::ip);
    EXPECT_EQ(d.boolValue(S::onlineKey), false);
    EXPECT_EQ(d.boolValue(S::ipKey), true);
}

TEST(QRMode, ChoosingOnlineFromNothingStoresNoIPFlag)
{
    MemoryDefaults d;
    S::write(d, QRMode::online);
    // contains tells a flag that was never written from one stored as false, which read alone
    // could not show.
    EXPECT_FALSE(d.contains(S::ipKey));
    EXPECT_EQ(S::read(d), QRMode::online);
}

TEST(QRMode, AValueOfAnotherTypeReadsAsFalseAndTheWifiNameIsApart)
{
    MemoryDefaults d;
    d.put(S::onlineKey, std::string("ja"));
    // Not even the integer 1 counts as true: only a stored boolean does, so the mode falls back to
    // name.
    d.put(S::ipKey, std::int64_t{1});
    EXPECT_EQ(S::read(d), QRMode::name);
    S::setWifiName(d, " Gemeinde-Gast ");
    S::write(d, QRMode::ip);
    EXPECT_EQ(S::wifiName(d), " Gemeinde-Gast ");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
