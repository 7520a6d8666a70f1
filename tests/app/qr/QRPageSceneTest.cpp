// The QR page, the connections page and the setup sheet drawn over the demonstration engine in
// the edition of this process (KF_PRODUKT=1 or not; ctest runs both), each picture saved (the
// folder in KELVANE_SCREENSHOTS, else "screenshots" in the working folder), checked by its
// visible texts, and every QR code on it read back by OpenCV.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include "app/connections/ConnectionsPageModel.hpp"
#include "app/qr/QRCodePageModel.hpp"
#include "app/qr/QRRead.hpp"
#include "app/shell/AppLanguage.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/support/DemoPageScene.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// Fixture for the page tests. It adds to the demo scene the edition, a language model and helpers
// that take a picture and read its codes; the tests change the model or a page model, let the page
// settle, and then take the next picture.
struct QRPageScene : DemoPageScene {
    std::unique_ptr<AppLanguageModel> language;

    QRPageScene()
    {
        // Taken from the running process, so one test body serves both editions and branches on
        // this flag where their texts differ.
        kanzelfunk = Edition::isKanzelfunkEdition();
        page.settleRounds = 40;
    }

    QString edition() const { return kanzelfunk ? "kf" : "kirche"; }

    // A longer wait than until(): the demo's hub answers through the engine thread, which a
    // machine under load may leave waiting for seconds.
    template <class F> bool waitUntil(F done)
    {
        // The deadline runs on the real steady clock, not on the scene's clock that a test
        // advances by hand. Each round handles pending Qt events, without which answers queued for
        // this thread would not arrive, then sleeps 0.2 ms to leave the processor to the engine.
        // On timeout it returns false, so callers wrap it in ASSERT_TRUE.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    void showFile(const QString& file, QSize size, const QVariantMap& properties = {})
    {
        // Built on the first call and kept for later ones. The language is fixed to German because
        // the texts expected in the pictures are German, and the choice is stored in memory only.
        if (!language)
            language = std::make_unique<AppLanguageModel>(std::make_shared<MemoryDefaults>(), "de", model.get(),
                                                          delegate.get(),
                                                          [](const QString&, const QStringList&) { return true; });
        page.showFile(file, size, {model.get(), navigation.get(), shell.get(), language.get()}, properties);
    }

    // Each edition's pictures under names of their own.
    QImage shoot(const QString& name, const QStringList& expected, const QStringList& absent = {})
    {
        return page.shoot(edition() + "-" + name, expected, absent);
    }

    // Every code in the picture reads as `address`, and there is at least one.
    void reads(const QImage& picture, const QString& address)
    {
        // A fatal assertion in a helper leaves only the helper: the test that called it goes on
        // with its next picture.
        const auto wasRead = qrRead(picture);
        ASSERT_FALSE(wasRead.empty()) << address.toStdString();
        for (const auto& g : wasRead) EXPECT_EQ(QString::fromStdString(g), address);
    }

    void status(const std::function<void(SessionInfo&)>& change)
    {
        // Works on a copy of the current status, so a change made by an earlier call stays in
        // force unless the new one overwrites or resets it. settle lets the page follow before the
        // next picture.
        SessionInfo s = model->status();
        change(s);
        model->applyStatus(s);
        settle();
    }
};

TEST_F(QRPageScene, TheQRPageInItsModes)
{
    showFile("pages/QrPage.qml", {1000, 760});
    auto& pageModel = page.singleton<QRCodePageModel>("QRCodePageModel");
    // The page model is the singleton that the shown page uses, so the setters called on it below
    // act on the picture.
    const QString server = QString::fromStdString(model->serverURL());
    reads(shoot("qr-name", {"Adresse im QR-Code", "Im WLAN · Name", "Adresse kopieren", "Drucken …", "Aushang (A4)",
                            "WLAN-Name (optional)", server}),
          server);
    // The code's column is as wide as its square, at the left; the notice follows it, the spare
    // width stays to the right.
    auto* column = page.item("qrSpalte");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width(), 300);
    EXPECT_LE(column->mapToScene({0, 0}).x(), 30);
    auto* preview = page.item("aushangVorschau");
    ASSERT_NE(preview, nullptr);
    // 24 + 300 + 28 + 10 = 362: the preview has to begin close behind the 300 wide column and must
    // not drift into the spare width.
    EXPECT_LT(preview->mapToScene({0, 0}).x(), 24 + 300 + 28 + 10);

    // Mode 1 is the IP mode: the code changes from the server address to the local network
    // address.
    pageModel.setMode(1);
    pageModel.setWifiName("  Gemeinde-Gast ");
    const QString local = QString::fromStdString(model->localNetworkURL().value_or(""));
    reads(shoot("qr-ip", {"Die IP-Adresse kann sich ändern", local}), local);

    // Mode 2 is online. While the access is off the code is still drawn and readable, but printing
    // is blocked; the field for the WLAN name disappears.
    pageModel.setMode(2);
    reads(shoot("qr-online-aus",
                {"Online-Zugang ist aus.", "Einschalten", "Online: ohne „Join WiFi“, geht mit mobilen Daten."},
                {"WLAN-Name (optional)"}),
          pageModel.address());
    EXPECT_FALSE(pageModel.printable());

    // An enabled status with an address is enough to replace the address in the code and to
    // release printing, without choosing the mode again.
    status([](SessionInfo& s) {
        OnlineStatus o;
        o.enabled = true;
        o.state = "online";
        o.address = "https://gemeinde.kelvanelive.invalid";
        s.online = o;
    });
    reads(shoot("qr-online", {"https://gemeinde.kelvanelive.invalid"}, {"Online-Zugang ist aus."}),
          "https://gemeinde.kelvanelive.invalid");
    EXPECT_TRUE(pageModel.printable());

    // The account's link replaces the address even though the mode is still online. It is taken
    // back afterwards, or it would cover the addresses of the following steps as well.
    pageModel.setAccountLink("https://konto.kelvanelive.invalid/hoeren/abc123");
    reads(shoot("qr-konto", {"Zuhörer-Link vom Konto", "https://konto.kelvanelive.invalid/hoeren/abc123"},
                {"Adresse im QR-Code"}),
          "https://konto.kelvanelive.invalid/hoeren/abc123");
    pageModel.setAccountLink(std::nullopt);

    // Back to the name mode first, since the line about the guest network is not shown in online
    // mode.
    pageModel.setMode(0);
    status([](SessionInfo& s) {
        GuestNetStatus g;
        g.enabled = true;
        g.interface = "eth1";
        g.url = "http://10.20.0.1:8080";
        s.guestNet = g;
    });
    reads(shoot("qr-gaeste-netz", {"Adresse im Gäste-Netz (eth1)", "http://10.20.0.1:8080"}), "http://10.20.0.1:8080");
    // Without this reset the guest network's address would stay in force for the public addresses
    // tried next.
    status([](SessionInfo& s) { s.guestNet.reset(); });

    model->setPublicAddress("http://localhost:8080");
    settle();
    reads(shoot("qr-loopback", {"Die Adresse zeigt auf diesen Rechner selbst"}), "http://localhost:8080");
    // A loopback address is drawn with a warning and reads back, yet it may not be printed, as it
    // leads each phone to itself.
    EXPECT_FALSE(pageModel.printable());
    model->setPublicAddress("ftp://kirche.example");
    settle();
    shoot("qr-kein-http", {"Nur eine http- oder https-Adresse kommt in den Code."});
    // The text alone does not prove that no code is drawn, so the window is grabbed again and the
    // reader must find nothing.
    EXPECT_TRUE(qrRead(page.view->grabWindow()).empty());
    model->setPublicAddress("");
    settle();

    // Copying, and the label that comes back 1.5 s later.
    auto* copy = page.item("kopieren");
    ASSERT_TRUE(copy);
    // Emits the button's signal directly, so the test needs no mouse position and runs the page's
    // own handler.
    QMetaObject::invokeMethod(copy, "clicked");
    settle();
    // The cast is unchecked: it holds only while the scene runs on the recording platform, not
    // with the real one used by the clipboard fixture.
    auto* platform = static_cast<RecordingPlatform*>(&model->platform());
    ASSERT_FALSE(platform->copied.empty());
    EXPECT_EQ(QString::fromStdString(platform->copied.back()), pageModel.address());
    shoot("qr-kopiert", {"Kopiert"});
    // The scene's clock is moved by hand, so the label changes back without a real wait of 1.5 s.
    clock->advance(1.5);
    shoot("qr-kopiert-danach", {"Adresse kopieren"}, {"Kopiert"});

    // The print button of the test: into a file, no dialog.
    QTemporaryDir dir;
    // With the screenshot folder set the PDF is kept beside the pictures, named by edition;
    // otherwise it goes into the temporary folder and vanishes with it at the end of the test.
    const QString fileName =
        qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS")
            ? QDir(qEnvironmentVariable("KELVANE_SCREENSHOTS")).filePath(edition() + "-aushang.pdf")
            : dir.filePath("aushang.pdf");
    // A PDF left by an earlier run would satisfy the existence check at the end even if nothing
    // was printed.
    QFile::remove(fileName);
    pageModel.setMode(1);
    // Has to be set before the click, as this is what sends the print into a file.
    pageModel.printFile = fileName.toStdString();
    auto* print = page.item("drucken");
    ASSERT_TRUE(print);
    QMetaObject::invokeMethod(print, "clicked");
    EXPECT_TRUE(QFile::exists(fileName));
}

// The real desktop: "Adresse kopieren" puts the address on the system's clipboard.
struct QRPageSceneWithClipboard : QRPageScene {
    // Runs after the base constructor and so replaces the platform set there.
    QRPageSceneWithClipboard() { platform = makeQtAppPlatform(); }
};

TEST_F(QRPageSceneWithClipboard, CopyingPutsTheAddressOnTheClipboard)
{
    showFile("pages/QrPage.qml", {1000, 760});
    auto& pageModel = page.singleton<QRCodePageModel>("QRCodePageModel");
    pageModel.setMode(1);
    page.settle();
    // Emptied first, so that text from elsewhere cannot end the wait below before the copy has
    // happened.
    QGuiApplication::clipboard()->clear();
    auto* copy = page.item("kopieren");
    ASSERT_TRUE(copy);
    QMetaObject::invokeMethod(copy, "clicked");
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == pageModel.address(); }))
        << QGuiApplication::clipboard()->text().toStdString();
    // Mode 1 was chosen, so the copied address must also be the model's local network address.
    EXPECT_EQ(pageModel.address().toStdString(), model->localNetworkURL().value_or(""));
}

TEST_F(QRPageScene, TheConnectionsPage)
{
    // The server has to run before the page is opened, and the second wait holds the picture back
    // until the four demo apps and Claude are known. Otherwise the picture could be taken from a
    // half-filled page.
    model->startServer();
    ASSERT_TRUE(waitUntil([&] { return model->serverRunning(); }));
    showFile("pages/ConnectionsPage.qml", {900, 1400});
    ASSERT_TRUE(waitUntil([&] { return model->connections().apps().size() == 4 && model->connections().claude(); }));
    auto* advanced = page.root();
    advanced->setProperty("advancedOpen", true);
    if (kanzelfunk)
        shoot("verbindungen",
              {"Verbindungen", "Sprache der App, Claude und verbundene Apps.", "Gemeinsames Passwort", "Presenter",
               "Bereit für Claude", "für Claude Desktop, ohne API-Schlüssel", "Bonjour (finden und gefunden werden)",
               "Port 8765 ist tabu."},
              {"ElevenLabs · Stimmen"});
    else
        shoot("verbindungen", {"Gemeinsames Passwort, verbundene Apps, API-Schlüssel und Claude.", "Presenter",
                               "Technik-Mac", "Passwort stimmt nicht", "nicht erreichbar", "Dienste", "Schlüssel: ",
                               "Bereit für Claude", "Einrichtungsassistent …", "Bonjour (finden und gefunden werden)"});
    // Leaving the page ends the refresh.
    auto& pageModel = page.singleton<ConnectionsPageModel>("ConnectionsPageModel");
    EXPECT_TRUE(pageModel.refresh().running());
    // An empty source destroys the page's root item. The refresh must end with it and not go on
    // polling behind other pages; the page model itself lives on and can still be asked.
    page.view->setSource(QUrl());
    EXPECT_FALSE(pageModel.refresh().running());
}

TEST_F(QRPageScene, TheSetupSheetsSixSteps)
{
    model->startServer();
    ASSERT_TRUE(waitUntil([&] { return model->serverRunning(); }));
    model->setSetupShow(true);
    // A page model of the test's own, handed to the sheet as a raw pointer. As a local it is
    // destroyed before the fixture's view, hence the order at the end of this test.
    ConnectionsPageModel pageModel(*model, model->connections(), model->accountObject());
    // Fixes the account as signed out, which the texts of step five in this edition rely on.
    if (kanzelfunk) pageModel.setAccount(false, std::nullopt);
    showFile("pages/connections/SetupAssistant.qml", {640, 640},
             {{"pageModel", QVariant::fromValue(static_cast<QObject*>(&pageModel))}, {"checksAddresses", true}});
    ASSERT_TRUE(waitUntil([&] { return model->connections().apps().size() == 4; }));
    const QStringList own = kanzelfunk ? QStringList{"Konto", "Noch nicht angemeldet", "Kundenbereich öffnen …"}
                                       : QStringList{"Claude und ElevenLabs", "ElevenLabs · Stimmen"};
    const std::vector<std::pair<QString, QStringList>> steps{
        {"einrichtung-1-willkommen", {"Los geht’s"}},
        {"einrichtung-2-netzwerk", {"Erreichen Handys und Apps diesen Computer?", "Weiter", "Zurück"}},
        {"einrichtung-3-passwort", {"Gemeinsames Passwort"}},
        {"einrichtung-4-apps", {"Jetzt prüfen"}},
        {"einrichtung-5-eigenes", own},
        {"einrichtung-6-fertig", {"Alles Wichtige auf einen Blick", "Fertig"}},
    };
    // The index doubles as the expected step: picture i is taken at step i, then stepGo(1) moves
    // on. The network checks must run at index 1 and have stopped at index 2, so they do not
    // continue behind the later steps.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(static_cast<int>(pageModel.step()), static_cast<int>(i));
        if (i == 1) {
            EXPECT_TRUE(pageModel.networkChecks());
        }
        if (i == 2) {
            EXPECT_FALSE(pageModel.networkChecks());
        }
        shoot(steps[i].first, steps[i].second);
        pageModel.stepGo(1);
    }
    pageModel.setupEnd(true);
    EXPECT_FALSE(model->setupShow());
    // The sheet goes before the page model it shows.
    page.view.reset();
}

TEST_F(QRPageScene, TheStatusPagesQRShortcutOpensTheQRPage)
{
    showFile("pages/StatusPage.qml", {900, 1400});
    const QString server = QString::fromStdString(model->serverURL());
    reads(shoot("status-qr", {"Groß & drucken ›"}), server);
    // A detour through another page, so that the name checked last can only come from openQR.
    navigation->openConnections();
    EXPECT_EQ(navigation->pageName(), "verbindungen");
    navigation->openQR();
    EXPECT_EQ(navigation->pageName(), "qr");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
