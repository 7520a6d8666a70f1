// The live, status and output pages drawn in a window over the demonstration engine, in the
// states the technician meets. Each picture is saved (the folder in KELVANE_SCREENSHOTS, else
// "screenshots" in the working folder) and checked by the texts its visible items show.

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>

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

struct PagesScene : DemoPageScene {
    void show(const QString& name, QSize size) { showFile("pages/" + name + "Page.qml", size); }

    static LanguageStatus language(std::string code, std::string name, bool audio, bool active, std::int64_t readers,
                                   std::int64_t listeners, std::string voice)
    {
        return LanguageStatus(std::move(code), std::move(name), false, audio, active, readers, listeners, std::nullopt,
                              std::nullopt, std::move(voice));
    }

    SessionInfo liveStatus()
    {
        SessionInfo s = model->status();
        s.live = true;
        s.scene = Scene::sermon;
        auto en = language("en", "English", true, true, 14, 3, "Jonas");
        en.voiceRunning = true;
        en.voicePaid = true;
        en.always = true;
        auto uk = language("uk", "Українська", true, true, 6, 2, "Standardstimme");
        uk.voiceRunning = true;
        auto fa = language("fa", "فارسی", true, true, 0, 0, "Standardstimme");
        fa.textStopIn = 42.3;
        s.languages = {language("de", "Deutsch", false, true, 2, 0, "nur Text"), en, uk, fa,
                       language("tr", "Türkçe", false, false, 0, 0, "nur Text")};
        LaneStatus paid;
        paid.code = "en";
        paid.name = "English";
        paid.voice = "Jonas";
        paid.paid = true;
        paid.listeners = 3;
        paid.ready = true;
        LaneStatus local;
        local.code = "uk";
        local.name = "Українська";
        local.voice = "Standardstimme";
        local.listeners = 2;
        local.backlog = 1.4;
        local.ready = true;
        s.lanes = std::vector<LaneStatus>{paid, local};
        s.listeners = 5;
        s.audioInputName = "Pult Kanal 1";
        return s;
    }
};

TEST_F(PagesScene, LivePageWithDemoSentences)
{
    SessionInfo status = liveStatus();
    model->handleEvent(PipelineEvent::Live{true});
    model->applyStatus(status);
    const double now = clock->now();
    for (int n = 1; n <= 6; ++n) {
        Sentence s(n, SourceLanguage::de(), "Demo-Satz Nummer " + std::to_string(n) + " aus der Predigt.");
        s.timestamps.speechEnd = now - 10;
        if (n != 4) {
            s.translations["en"] = "Demo sentence number " + std::to_string(n) + ".";
            s.timestamps.translated["en"] = now - 10 + 0.9 * n;
        }
        s.failed = n == 4;
        model->handleEvent(PipelineEvent::Sentence{std::move(s)});
    }
    model->handleEvent(PipelineEvent::Partial{"und so gehen wir nun gemeinsam", SourceLanguage::de()});
    show("Live", {900, 640});
    shoot("live",
          {"Live", "Beenden", "Quellsprache: DE", "Erkannt (DE)", "Demo-Satz Nummer 6 aus der Predigt.",
           "Demo sentence number 1.", "0,9 s", "2,7 s", "5,4 s", "Übersetzung fehlgeschlagen",
           "und so gehen wir nun gemeinsam", "English"},
          {"Noch keine Sätze"});
}

// The translation model's row under "Sprachen live" is the speech model's download row:
// offered, loading with its bar, installed.
TEST_F(PagesScene, StatusPageTranslationModelDownload)
{
    SessionInfo status = liveStatus();
    OnDeviceTranslatorStatus onDevice;
    onDevice.name = "Apple (offline)";
    onDevice.chosen = "google/flan-t5-base";
    status.onDeviceTranslation = onDevice;
    model->handleEvent(PipelineEvent::Live{true});
    model->applyStatus(status);
    show("Status", {900, 2400});
    shoot("status-uebersetzungsmodell-angeboten",
          {"Übersetzung ohne Netz", "Kein Modell installiert. Angeboten: google/flan-t5-base", "google/flan-t5-base",
           "Modell herunterladen"},
          {"wird geladen"});
    auto* row = page.item("uebersetzungsmodell");
    ASSERT_TRUE(row);
    auto* button = row->findChild<QQuickItem*>("modellLaden");
    auto* bar = row->findChild<QQuickItem*>("modellFortschritt");
    ASSERT_TRUE(button && bar);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(row->findChild<QQuickItem*>("modellAuswahl")->isVisible());

    onDevice.download = SpeechModelDownload{"google/flan-t5-base", 0.42, true, false, std::nullopt};
    status.onDeviceTranslation = onDevice;
    model->applyStatus(status);
    settle();
    shoot("status-uebersetzungsmodell-laeuft", {"google/flan-t5-base wird geladen: 42 %"});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), 0.42);
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(row->findChild<QQuickItem*>("modellAbbrechen")->isVisible());

    onDevice.download = SpeechModelDownload{"google/flan-t5-base", 1, false, true, std::nullopt};
    onDevice.installed = {"google/flan-t5-base"};
    status.onDeviceTranslation = onDevice;
    model->applyStatus(status);
    settle();
    shoot("status-uebersetzungsmodell-fertig", {"Installiert: google/flan-t5-base", "google/flan-t5-base geladen"},
          {"Modell herunterladen", "wird geladen"});
}

TEST_F(PagesScene, LivePageWithoutSession)
{
    show("Live", {900, 420});
    shoot("live-keine-sitzung", {"Keine Sitzung", "Start", "Noch keine Sätze",
                                 "Zwischenstand erscheint hier, sobald die Sitzung läuft.", "Ø – s"});
}

TEST_F(PagesScene, StatusPageWithoutSessionAndMissingKeys)
{
    keys = false;
    clock->advance(2);
    show("Status", {900, 1500});
    SessionInfo s = model->status();
    s.live = false;
    s.lanes.reset();
    s.elevenCredits.reset();
    model->applyStatus(s);
    shoot("status-keine-sitzung",
          {"Server ist aus", "Server starten", "Keine Sitzung · Reinhören, sobald sie läuft", "keine Stimme aktiv",
           "Handys lesen", "keine", "fehlt: Claude, ElevenLabs", "Online-Zugang", "Signal liegt an", "212 MB",
           "5120 MB"},
          {"Stimmklon"});
}

TEST_F(PagesScene, StatusPageLiveWithPaidAndLocalLanesAndCredits)
{
    SessionInfo s = liveStatus();
    model->startServer();
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    clock->advance(2);
    ElevenCreditsStatus credits;
    credits.known = true;
    credits.left = 12345;
    credits.paidLanguages = 1;
    credits.creditsPerMinute = 37.6;
    credits.minutesLeft = 25;
    s.elevenCredits = credits;
    model->applyStatus(s);
    show("Status", {900, 1600});
    shoot("status-live-credits",
          {"3 Text · 2 Stimmen", "English (Jonas, kostet) · Українська (Standardstimme, lokal erzeugt)",
           "kostet · Jonas", "lokal erzeugt · Standardstimme", "Rückstand 1,4 s", "Keine Leser – Text stoppt in 43 s",
           "12\u202f345 Credits übrig", "reicht ≈ 25 min bei jetzigem Verbrauch", "38 Credits/min · 1 Sprache",
           "1 weitere ohne Ton (nur Text) · Türkçe", "beide hinterlegt", "Live", "Predigt",
           "Server läuft auf http://192.168.7.20:8080", "212 MB"},
          {"Keine Sitzung · Reinhören"});
}

TEST_F(PagesScene, StatusPageWithCreditsUnknown)
{
    SessionInfo s = liveStatus();
    ElevenCreditsStatus credits;
    credits.error = "Konto nicht erreichbar";
    s.elevenCredits = credits;
    model->applyStatus(s);
    show("Status", {900, 1600});
    shoot("status-credits-unbekannt", {"Stimmklon", "Credits –", "Konto nicht erreichbar"}, {"Credits übrig"});
}

TEST_F(PagesScene, OutputPage)
{
    show("Output", {900, 500});
    shoot("output", {"Ausgang zum Audio-Interface", "Sprache"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
