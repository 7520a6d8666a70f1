#include "app/shell/Navigation.hpp"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/UserDefaults.hpp"
#include "app/shell/QmlModule.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

std::vector<QString> sectionGroups(const Navigation& nav)
{
    std::vector<QString> groups;
    for (const QVariant& section : nav.sections()) groups.push_back(section.toMap().value("group").toString());
    return groups;
}

std::vector<QString> listedPages(const Navigation& nav)
{
    std::vector<QString> pages;
    for (const QVariant& section : nav.sections())
        for (const QVariant& page : section.toMap().value("pages").toList())
            pages.push_back(page.toMap().value("name").toString());
    return pages;
}

TEST(Navigation, StartsOnThePageTheCommandLineNames)
{
    const std::vector<std::pair<std::vector<std::string>, QString>> cases{{{"--page", "live"}, "live"},
                                                                          {{"--page", "Live"}, "status"},
                                                                          {{"--page", "xyz"}, "status"},
                                                                          {{"--demo", "--page"}, "status"},
                                                                          {{}, "status"},
                                                                          {{"--page", "log", "--page", "qr"}, "log"}};
    for (const auto& [args, page] : cases) {
        Navigation nav(nullptr, args, false);
        EXPECT_EQ(nav.pageName(), page);
    }
    Navigation live(nullptr, {"--page", "live"}, false);
    EXPECT_EQ(live.title(), "Live");
}

TEST(Navigation, TypingSelectsTheFirstHitAndClearingKeepsTheSelection)
{
    Navigation nav(nullptr, {}, false);
    EXPECT_TRUE(nav.headerVisible());
    EXPECT_EQ(sectionGroups(nav), (std::vector<QString>{"betrieb", "ton", "verbindungen", "hilfe"}));
    nav.setSearch("NDI");
    EXPECT_EQ(nav.pageName(), "input");
    EXPECT_FALSE(nav.headerVisible());
    nav.setSearch("NDI Kamera");
    EXPECT_EQ(nav.pageName(), "bild");
    EXPECT_EQ(listedPages(nav), std::vector<QString>{"bild"});
    nav.setSearch("");
    EXPECT_EQ(nav.pageName(), "bild");
    EXPECT_TRUE(nav.headerVisible());
    EXPECT_EQ(listedPages(nav).size(), 9u);
}

TEST(Navigation, BlanksHideTheHeaderAndANoHitSearchKeepsThePage)
{
    Navigation nav(nullptr, {"--page", "output"}, false);
    nav.setSearch("   ");
    EXPECT_FALSE(nav.headerVisible());
    EXPECT_EQ(listedPages(nav).size(), 9u);
    EXPECT_EQ(nav.pageName(), "output");
    EXPECT_TRUE(nav.noHitText().isEmpty());
    nav.setSearch("xyz");
    EXPECT_TRUE(nav.sections().isEmpty());
    EXPECT_EQ(nav.noHitText(), "Keine Treffer für „xyz“");
    EXPECT_EQ(nav.pageName(), "output");
}

TEST(Navigation, DeselectingShowsTheStatusPage)
{
    Navigation nav(nullptr, {"--page", "qr"}, false);
    nav.select("");
    EXPECT_EQ(nav.selected(), std::nullopt);
    EXPECT_EQ(nav.pageName(), "status");
    EXPECT_EQ(nav.title(), "Status");
}

TEST(Navigation, TheStatusPagesShortcutsSelectDirectlyAndTheSheetChecksAddressesOffTheStatusPage)
{
    Navigation nav(nullptr, {}, false);
    EXPECT_FALSE(nav.setupChecksAddresses());
    nav.setSearch("NDI");
    ASSERT_EQ(nav.pageName(), "input");
    nav.openQR();
    EXPECT_EQ(nav.pageName(), "qr");
    // Unlike a page request, the search stays.
    EXPECT_EQ(nav.searchText(), "NDI");
    EXPECT_TRUE(nav.setupChecksAddresses());
    nav.openConnections();
    EXPECT_EQ(nav.pageName(), "verbindungen");
    nav.select("status");
    EXPECT_FALSE(nav.setupChecksAddresses());
    nav.select("");
    EXPECT_FALSE(nav.setupChecksAddresses());
}

TEST(Navigation, TheProductEditionListsTheAccountAfterTheConnections)
{
    Navigation nav(nullptr, {}, true);
    const auto pages = listedPages(nav);
    auto at = std::find(pages.begin(), pages.end(), "verbindungen");
    ASSERT_NE(at, pages.end());
    EXPECT_EQ(*std::next(at), "konto");
}

TEST(Navigation, PageFilesComeFromTheResourcesElseThePlaceholder)
{
    Navigation nav(nullptr, {}, false);
    EXPECT_EQ(pageFileName(AppPage::status), "StatusPage.qml");
    EXPECT_EQ(pageFileName(AppPage::connections), "ConnectionsPage.qml");
    EXPECT_EQ(nav.pageFile("log"), "qrc:/qt/qml/Kelvane/pages/LogPage.qml");
    EXPECT_EQ(nav.pageFile("nope"), "");
    EXPECT_EQ(nav.pageInfo("qr").value("title").toString(), "QR-Code");
    EXPECT_EQ(nav.pageInfo("qr").value("symbol").toString(), "qrcode");
}

// Each row of the page list is a whole page: its file, its symbol, a title and a description
// in both editions, and words to find it by.
TEST(Navigation, EveryListedPageHasItsFileSymbolAndTexts)
{
    Navigation nav(nullptr, {}, false);
    for (AppPage page : allAppPages) {
        const QString name = QString::fromStdString(appPageRawValue(page));
        EXPECT_NE(nav.pageFile(name), "") << name.toStdString();
        const QString symbol = QString::fromStdString(appPageSymbol(page));
        EXPECT_TRUE(QFile::exists(qmlModuleResource("icons/" + symbol + ".svg"))) << symbol.toStdString();
        EXPECT_FALSE(appPageTitle(page).isEmpty()) << name.toStdString();
        for (bool kanzelfunk : {false, true}) EXPECT_FALSE(appPageDescription(page, kanzelfunk).isEmpty());
        EXPECT_FALSE(appPageSearchWords(page).empty()) << name.toStdString();
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
