#include "app/shell/AppPageInfo.hpp"

#include <gtest/gtest.h>

#include "ShellTestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using P = AppPage;

TEST(AppPageInfo, RawNamesMatchExactly)
{
    for (AppPage page : allAppPages) EXPECT_EQ(appPageFromRawValue(appPageRawValue(page)), page);
    EXPECT_EQ(appPageFromRawValue("live"), AppPage::live);
    EXPECT_EQ(appPageFromRawValue("verbindungen"), AppPage::connections);
    for (const char* wrong : {"Live", "LIVE", " live", "live ", "", "Status"})
        EXPECT_EQ(appPageFromRawValue(wrong), std::nullopt) << wrong;
}

TEST(AppPageInfo, EditionsShowTheAccountPageOnlyInTheProductEdition)
{
    const auto church = appPagesVisible(false);
    EXPECT_EQ(church.size(), 9u);
    EXPECT_EQ(std::count(church.begin(), church.end(), AppPage::account), 0);
    const auto product = appPagesVisible(true);
    EXPECT_EQ(product, std::vector<AppPage>(allAppPages.begin(), allAppPages.end()));
    EXPECT_EQ(appPageGroup(AppPage::account), AppPageGroup::connections);
    EXPECT_EQ(appPageGroup(AppPage::output), AppPageGroup::audio);
    EXPECT_EQ(appPageGroup(AppPage::log), AppPageGroup::help);
    EXPECT_NE(appPageDescription(AppPage::speakerCards, true), appPageDescription(AppPage::speakerCards, false));
    EXPECT_EQ(appPageDescription(AppPage::connections, true), "Sprache der App, Claude und verbundene Apps.");
}

TEST(AppPageInfo, SearchTable)
{
    struct Case {
        QString query;
        bool kanzelfunk;
        std::vector<AppPage> hits;
    };
    const auto church = appPagesVisible(false);
    const std::vector<Case> cases{
        {"", false, church},
        {"  \n\t ", false, church},
        {"NDI", false, {P::input, P::videoSpeaker}},
        {"ndi", false, {P::input, P::videoSpeaker}},
        {"NDI Kamera", false, {P::videoSpeaker}},
        {"  kamera\u00a0ndi ", false, {P::videoSpeaker}},
        {"Reinhoren", false, {P::input}},
        {"PEGEL", false, {P::input, P::output}},
        {"interf", false, {P::input, P::output}},
        {"konto", false, {}},
        {"konto", true, {P::speakerCards, P::account}},
        {"xyz", false, {}},
        {"Fehlersuche", false, {P::log}},
    };
    for (const auto& c : cases) EXPECT_EQ(appPageHit(c.query, c.kanzelfunk), c.hits) << c.query.toStdString();
}

TEST(AppPageInfo, SearchFindsTheEnglishWordsOfAnEnglishInterface)
{
    apptest::ScopedEnglish english;
    EXPECT_EQ(appPageTitle(AppPage::speakerCards), "Speaker Cards");
    EXPECT_EQ(appPageHit("microphone", false), std::vector<AppPage>{P::input});
    // The German words still count.
    EXPECT_EQ(appPageHit("Mikrofon", false), std::vector<AppPage>{P::input});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
