// The input, output and connections pages and the setup assistant drawn over the demonstration
// engine in the states the technician meets: a moving meter and the silence hint, listening on
// and off, an 8-channel interface with three languages routed, the warnings and confirmations,
// the apps in each state, and every step of the assistant. Each picture is saved (the folder in
// KELVANE_SCREENSHOTS, else "screenshots" in the working folder) and checked by its visible texts.

#include <sys/resource.h>

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/audio/InputPageModel.hpp"
#include "app/audio/InterfaceOutputModel.hpp"
#include "app/connections/ConnectionsPageModel.hpp"
#include "app/demo/DemoEngine.hpp"
#include "app/model/AppModelHarness.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/Updater.hpp"
#include "app/support/DemoPageScene.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct AudioPageScene : DemoPageScene {
    void show(const QString& name, QSize size) { showFile("pages/" + name + "Page.qml", size); }

    LanguageStatus language(std::string code, std::string name, bool audio, std::optional<bool> running)
    {
        LanguageStatus l(std::move(code), std::move(name), false, audio, true, 0, 0, std::nullopt, std::nullopt, "");
        l.voiceRunning = running;
        return l;
    }

    // The session offers English and French with voices, Arabic as text only.
    void offerLanguages()
    {
        SessionInfo s = model->status();
        s.languages = {language("de", "Deutsch", false, std::nullopt), language("en", "English", true, true),
                       language("fr", "Français", true, true), language("ar", "العربية", false, std::nullopt),
                       language("es", "Español", true, false)};
        model->applyStatus(s);
    }

    InputPageModel& inputCard() { return page.singleton<InputPageModel>("InputPageModel"); }
    InterfaceOutputModel& outputModel() { return page.singleton<InterfaceOutputModel>("InterfaceOutputModel"); }

    // Eight channels, three languages: English 1/2, French 3/4, the original sound on 5.
    void threeLanguages()
    {
        auto& a = outputModel();
        a.chooseDevice("demo-interface");
        a.setEnabled(true);
        a.setLineChannels(0, "1/2");
        a.requestLanguage("fr", 0, true);
        a.setLineChannels(1, "3/4");
        a.requestLanguage("original", 0, true);
        a.setLineChannels(2, "5");
        ASSERT_FALSE(a.pending());
        settle();
    }
};

TEST_F(AudioPageScene, InputPageWithAMovingMeter)
{
    show("Input", {900, 1000});
    ASSERT_TRUE(until([&] { return !model->devices().empty(); }));
    clock->advance(2.0);
    model->handleEvent(PipelineEvent::InputLevel{0.5});
    model->sampleStats();
    settle();
    shoot("eingang-pegel",
          {"Audiogerät", "Standard-Eingang", "Kanal 1", "Übernehmen", "Predigtsprache", "Deutsch", "Signal liegt an.",
           "Reinhören", "-6 dB"},
          {"kein Signal am Eingang"});
    // The bar falls on: a later redraw of the same feed shows a lower level.
    clock->advance(1.0);
    settle();
    shoot("eingang-pegel-faellt", {"-6 dB"});
    clock->advance(3.0);
    settle();
    shoot("eingang-pegel-leer", {"–∞ dB"});
}

TEST_F(AudioPageScene, InputPageSilenceHint)
{
    show("Input", {900, 1000});
    clock->advance(12.4);
    model->sampleStats();
    shoot("eingang-kein-signal", {"Seit 12 s kein Signal am Eingang.", "–∞ dB"}, {"Signal liegt an."});
}

TEST_F(AudioPageScene, InputPageKindsAndSavedNDISource)
{
    show("Input", {900, 900});
    model->setAudioKind("ndi");
    model->setNdiSource("MISCHER (Programm)");
    shoot("eingang-ndi", {"NDI-Quelle", "MISCHER (Programm)", "Neu suchen", "Noch keine Quelle gefunden."},
          {"Geräte neu laden"});
    model->setAudioKind("replay");
    shoot("eingang-replay", {"Keine Datei gewählt", "Datei wählen …"}, {"Geräte neu laden", "Neu suchen"});
}

TEST_F(AudioPageScene, ListenInOnAndOff)
{
    show("Input", {900, 1000});
    shoot("reinhoeren-aus",
          {"Hört den Eingang über die Standard-Ausgabe des Computers (Kopfhörer). Aus beim Sitzungsende.", "80 %"},
          {"Rückkopplung möglich"});
    inputCard().setListening(true);
    ASSERT_TRUE(until([&] { return !model->listen().output.empty(); }));
    shoot("reinhoeren-an",
          {"Ausgabe: Eingebaute Lautsprecher · ca. 0,15 s verzögert",
           "Mikrofon und Lautsprecher: Rückkopplung möglich. Kopfhörer benutzen oder leiser stellen."});
    inputCard().setListening(false);
    ASSERT_TRUE(until([&] { return model->listen().output.empty(); }));
    shoot("reinhoeren-wieder-aus", {"Hört den Eingang"}, {"Rückkopplung möglich"});
}

// The technician picks small, presses the button: the bar starts, moves, ends installed; and
// the hub out of reach ends it with the German error beside the model still in use.
TEST_F(AudioPageScene, TheSpeechModelDownloadWithItsBarAndItsError)
{
    show("Input", {900, 1500});
    shoot("sprachmodell-frei",
          {"Sprachmodell", "Whisper-Modell", "vom Hugging-Face-Hub", "base-q8_0 (80 MB, Standard)", "Herunterladen"},
          {"wird geladen", "installiert"});
    auto* choice = page.item("modellAuswahl");
    auto* button = page.item("modellLaden");
    auto* bar = page.item("modellFortschritt");
    ASSERT_TRUE(choice && button && bar);
    EXPECT_FALSE(bar->isVisible());
    QMetaObject::invokeMethod(choice, "activated", Q_ARG(int, 3));
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(until([&] { return model->status().modelDownload.has_value(); }));
    settle();
    shoot("sprachmodell-beginnt",
          {"small (466 MB, genauer, braucht mehr Rechenzeit)", "Sprachmodell small wird geladen: 0 %"});
    EXPECT_TRUE(bar->isVisible());
    // While it loads, the button is the one that stops it.
    EXPECT_FALSE(button->isVisible());
    auto* abort = page.item("modellAbbrechen");
    ASSERT_TRUE(abort);
    EXPECT_TRUE(abort->isVisible());

    SessionInfo s = model->status();
    s.modelDownload->fraction = 0.42;
    model->applyStatus(s);
    settle();
    shoot("sprachmodell-laeuft", {"Sprachmodell small wird geladen: 42 %"});
    EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), 0.42);

    s.modelDownload =
        SpeechModelDownload{.name = "small", .fraction = 1, .running = false, .installed = true, .error = {}};
    s.speechModel = "small";
    model->applyStatus(s);
    settle();
    shoot("sprachmodell-fertig", {"Sprachmodell small installiert, gilt ab dem nächsten Start des Zuhörens"},
          {"wird geladen"});
    EXPECT_TRUE(button->isEnabled());

    const std::string failure = "Hugging Face (http://127.0.0.1:9) nicht erreichbar: Keine Verbindung zu 127.0.0.1: "
                                "Connection refused";
    s.modelDownload =
        SpeechModelDownload{.name = "tiny", .fraction = 0, .running = false, .installed = false, .error = failure};
    model->applyStatus(s);
    settle();
    shoot("sprachmodell-fehler", {QString::fromStdString(failure)}, {"wird geladen", "installiert"});
}

TEST_F(AudioPageScene, OutputSectionWithAnEightChannelInterfaceAndThreeLanguages)
{
    offerLanguages();
    show("Output", {900, 1300});
    ASSERT_TRUE(until([&] { return model->outputDevices().size() == 3; }));
    threeLanguages();
    ASSERT_EQ(model->interfaceSettings().lines().size(), 3u);
    shoot("ausgang-8-kanaele",
          {"Ausgang für Übersetzeranlagen", "Behringer UMC1820 (8 Ausgänge)", "8 Ausgänge", "English", "Français",
           "Originalton · ohne Übersetzung", "3/4", "Kanal 5 mono",
           "Eingangston nach dem Gain, ohne Übersetzung. Keine Stimm-Minuten.", "+0,0 dB"},
          {"schon einer anderen Sprache zugewiesen"});
}

// The add menu as drawn: the languages, the divider, the original sound last.
TEST_F(AudioPageScene, TheAddMenuListsTheLanguagesThenTheOriginalSound)
{
    offerLanguages();
    show("Output", {900, 1300});
    ASSERT_TRUE(until([&] { return model->outputDevices().size() == 3; }));
    outputModel().chooseDevice("demo-interface");
    outputModel().setEnabled(true);
    settle();
    ASSERT_TRUE(outputModel().output()["addOriginal"].toBool());
    const QVariantList languagesInMenu = outputModel().output()["add"].toList();
    ASSERT_GE(languagesInMenu.size(), 2);
    auto* menu = page.root()->findChild<QObject*>("spracheHinzuMenue");
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    page.settle();
    QStringList row;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_NE(entry, nullptr);
        if (!entry->isVisible()) continue;
        row << (entry->inherits("QQuickMenuSeparator") ? QStringLiteral("—") : entry->property("text").toString());
    }
    QStringList expected;
    for (const auto& s : languagesInMenu) expected << s.toMap()["text"].toString();
    expected << QStringLiteral("—") << QStringLiteral("Originalton · ohne Übersetzung");
    EXPECT_EQ(row, expected);
    page.overlayTexts = true;
    shoot("ausgang-sprache-hinzu", {"Originalton · ohne Übersetzung"});
    QMetaObject::invokeMethod(menu, "close");
}

TEST_F(AudioPageScene, OutputSectionWarnings)
{
    offerLanguages();
    show("Output", {900, 1400});
    ASSERT_TRUE(until([&] { return model->outputDevices().size() == 3; }));
    threeLanguages();
    outputModel().setLineChannels(1, "2");
    model->setAudioKind("device");
    model->setAudioDeviceUID(std::string("demo-interface"));
    shoot("ausgang-warnungen",
          {"Dieser Kanal ist schon einer anderen Sprache zugewiesen – beide Sprachen würden sich überlagern.",
           "Originalton und Eingang liegen auf demselben Gerät."});
    auto s = model->interfaceSettings();
    s.deviceUID = "motu-8a";
    s.deviceName = "MOTU 8A";
    model->setInterfaceSettings(s);
    shoot("ausgang-geraet-fehlt", {"MOTU 8A (nicht angeschlossen)",
                                   "MOTU 8A ist nicht angeschlossen. Die Ausgabe bleibt still und startet von selbst, "
                                   "sobald das Gerät wieder da ist.",
                                   "Auf Standardausgabe umstellen …"});
}

TEST_F(AudioPageScene, OutputConfirmations)
{
    offerLanguages();
    show("Output", {900, 1200});
    ASSERT_TRUE(until([&] { return model->outputDevices().size() == 3; }));
    threeLanguages();
    // The built-in speaker asks first.
    outputModel().chooseDevice("demo-lautsprecher");
    ASSERT_TRUE(outputModel().pending());
    EXPECT_FALSE(model->interfaceSettings().enabled);
    EXPECT_EQ(outputModel().question()["title"].toString(), "Rückkopplung vermeiden");
    shoot("bestaetigung-rueckkopplung", {});
    outputModel().cancel();
    outputModel().chooseDevice("demo-interface");
    outputModel().setEnabled(true);
    // A language whose voice does not run.
    outputModel().requestLanguage("es", 0, true);
    ASSERT_TRUE(outputModel().pending());
    EXPECT_EQ(outputModel().question()["title"].toString(), "Diese Sprache läuft gerade nicht");
    shoot("bestaetigung-stimme", {});
    outputModel().cancel();
    // The missing device's fallback.
    auto s = model->interfaceSettings();
    s.deviceUID = "motu-8a";
    s.deviceName = "MOTU 8A";
    model->setInterfaceSettings(s);
    outputModel().askFallback();
    ASSERT_TRUE(outputModel().pending());
    EXPECT_EQ(outputModel().question()["text"].toString(),
              "Die Standardausgabe des Computers (Eingebaute Lautsprecher) ist ein Lautsprecher im Raum. Nicht über "
              "Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu Rückkopplung.");
    shoot("bestaetigung-standardausgabe", {});
    outputModel().confirm();
    EXPECT_EQ(model->interfaceSettings().deviceUID, "demo-lautsprecher");
}

TEST_F(AudioPageScene, ConnectionsPageWithAppsInEachState)
{
    model->startServer();
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    show("Connections", {900, 1300});
    ASSERT_TRUE(until([&] { return model->connections().apps().size() == 4 && model->connections().claude(); }));
    shoot("verbindungen",
          {"Gemeinsames Passwort", "eingetragen", "Verbundene Apps", "Presenter", "Technik-Mac · 192.168.1.31:8600",
           "verbunden", "Passwort stimmt nicht", "nicht erreichbar", "wird geprüft …", "192.168.1.50:8800 · von Hand",
           "Zeitüberschreitung nach 3 s", "Jetzt prüfen", "Dienste", "Claude · Übersetzung", "Claude & MCP",
           "Bereit für Claude", "Einrichtungsassistent …", "Hilfe"});
    // The rows: per kind by state, then by name.
    const auto rows = model->connections().appRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].device, "Technik-Mac");
    EXPECT_EQ(rows[1].device, "Beamer-Mac");
    EXPECT_EQ(rows[2].app, KelvaneApp::show);
    EXPECT_EQ(rows[3].app, KelvaneApp::bridge);
}

TEST_F(AudioPageScene, EveryStepOfTheSetupAssistant)
{
    model->startServer();
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    model->setSetupShow(true);
    ConnectionsPageModel pageModel(*model, model->connections(), model->accountObject());
    showFile("pages/connections/SetupAssistant.qml", {640, 540},
             {{"pageModel", QVariant::fromValue(static_cast<QObject*>(&pageModel))}});
    ASSERT_TRUE(until([&] { return model->connections().apps().size() == 4; }));
    const std::vector<std::pair<QString, QStringList>> steps{
        {"einrichtung-1-willkommen", {"Kelvane Live Translation", "in drei Minuten ist alles verbunden", "Los geht’s"}},
        {"einrichtung-2-netzwerk", {"Bin ich im richtigen Netz?", "Ethernet", "127.0.0.1", "Weiter", "Zurück"}},
        {"einrichtung-3-passwort", {"Gemeinsames Passwort", "eingetragen"}},
        {"einrichtung-4-apps", {"Andere Apps finden", "Technik-Mac · 192.168.1.31:8600", "Jetzt prüfen"}},
        {"einrichtung-5-diese-app", {"Claude und ElevenLabs", "Claude · Übersetzung", "ElevenLabs · Stimmen"}},
        {"einrichtung-6-fertig",
         {"Alles Wichtige auf einen Blick", "Netzwerk", "Verbundene Apps", "Presenter", "Claude & MCP", "Fertig",
          "Hilfe: www.kelvane.invalid/apps/hilfe"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(static_cast<int>(pageModel.step()), static_cast<int>(i));
        settle();
        shoot(steps[i].first, steps[i].second);
        pageModel.stepGo(1);
    }
    // The sheet goes before the page model it shows.
    page.view.reset();
}

// A figure, not a check: the input page's meter redraws per second and the process's CPU while
// it shows, over 10 s of real time. Run by hand (--gtest_also_run_disabled_tests) under Xvfb.
TEST_F(AudioPageScene, DISABLED_MeterRedrawsAndCPUWithTheInputPageOpen)
{
    show("Input", {900, 1000});
    auto* page = &inputCard();
    auto cpu = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const auto frames0 = page->meterPictures();
    const double cpu0 = cpu();
    const auto start = std::chrono::steady_clock::now();
    double level = 0.2;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        // The engine's level events come about 30 times a second.
        model->handleEvent(PipelineEvent::InputLevel{level});
        level = level > 0.8 ? 0.2 : level + 0.05;
        QEventLoop wait;
        QTimer::singleShot(33, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Pegel: %.1f Bilder/s, CPU %.1f %% eines Kerns\n", (page->meterPictures() - frames0) / seconds,
                100 * (cpu() - cpu0) / seconds);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
