// The speaker cards page drawn as the technician sees it: over the demonstration engine in each
// speaker mode, with a refused switch, a hidden card, the editor open (also after a refused
// save) and with the account's voices while sending online; and over the program's engine, where
// cards made in the window with photos show on the page, on the admin page's list and, once
// chosen, as the speaker of the JSON API's status. Each picture is
// saved (the folder in KELVANE_SCREENSHOTS, else "screenshots" in the working folder) and
// checked by its visible texts.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <cstdio>
#include <random>

#include "app/shell/EngineFactory.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/speakers/SpeakerCardsPageModel.hpp"
#include "app/support/DemoPageScene.hpp"
#include "app/support/PageView.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// The editor and the dialogs lie in the window's overlay; the cards' photos take a few more
// rounds to arrive.
void cardsView(PageView& page)
{
    page.settleRounds = 40;
    page.settlePause = std::chrono::milliseconds(3);
    page.overlayTexts = true;
}

// A face-like test picture: a coloured disc on a background, as PNG bytes.
std::string cardsTestPattern(QColor back, QColor frontColour)
{
    QImage image(640, 480, QImage::Format_RGB888);
    image.fill(back);
    QPainter painter(&image);
    painter.setBrush(frontColour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(320, 220), 150, 180);
    painter.end();
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    image.save(&puffer, "PNG");
    return png.toStdString();
}

struct SpeakerCardsScene : DemoPageScene {
    SpeakerCardsScene() { cardsView(page); }
    SpeakerCardsPageModel& pageModel() { return page.singleton<SpeakerCardsPageModel>("SpeakerCardsPageModel"); }
};

TEST_F(SpeakerCardsScene, TheBarInEachModeAndTheEditor)
{
    showFile("pages/SpeakerCardsPage.qml", {900, 1000});
    ASSERT_TRUE(until([&] { return pageModel().cards().size() == 2; }));
    shoot("karten-automatisch",
          {"Wer spricht?", "Automatisch", "spricht gerade", "Finn Adler", "Ute Kern", "Mann spricht", "Frau spricht",
           "Sprecher anlegen", "2 Karten", "· erkannt: Ute Kern", "von Automatik erkannt"});

    pageModel().toggle("male");
    ASSERT_TRUE(until([&] { return pageModel().switchHint() != ""; }));
    shoot("karten-mann", {"Ab jetzt: Mann spricht", "App schaltet selbst um"});

    pageModel().toggle("finn-adler");
    ASSERT_TRUE(until([&] { return pageModel().switchHint().contains("Finn Adler"); }));
    shoot("karten-karte", {"Ab jetzt: Finn Adler", "· Finn Adler"});

    pageModel().toggle("gibtsnicht");
    ASSERT_TRUE(until([&] { return pageModel().switchError() != ""; }));
    EXPECT_EQ(pageModel().modeValue(), "finn-adler");
    shoot("karten-fehler", {"Sprecher unbekannt"});

    pageModel().visibleSet("ute-kern", false);
    ASSERT_TRUE(until([&] { return pageModel().hiddenCards().size() == 1; }));
    shoot("karten-ausgeblendet", {"Ausgeblendet:", "Ute Kern"});
    pageModel().visibleSet("ute-kern", true);
    ASSERT_TRUE(until([&] { return pageModel().hiddenCards().isEmpty(); }));

    pageModel().edit("ute-kern");
    ASSERT_TRUE(pageModel().editor());
    settle();
    shoot("karten-editor", {"Sprecher bearbeiten", "Ute Kern", "Frauenstimme (Standard)", "Speichern",
                            "Sprecher löschen", "Ohne Bild: Anfangsbuchstabe"});
    // The demo refuses photos: the editor keeps the edits and shows the engine's text.
    auto* editor = pageModel().editor();
    ASSERT_TRUE(editor->pictureSet(cardsTestPattern(QColor("#d8c8b0"), QColor("#b07850"))));
    editor->setName("Ute K.");
    editor->save();
    ASSERT_TRUE(until([&] { return editor->error() != ""; }));
    shoot("karten-editor-fehler", {"In der Demo gibt es keine Fotos.", "Bild entfernen"});
    EXPECT_EQ(editor->name(), "Ute K.");
    // The delete question names the card as it is typed now.
    editor->setRemoveAsk(true);
    shoot("karten-editor-loeschen", {"„Ute K.“ löschen?"}, {"„Ute Kern“"});
    editor->setRemoveAsk(false);
    editor->cancel();
    ASSERT_TRUE(until([&] { return pageModel().editor() == nullptr; }));

    pageModel().createTile();
    settle();
    shoot("karten-neu", {"Neuer Sprecher", "Anlegen", "Männerstimme (Standard)"});
    pageModel().editorClose();
}

TEST_F(SpeakerCardsScene, TheAccountsVoicesWhileSendingOnline)
{
    showFile("pages/SpeakerCardsPage.qml", {900, 800});
    ASSERT_TRUE(until([&] { return pageModel().cards().size() == 2; }));
    AccountVoicesState state;
    state.online = true;
    state.interpreter = true;
    PlatformSpeaker pastor;
    pastor.id = "p1";
    pastor.name = "Pastor Walther";
    pastor.voiceName = "Daniel";
    PlatformSpeaker guest;
    guest.id = "p2";
    guest.name = "Gast aus London";
    guest.accent = "gb";
    state.speakers = {pastor, guest};
    state.activeSpeaker = "p1";
    pageModel().accountVoices()->setState(state);
    shoot("karten-konto", {"Stimmen im Konto", "Automatisch · Dolmetscher", "Pastor Walther", "Daniel", "Britisch",
                           "Im Konto bearbeiten", "Lokaler Notbetrieb (Sendeweg Lokal)"});
    const QString joined = texts().join("\n");
    EXPECT_FALSE(joined.contains("Mann spricht"));
}

// A port nobody listens on now, below the kernel's range of source ports, so no outgoing
// connection of this machine takes it between the pick and the server's start.
int cardsFreePort()
{
    int firstSourcePort = 32768;
    if (std::FILE* area = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(area, "%d", &firstSourcePort) != 1) firstSourcePort = 32768;
        std::fclose(area);
    }
    std::mt19937 choice(std::random_device{}());
    std::uniform_int_distribution<int> ports(10000, std::max(10001, firstSourcePort - 1));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = ports(choice);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int an = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &an, sizeof an);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free) return port;
    }
    ADD_FAILURE() << "kein freier Port unter " << firstSourcePort;
    return 0;
}

// Set while it lives, as the program's tests run it: no day log files, no keychain, no DNS-SD.
struct SpeakerCardsEnvironment {
    std::vector<std::pair<const char*, std::optional<QByteArray>>> before;
    SpeakerCardsEnvironment()
    {
        for (const char* name : {"KELVANELIVE_NO_DISK_LOG", "KELVANELIVE_NO_KEYCHAIN", "KELVANELIVE_NO_BONJOUR"}) {
            std::optional<QByteArray> alt;
            if (qEnvironmentVariableIsSet(name)) alt = qgetenv(name);
            before.emplace_back(name, alt);
            qputenv(name, "1");
        }
    }
    ~SpeakerCardsEnvironment()
    {
        for (const auto& [name, alt] : before)
            if (alt)
                qputenv(name, *alt);
            else
                qunsetenv(name);
    }
};

// The program's engine with a data folder of its own and its server on a free port.
struct SpeakerCardsRealScene : ::testing::Test {
    SpeakerCardsEnvironment environment;
    test::TempDir dir;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Navigation> navigation;
    PageView page;
    int port = 0;

    SpeakerCardsRealScene() { cardsView(page); }

    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
        port = cardsFreePort();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The window keeps its tokens out of the file unless one is given; the test's curl needs one.
        test::writeText(dir / "settings.json", R"({"adminToken":")" + std::string(adminToken) + R"("})");
        const std::vector<std::string> args{"--data-dir", dir.path().string(), "--port", std::to_string(port)};
        auto made = makeEngine(args, io.get_executor(), std::make_shared<MemoryDefaults>());
        AppModelSetup s;
        s.engine = made.engine;
        s.executor = io.get_executor();
        s.arguments = args;
        s.port = port;
        s.defaults = std::make_shared<MemoryDefaults>();
        s.kanzelfunk = false;
        s.localIPv4Address = [] { return std::optional<std::string>("127.0.0.1"); };
        s.pathWatch = [](std::function<void()>) { return std::unique_ptr<PathWatch>(); };
        model = std::make_unique<AppModel>(std::move(s));
        navigation = std::make_unique<Navigation>(model.get(), std::vector<std::string>{}, false);
    }

    void TearDown() override
    {
        page.view.reset();
        navigation.reset();
        if (model) {
            bool finished = false;
            model->shutdown([&] { finished = true; });
            until([&] { return finished; });
        }
        model.reset();
        work.reset();
        io.stop();
        thread.join();
        QLocale::setDefault(QLocale::c());
    }

    template <class F> bool until(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static constexpr const char* adminToken = "kartenszene-admin-0123456789abcdef";

    // What curl answers for a GET with the token.
    std::string fetch(const std::string& path, const std::string& bearer)
    {
        const std::string command =
            "curl -s -H 'Authorization: Bearer " + bearer + "' http://127.0.0.1:" + std::to_string(port) + path;
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
};

TEST_F(SpeakerCardsRealScene, CardsMadeInTheWindowWithPhotosReachTheAdminListAndTheAPI)
{
    model->startServer();
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    page.showFile("pages/SpeakerCardsPage.qml", {900, 1000}, {model.get(), navigation.get(), nullptr, nullptr});
    auto& pageModel = page.singleton<SpeakerCardsPageModel>("SpeakerCardsPageModel");
    const std::vector<std::tuple<const char*, QColor, QColor>> people = {
        {"Pastor Walther", QColor("#c9d6e8"), QColor("#e0b48c")},
        {"Maria Berg", QColor("#e8d6c9"), QColor("#c48c6c")},
        {"Gast Samuel", QColor("#d0e8c9"), QColor("#8c6448")},
    };
    for (const auto& [name, back, frontColour] : people) {
        pageModel.createTile();
        auto* editor = pageModel.editor();
        ASSERT_TRUE(editor);
        editor->setName(name);
        ASSERT_TRUE(editor->pictureSet(cardsTestPattern(back, frontColour)));
        editor->save();
        ASSERT_TRUE(until([&] { return pageModel.editor() == nullptr || editor->error() != ""; }));
        ASSERT_EQ(pageModel.editor(), nullptr) << editor->error().toStdString();
    }
    ASSERT_TRUE(until([&] {
        return pageModel.photos().size() == 3 && pageModel.tileRows().size() == 6 &&
               pageModel.tileRows()[3].photo != "";
    }));
    page.shoot("karten-echt-fotos", {"Pastor Walther", "Maria Berg", "Gast Samuel", "3 Karten"});

    const std::string admin = adminToken;
    const std::string rowList = fetch("/api/speakers", admin);
    EXPECT_NE(rowList.find("Pastor Walther"), std::string::npos) << rowList;
    EXPECT_NE(rowList.find("\"photo\""), std::string::npos) << rowList;

    const std::string id = pageModel.cards().front().id;
    pageModel.toggle(QString::fromStdString(id));
    ASSERT_TRUE(until([&] { return pageModel.switchHint().contains("Pastor Walther"); }));
    page.shoot("karten-echt-gewaehlt", {"Ab jetzt: Pastor Walther", "spricht gerade"});
    const std::string status = fetch("/api/v1/status", admin);
    const JSON speaker = JSON::parse(status, nullptr, false).value("speaker", JSON());
    EXPECT_EQ(speaker.value("name", ""), "Pastor Walther") << status;
    EXPECT_EQ(speaker.value("mode", ""), id) << status;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
