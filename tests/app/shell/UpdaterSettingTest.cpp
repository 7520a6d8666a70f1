// The update channel comes from the settings, and the menu says when there is none.

#include <QVariantMap>

#include <gtest/gtest.h>

#include "app/UserDefaults.hpp"
#include "app/shell/Updater.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(UpdaterSetting, TheSettingsNameTheFeedAndItsKey)
{
    MemoryDefaults defaults;
    EXPECT_TRUE(updaterInfo({}, defaults).isEmpty());
    defaults.set(Updater::feedSetting, std::string("https://updates.example.org/appcast.xml"));
    auto info = updaterInfo({}, defaults);
    EXPECT_EQ(info[Updater::feedKey].toString(), "https://updates.example.org/appcast.xml");
    EXPECT_FALSE(info.contains(Updater::publicKeyKey));
    defaults.set(Updater::publicKeySetting, std::string("schluessel"));
    EXPECT_TRUE(Updater(updaterInfo({}, defaults)).active());
    // An empty setting leaves the build's value.
    defaults.set(Updater::feedSetting, std::string(""));
    info = updaterInfo({{Updater::feedKey, "https://build.example.org/a.xml"}}, defaults);
    EXPECT_EQ(info[Updater::feedKey].toString(), "https://build.example.org/a.xml");
}

TEST(UpdaterSetting, TheMenuSaysWhyThereIsNoCheck)
{
    EXPECT_EQ(Updater(QVariantMap{}).menuText(), "Kein Update-Kanal eingerichtet");
    EXPECT_FALSE(Updater(QVariantMap{}).active());
    const Updater withoutKey(QVariantMap{{Updater::feedKey, "https://updates.example.org/a.xml"}});
    EXPECT_FALSE(withoutKey.active());
    EXPECT_EQ(withoutKey.menuText(), "Update-Kanal ohne Schlüssel");
    const Updater ready(
        QVariantMap{{Updater::feedKey, "https://updates.example.org/a.xml"}, {Updater::publicKeyKey, "k"}});
    EXPECT_TRUE(ready.active());
    EXPECT_EQ(ready.menuText(), "Nach Updates suchen …");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
