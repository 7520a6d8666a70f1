/*
 * Checks the QR page's model together with a real app model, while the fixture supplies the
 * engine, stored settings, platform and clock. Choosing a mode writes flags to the settings, and
 * the address, hints and printability follow from them, from the app's status and from the account
 * link. Changes coming from the engine arrive later, so the tests wait for them with until, while
 * the copy label depends on the clock being moved by hand. A notice count shows whether the page
 * announced a change.
 */
#include "app/qr/QRCodePageModel.hpp"

#include <QFile>
#include <QPrinter>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "app/model/AppModelHarness.hpp"
#include "app/online/PlatformCard.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/support/PageView.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

TEST_F(AppModelFixture, TheQRPageStartsInTheNameModeWithTheServerAddress)
{
    auto& m = make();
    // Each engine makes the page's model once, for the app model it was readied with.
    QQmlEngine qml;
    prepareQmlEngine(qml, {&m});
    auto* pageModel = singleton<QRCodePageModel>(qml, "QRCodePageModel");
    ASSERT_NE(pageModel, nullptr);
    // Asking the same engine again must give the same object, otherwise two parts of the page
    // could hold different states.
    EXPECT_EQ(pageModel, singleton<QRCodePageModel>(qml, "QRCodePageModel"));
    // The modes are numbers: 0 is the server name, 1 the IP address and 2 the online address.
    EXPECT_EQ(pageModel->mode(), 0);
    EXPECT_TRUE(pageModel->choiceDa());
    EXPECT_EQ(pageModel->address().toStdString(), m.serverURL());
    EXPECT_EQ(pageModel->copyText(), "Adresse kopieren");
    EXPECT_EQ(pageModel->wifiPlaceholder(), "z. B. Kelvane Gast");
}

// While the service is sent online through the account, its listener link, from the engine's
// online-sending model, replaces the three choices; sent locally, the choice is back.
TEST_F(AppModelFixture, TheAccountsListenerLinkReplacesTheChoiceWhileSentOnline)
{
    auto s = setup();
    // The edition has to be set before the setup is moved into make.
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    PlatformView online;
    online.path = PlatformPath::online;
    online.listenersURL = "https://kanzelfunk.example/h/st-petri";
    {
        // The engine's view is swapped under its mutex, and the braces release the lock before the
        // wait below begins.
        std::lock_guard lock(engine->mutex);
        engine->online = online;
    }
    QRCodePageModel page(m, m.onlineObject());
    auto* pageModel = &page;
    m.onlineObject()->setActive(true);
    ASSERT_TRUE(until([&] { return !pageModel->choiceDa(); }));
    EXPECT_EQ(pageModel->address().toStdString(), "https://kanzelfunk.example/h/st-petri");
    {
        std::lock_guard lock(engine->mutex);
        // Only the path changes; the listener link is still in the view. The page must therefore
        // look at the path and not just at whether a link exists.
        engine->online->path = PlatformPath::local;
    }
    clock->advance(1);
    ASSERT_TRUE(until([&] { return pageModel->choiceDa(); }));
    EXPECT_EQ(pageModel->address().toStdString(), m.serverURL());
    EXPECT_EQ(QRCodePageModel::accountLink(std::nullopt), std::nullopt);
    // This copy is still on the online path, so the missing link alone decides.
    online.listenersURL.reset();
    EXPECT_EQ(QRCodePageModel::accountLink(online), std::nullopt);
}

TEST_F(AppModelFixture, ChoosingTheModesWritesTheFlagsAndTheAddressFollows)
{
    auto& m = make();
    QRCodePageModel page(m, m.onlineObject());
    auto* pageModel = &page;
    pageModel->setMode(1);
    EXPECT_EQ(defaults->boolValue("qr.ip"), true);
    EXPECT_EQ(pageModel->address().toStdString(), *m.localNetworkURL());
    EXPECT_TRUE(pageModel->ipHint().value("da").toBool());
    // The IP flag stays set underneath, as online mode outranks it. No online status has arrived,
    // so the access counts as off and printing is blocked.
    pageModel->setMode(2);
    EXPECT_EQ(defaults->boolValue("qr.online"), true);
    EXPECT_EQ(defaults->boolValue("qr.ip"), true);
    EXPECT_TRUE(pageModel->onlineOff());
    EXPECT_FALSE(pageModel->printable());
    // Name mode has no flag of its own: it is what remains when both are cleared.
    pageModel->setMode(0);
    EXPECT_EQ(defaults->boolValue("qr.online"), false);
    EXPECT_EQ(defaults->boolValue("qr.ip"), false);
    // A number outside 0 to 2 selects nothing; the page is still in name mode afterwards.
    pageModel->setMode(7);
    EXPECT_EQ(pageModel->mode(), 0);
    // A new page reads the same stored mode.
    pageModel->setMode(1);
    // The page also works without an online-sending object; the mode comes from the stored flags.
    QRCodePageModel second(m, nullptr);
    EXPECT_EQ(second.mode(), 1);
}

TEST_F(AppModelFixture, CopyingPutsTheAddressOnTheClipboardAndTheLabelReturnsAfterTheFirstClick)
{
    auto& m = make();
    QRCodePageModel page(m, m.onlineObject());
    auto* pageModel = &page;
    pageModel->copy();
    EXPECT_EQ(platform->copied, (std::vector<std::string>{m.serverURL()}));
    EXPECT_EQ(pageModel->copyText(), "Kopiert");
    clock->advance(1.0);
    pageModel->copy();
    EXPECT_EQ(platform->copied.size(), 2u);
    // Now 1.6 seconds after the first click but only 0.6 after the second. The label is back
    // already, so a second click copies again without extending the display.
    clock->advance(0.6);
    EXPECT_EQ(pageModel->copyText(), "Adresse kopieren");
    clock->advance(1.0);
    EXPECT_EQ(pageModel->copyText(), "Adresse kopieren");
}

TEST_F(AppModelFixture, TheQRPageRedrawsOnlyOnRealChanges)
{
    auto& m = make();
    QRCodePageModel page(m, m.onlineObject());
    auto* pageModel = &page;
    SessionInfo info = m.status();
    // All later counts are measured from here, so notices sent while the page was built do not
    // matter.
    const auto before = pageModel->notices();
    m.applyStatus(info);
    // A new listener count alters the status but nothing this page shows.
    info.listeners = 42;
    m.applyStatus(info);
    EXPECT_EQ(pageModel->notices(), before);
    pageModel->setMode(0);
    EXPECT_EQ(pageModel->notices(), before);
    OnlineStatus online;
    online.enabled = true;
    online.address = "https://tunnel.example";
    info.online = online;
    m.applyStatus(info);
    // Online is not chosen: the page shows the same.
    EXPECT_EQ(pageModel->notices(), before);
    // Mode and address change together, yet the page reports them with a single notice.
    pageModel->setMode(2);
    EXPECT_EQ(pageModel->notices(), before + 1);
    EXPECT_EQ(pageModel->address(), "https://tunnel.example");
    pageModel->setAccountLink("https://konto.example/l/abc");
    EXPECT_EQ(pageModel->notices(), before + 2);
    EXPECT_FALSE(pageModel->choiceDa());
    // Setting the same link again changes nothing and stays silent.
    pageModel->setAccountLink("https://konto.example/l/abc");
    EXPECT_EQ(pageModel->notices(), before + 2);
}

TEST_F(AppModelFixture, PrintingWritesTheNoticeWhereTheTestSaysAndALoopbackAddressPrintsNothing)
{
    QTemporaryDir dir;
    auto s = setup();
    auto& m = make(std::move(s));
    QRCodePageModel page(m, m.onlineObject());
    auto* pageModel = &page;
    int dialogs = 0;
    // Replaces the print dialog: it counts its calls and answers as if cancelled.
    pageModel->printDialog = [&](QPrinter&) {
        ++dialogs;
        return false;
    };
    // Without a target file, printing has to go through the dialog.
    pageModel->printFile.reset();
    pageModel->print();
    EXPECT_EQ(dialogs, 1);
    const QString file = dir.filePath("aushang.pdf");
    // With a target file the notice is written straight to it, and the dialog count stays at 1.
    pageModel->printFile = file.toStdString();
    pageModel->print();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(QFile::exists(file));
    // Removing the file lets the last check prove that no new one was written.
    QFile::remove(file);

    m.setPublicAddress("http://localhost:8080");
    ASSERT_TRUE(until([&] { return pageModel->address() == "http://localhost:8080"; }));
    EXPECT_FALSE(pageModel->printable());
    // Called directly although the page is not printable, to show that print itself refuses and
    // does not rely on a disabled button.
    pageModel->print();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(AppModelFixture, SwitchOnSwitchesTheOnlineAccessOn)
{
    auto& m = make();
    QRCodePageModel page(m, m.onlineObject());
    auto* pageModel = &page;
    pageModel->setMode(2);
    pageModel->switchOn();
    // The call reaches the engine later, hence the wait. Exactly one is expected, and a failure
    // lists the calls that did arrive.
    ASSERT_TRUE(until([&] { return engine->count("setOnlineAccess true") == 1; }))
        << ::testing::PrintToString(engine->calls());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
