#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include "ShellTestSupport.hpp"
#include "app/base/AppShell.hpp"
#include "app/model/AppModelHarness.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/AppLanguage.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/TrayMenu.hpp"
#include "app/shell/Updater.hpp"
#include "engine/session/Resume.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// A QML text field, as the window's focus item is.
struct TextField {
    QQmlEngine engine;
    std::unique_ptr<QObject> item;
    TextField()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextInput {}", QUrl());
        item.reset(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
    }
    void type(const QString& text)
    {
        QMetaObject::invokeMethod(item.get(), "insert", Q_ARG(int, 0), Q_ARG(QString, text));
    }
    QString text() const { return item->property("text").toString(); }
};

struct ShellFixture : AppModelFixture {
    int tunnelsEnded = 0;
    int terminated = 0;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<Navigation> nav;
    std::unique_ptr<ShellController> shell;

    ShellController& build(std::vector<std::string> args = {"--no-start"}, ResumeStorePtr store = nullptr)
    {
        auto s = setup(std::move(args));
        s.resumeStore = std::move(store);
        make(std::move(s));
        delegate = std::make_unique<AppDelegate>([this] { ++tunnelsEnded; }, [this] { ++terminated; });
        delegate->setModel(model.get());
        nav = std::make_unique<Navigation>(model.get(), model->arguments(), false);
        shell = std::make_unique<ShellController>(model.get(), nav.get(), delegate.get(), nullptr, false);
        return *shell;
    }
    ~ShellFixture() override
    {
        shell.reset();
        nav.reset();
        delegate.reset();
    }
};

TEST_F(ShellFixture, UndoGoesToTheFocusedTextFieldFirst)
{
    auto& s = build();
    TextField field;
    field.type("Predigt");
    ASSERT_TRUE(field.item->property("canUndo").toBool());
    EXPECT_TRUE(s.undo(field.item.get()));
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(s.redo(field.item.get()));
    EXPECT_EQ(field.text(), "Predigt");
    settle();
    EXPECT_EQ(engine->count("undo"), 0u);
    EXPECT_EQ(engine->count("wiederholen"), 0u);
}

TEST_F(ShellFixture, UndoGoesToTheHistoryWithoutAnEditableField)
{
    auto& s = build();
    TextField untouched;
    TextField readOnly;
    readOnly.type("x");
    readOnly.item->setProperty("readOnly", true);
    QObject other;
    for (QObject* focus : std::initializer_list<QObject*>{nullptr, untouched.item.get(), readOnly.item.get(), &other})
        EXPECT_FALSE(s.undo(focus));
    ASSERT_TRUE(until([&] { return engine->count("undo") == 4; }));
    // The model reports the answer, also when there was nothing to undo.
    ASSERT_TRUE(until([&] { return model->historyHint().has_value(); }));
    EXPECT_EQ(*model->historyHint(), "Nichts zum Rückgängigmachen");
    EXPECT_FALSE(s.redo(nullptr));
    ASSERT_TRUE(until([&] { return engine->count("wiederholen") == 1; }));
}

TEST_F(ShellFixture, MenuTextsFollowTheHistoryTitles)
{
    auto& s = build();
    EXPECT_EQ(s.undoText(), "Widerrufen");
    EXPECT_EQ(s.redoText(), "Wiederholen");
    QSignalSpy undoSpy(&s, &ShellController::undoTextChanged);
    engine->pushHistory(AppHistoryState{"Glossar ‚Gnade‘ angelegt", std::nullopt});
    ASSERT_TRUE(until([&] { return undoSpy.count() > 0; }));
    EXPECT_EQ(s.undoText(), "Widerrufen: Glossar ‚Gnade‘ angelegt");
    EXPECT_EQ(s.redoText(), "Wiederholen");
}

TEST_F(ShellFixture, HeaderLinesFollowServerAndSession)
{
    auto& s = build();
    EXPECT_EQ(s.serverLine(), "Server ist aus");
    EXPECT_EQ(s.sessionLine(), "Keine Sitzung");
    SessionInfo info;
    info.live = true;
    model->applyStatus(info);
    EXPECT_EQ(s.sessionLine(), "Sitzung läuft");
    info.paused = true;
    model->applyStatus(info);
    EXPECT_EQ(s.sessionLine(), "Sitzung: Pause");
    model->startServer();
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    EXPECT_EQ(s.serverLine(), "Server läuft");
}

TEST_F(ShellFixture, SettingsAndSetupOpenTheMainWindow)
{
    auto& s = build();
    QSignalSpy windows(&s, &ShellController::mainWindowRequested);
    s.openSettings();
    EXPECT_EQ(nav->pageName(), "verbindungen");
    ASSERT_EQ(windows.count(), 1);
    EXPECT_TRUE(windows.at(0).at(0).toBool());
    s.openSetupAssistant();
    EXPECT_TRUE(model->setupShow());
    EXPECT_EQ(windows.count(), 2);
    QSignalSpy logs(&s, &ShellController::logWindowRequested);
    s.openLog();
    EXPECT_EQ(logs.count(), 1);
}

TEST_F(ShellFixture, ClosingTheMainWindowQuitsOnlyWithoutATrayAndTheTraySaysOnceWhereItWent)
{
    auto& s = build();
    std::vector<QString> balloons;
    s.setTrayMessage([&](const QString&, const QString& text) { balloons.push_back(text); });
    s.setTrayAvailable(true);
    EXPECT_TRUE(s.mainWindowClosing());
    EXPECT_TRUE(s.mainWindowClosing());
    settle();
    EXPECT_EQ(terminated, 0);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_TRUE(balloons[0].startsWith("Läuft im Hintergrund weiter")) << balloons[0].toStdString();
    s.setTrayAvailable(false);
    EXPECT_TRUE(s.mainWindowClosing());
    ASSERT_TRUE(until([&] { return terminated == 1; }));
    EXPECT_EQ(tunnelsEnded, 1);
}

// Every way of quitting the technician has (menu, tray, closing the last window) asks once
// while a service runs; the question's safe answer changes nothing, and "Nicht mehr fragen"
// is kept for the next time.
TEST_F(ShellFixture, QuittingWhileAServiceRunsAsksOnce)
{
    auto& s = build();
    TrayMenu tray(model.get(), &s);
    SessionInfo live;
    live.live = true;
    model->applyStatus(live);
    QSignalSpy windows(&s, &ShellController::mainWindowRequested);

    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"menu", [&] { s.quit(); }}, {"tray", [&] { tray.quit().trigger(); }}, {"window without a tray", [&] {
                                                                                    EXPECT_FALSE(s.mainWindowClosing());
                                                                                }}};
    for (const auto& [way, quit] : ways) {
        quit();
        EXPECT_TRUE(s.endAsk()) << way;
        // A second request while the question is open asks nothing more.
        s.quit();
        s.quitCancel();
        EXPECT_FALSE(s.endAsk()) << way;
    }
    // The question needs the window, also when the tray asked with the window hidden.
    EXPECT_EQ(windows.count(), 3);
    settle();
    EXPECT_EQ(terminated, 0);
    EXPECT_FALSE(delegate->terminating());

    s.quit();
    s.quitConfirm(true);
    EXPECT_TRUE(delegate->terminating());
    EXPECT_EQ(defaults->boolValue(ShellController::withoutQuestionKey), true);
    // The quit runs to its end, so nothing of it outlives the test.
    settle();
    clock->advance(5.0);
    EXPECT_EQ(terminated, 1);
}

TEST_F(ShellFixture, QuittingWithTheQuestionTurnedOffAsksNothing)
{
    auto& s = build();
    SessionInfo info;
    info.live = true;
    model->applyStatus(info);
    defaults->set(ShellController::withoutQuestionKey, true);
    s.quit();
    EXPECT_FALSE(s.endAsk());
    EXPECT_TRUE(delegate->terminating());
    settle();
    clock->advance(5.0);
    EXPECT_EQ(terminated, 1);
}

TEST_F(ShellFixture, TrayIconClickShowsTheWindowAndTheMenuQuits)
{
    auto& s = build();
    TrayMenu tray(model.get(), &s);
    QSignalSpy windows(&s, &ShellController::mainWindowRequested);
    tray.activated(QSystemTrayIcon::Trigger);
    tray.activated(QSystemTrayIcon::Context);
    EXPECT_EQ(windows.count(), 1);
    EXPECT_EQ(tray.quit().text(), "Beenden");
    tray.quit().trigger();
    EXPECT_TRUE(delegate->terminating());
}

TEST_F(ShellFixture, QuitBeforeTheModelIsKnownEndsAtOnce)
{
    build();
    AppDelegate early([this] { ++tunnelsEnded; }, [this] { ++terminated; });
    EXPECT_EQ(early.applicationShouldTerminate(), AppDelegate::TerminateReply::now);
    EXPECT_EQ(tunnelsEnded, 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(ShellFixture, QuitOfALiveSessionWritesTheResumeFileAndEndsAfterFiveSecondsWhenTheEngineHangs)
{
    test::TempDir dir;
    auto store = std::make_shared<ResumeStore>(dir.path());
    auto& s = build({"--data-dir", dir.path().string()}, store);
    model->startServer();
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    SessionInfo live;
    live.live = true;
    model->applyStatus(live);
    engine->held.insert("stop");
    s.quit();
    ASSERT_TRUE(s.endAsk());
    s.quitConfirm(false);
    EXPECT_EQ(tunnelsEnded, 1);
    EXPECT_TRUE(delegate->terminating());
    ASSERT_TRUE(until([&] { return engine->count("stop") == 1; }));
    // A second request while the first runs changes nothing.
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::later);
    clock->advance(4.9);
    settle();
    EXPECT_EQ(terminated, 0);
    clock->advance(0.1);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(model->logLines().back().message, "Beenden dauerte über 5 s, Abbruch");
    ASSERT_TRUE(store->load());
    EXPECT_TRUE(store->load()->live);
    EXPECT_EQ(store->load()->ending, "quit");
}

TEST_F(ShellFixture, TrayMenuFollowsTheModelAndActsThroughIt)
{
    auto& s = build();
    TrayMenu tray(model.get(), &s);
    EXPECT_EQ(tray.statusLine().text(), "Server ist aus");
    EXPECT_FALSE(tray.statusLine().isEnabled());
    EXPECT_EQ(tray.serverSwitch().text(), "Server starten");
    EXPECT_FALSE(tray.adminPage().isEnabled());
    EXPECT_EQ(tray.iconName(), "waveform.circle");

    engine->held.insert("startServer");
    tray.serverSwitch().trigger();
    ASSERT_TRUE(until([&] { return engine->count("startServer 8080") == 1; }));
    EXPECT_FALSE(tray.serverSwitch().isEnabled());
    engine->release("startServer", 0);
    ASSERT_TRUE(until([&] { return model->serverRunning(); }));
    EXPECT_TRUE(tray.serverSwitch().isEnabled());
    EXPECT_EQ(tray.serverSwitch().text(), "Server stoppen");
    EXPECT_EQ(tray.statusLine().text(), "Server läuft auf http://192.168.7.20:8080");
    EXPECT_EQ(tray.iconName(), "waveform.circle.fill");
    ASSERT_TRUE(tray.adminPage().isEnabled());
    tray.adminPage().trigger();
    EXPECT_EQ(platform->opened, std::vector<std::string>{"http://192.168.7.20:8080/admin"});

    QSignalSpy windows(&s, &ShellController::mainWindowRequested);
    tray.mainWindow().trigger();
    EXPECT_EQ(windows.count(), 1);

    tray.serverSwitch().trigger();
    ASSERT_TRUE(until([&] { return !model->serverRunning(); }));
    EXPECT_EQ(engine->count("stopServer"), 1u);
}

TEST_F(ShellFixture, TrayAudienceLineInGermanAndEnglish)
{
    auto& s = build();
    TrayMenu tray(model.get(), &s);
    SessionInfo info;
    LanguageStatus en;
    en.code = "en";
    en.readers = 3;
    info.languages = {en};
    info.listeners = 12;
    info.scene = Scene::intercessions;
    model->applyStatus(info);
    EXPECT_EQ(tray.audienceLine().text(), "3 lesen, 12 hören, Szene Fürbitten");
    ScopedEnglish english;
    tray.refresh();
    EXPECT_EQ(tray.audienceLine().text(), "3 reading, 12 listening, scene Intercessions");
    EXPECT_EQ(tray.statusLine().text(), "Server is off");
}

class FakeUpdateBackend final : public UpdateBackend {
public:
    bool can = false;
    int checks = 0;
    bool* relaunched = nullptr;
    std::function<void()> changed;
    std::function<void()> relaunch;
    bool canCheck() const override { return can; }
    void checkForUpdates() override { ++checks; }
    void onCanCheckChange(std::function<void()> handler) override { changed = std::move(handler); }
    void onRelaunch(std::function<void()> handler) override { relaunch = std::move(handler); }
};

TEST_F(AppModelFixture, UpdaterIsActiveOnlyWithFeedAndKey)
{
    int made = 0;
    auto factory = [&](const QString&, const QString&) -> std::unique_ptr<UpdateBackend> {
        ++made;
        return std::make_unique<FakeUpdateBackend>();
    };
    const std::vector<std::pair<QVariantMap, bool>> cases{
        {{}, false},
        {{{Updater::feedKey, "https://feed.invalid/appcast.xml"}}, false},
        {{{Updater::publicKeyKey, "key"}}, false},
        {{{Updater::feedKey, ""}, {Updater::publicKeyKey, "key"}}, false},
        {{{Updater::feedKey, 7}, {Updater::publicKeyKey, "key"}}, false},
        {{{Updater::feedKey, "https://feed.invalid/appcast.xml"}, {Updater::publicKeyKey, "key"}}, true},
    };
    for (const auto& [info, active] : cases) {
        Updater updater(info, factory);
        EXPECT_EQ(updater.active(), active);
        EXPECT_FALSE(updater.canCheck());
    }
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(Updater(buildInfo(), factory).active());

    auto& m = make();
    ShellController plain(&m, nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(plain.updateActive());
}

TEST_F(AppModelFixture, UpdaterFollowsTheBackendAndMarksTheRelaunch)
{
    FakeUpdateBackend* backend = nullptr;
    auto factory = [&](const QString&, const QString&) -> std::unique_ptr<UpdateBackend> {
        auto made = std::make_unique<FakeUpdateBackend>();
        backend = made.get();
        return made;
    };
    auto updater = std::make_unique<Updater>(
        QVariantMap{{Updater::feedKey, "https://feed.invalid/a.xml"}, {Updater::publicKeyKey, "k"}}, factory);
    ASSERT_NE(backend, nullptr);
    ShellController s(&make(), nullptr, nullptr, updater.get(), false);
    EXPECT_TRUE(s.updateActive());
    EXPECT_FALSE(s.updateCanCheck());
    backend->can = true;
    // The framework may report from any thread.
    std::thread([&] { backend->changed(); }).join();
    ASSERT_TRUE(until([&] { return s.updateCanCheck(); }));
    s.checkForUpdates();
    EXPECT_EQ(backend->checks, 1);

    updater.reset();

    ASSERT_FALSE(UpdaterRelaunch::requested());
    FakeUpdateBackend* second = nullptr;
    Updater again(QVariantMap{{Updater::feedKey, "https://feed.invalid/a.xml"}, {Updater::publicKeyKey, "k"}},
                  [&](const QString&, const QString&) -> std::unique_ptr<UpdateBackend> {
                      auto made = std::make_unique<FakeUpdateBackend>();
                      second = made.get();
                      return made;
                  });
    second->relaunch();
    EXPECT_TRUE(UpdaterRelaunch::requested());
    UpdaterRelaunch::set(false);
}

TEST_F(AppModelFixture, PageRequestsSelectTheirPageAndEmptyTheSearch)
{
    auto& m = make();
    Navigation nav(&m, {}, false);
    nav.setSearch("pegel");
    ASSERT_EQ(nav.pageName(), "input");
    m.setPageWish(AppPage::connections);
    EXPECT_EQ(nav.pageName(), "verbindungen");
    EXPECT_EQ(nav.searchText(), "");
    EXPECT_EQ(m.pageWish(), std::nullopt);
    // The page already shown: the search still empties and the request is reset.
    nav.setSearch("claude");
    m.setPageWish(AppPage::connections);
    EXPECT_EQ(nav.searchText(), "");
    EXPECT_EQ(m.pageWish(), std::nullopt);
}

struct LanguageFixture : AppModelFixture {
    std::vector<std::string> systemOrder{"de_DE.UTF-8"};
    int terminated = 0;
    int beeps = 0;
    bool startWorks = true;
    std::vector<std::pair<QString, QStringList>> started;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<AppLanguageModel> language;

    AppLanguageModel& build(std::string running = "de")
    {
        make();
        delegate = std::make_unique<AppDelegate>([] {}, [this] { ++terminated; });
        language = std::make_unique<AppLanguageModel>(
            defaults, std::move(running), model.get(), delegate.get(),
            [this](const QString& program, const QStringList& args) {
                started.emplace_back(program, args);
                return startWorks;
            },
            [this] { ++beeps; }, [this] { return systemOrder; });
        return *language;
    }
    ~LanguageFixture() override
    {
        language.reset();
        delegate.reset();
    }
};

TEST_F(LanguageFixture, PickingTheRunningLanguageStoresItWithoutADialog)
{
    auto& s = build("de");
    EXPECT_EQ(s.choice(), "system");
    EXPECT_FALSE(defaults->contains(appLanguageKey));
    s.setChoice("de");
    EXPECT_EQ(defaults->text(appLanguageKey), "de");
    EXPECT_EQ(defaults->text(appLanguagesKey), "de");
    EXPECT_FALSE(s.restartAsk());
    EXPECT_FALSE(s.hintVisible());
}

TEST_F(LanguageFixture, PickingEnglishAsksAndTheHintStaysAfterLater)
{
    auto& s = build("de");
    s.setChoice("en");
    EXPECT_TRUE(s.restartAsk());
    EXPECT_TRUE(s.hintVisible());
    EXPECT_EQ(s.dialogText(), "Die App schließt sich und öffnet sich gleich wieder in der neuen Sprache.");
    SessionInfo live;
    live.live = true;
    model->applyStatus(live);
    EXPECT_TRUE(s.dialogText().startsWith("Gerade läuft eine Übersetzung."));
    s.setRestartAsk(false); // "Später"
    EXPECT_TRUE(s.hintVisible());
    EXPECT_TRUE(started.empty());
    s.setChoice("de");
    EXPECT_FALSE(s.hintVisible());
}

TEST_F(LanguageFixture, TheSystemChoiceFollowsTheOrderAtTheMomentOfPicking)
{
    auto& s = build("de");
    s.setChoice("en");
    s.setRestartAsk(false);
    systemOrder = {"en_US.UTF-8"};
    s.setChoice("system");
    EXPECT_FALSE(defaults->contains(appLanguagesKey));
    EXPECT_TRUE(s.restartAsk());
}

TEST_F(LanguageFixture, RestartStartsTheScriptAndQuitsThroughTheDelegate)
{
    auto& s = build("de");
    s.newStart();
    ASSERT_EQ(started.size(), 1u);
    const auto& [program, args] = started.front();
    EXPECT_EQ(program, "/bin/sh");
    ASSERT_GE(args.size(), 3);
    EXPECT_EQ(args[0], "-c");
    EXPECT_TRUE(args[1].contains(QString::number(QCoreApplication::applicationPid())));
    EXPECT_FALSE(args[1].contains(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(args[2], QCoreApplication::applicationFilePath());
    ASSERT_TRUE(until([&] { return terminated == 1; }));
    EXPECT_EQ(beeps, 0);
}

TEST_F(LanguageFixture, ARestartThatCannotStartOnlyBeeps)
{
    auto& s = build("de");
    startWorks = false;
    s.setChoice("en");
    s.newStart();
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(defaults->text(appLanguageKey), "en");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
