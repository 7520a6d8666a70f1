// The real main window over a scripted engine, driven through its keys, mouse and menus as the
// technician drives it: undo with a focused text field, the search field after a page request,
// "Fenster zeigen" after a launch in the background, and the question before the admin
// password is reset.

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "app/base/AppPage.hpp"
#include "app/model/AppModelHarness.hpp"
#include "app/shell/DesktopApp.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/TrayMenu.hpp"
#include "app/status/LivePageModel.hpp"
#include "app/support/PageView.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct ShellWindow : AppModelFixture {
    std::unique_ptr<DesktopShell> desktop;
    QQuickWindow* window = nullptr;

    ~ShellWindow() override { desktop.reset(); }

    void open()
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
        // Without the setup sheet, whose modal layer would take the clicks.
        desktop = std::make_unique<DesktopShell>(std::vector<std::string>{"--no-start", "--ohne-einrichtung"},
                                                 io.get_executor(), defaults, "de", engine);
        ASSERT_TRUE(desktop->load());
        window = desktop->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(until([&] { return window->isExposed(); }));
        window->requestActivate();
        ASSERT_TRUE(until([&] { return QGuiApplication::focusWindow() == window; }));
    }

    QQuickItem* item(const char* name)
    {
        auto* found = window->findChild<QQuickItem*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(QQuickItem* target)
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        pump();
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        pump();
    }

    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(window, key, modifiers);
        pump();
    }

    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
        pump();
    }

    void pump()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    static QString textOf(QQuickItem* field) { return field->property("text").toString(); }
};

TEST_F(ShellWindow, CtrlZInAFocusedFieldUndoesItsTypingAndOtherwiseTheChangeHistory)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    QQuickItem* search = item("seitenSuche");
    ASSERT_NE(search, nullptr);
    click(search);
    ASSERT_TRUE(search->hasActiveFocus());

    // An empty field has nothing to undo: the key reaches the history.
    keys(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(until([&] { return engine->count("undo") == 1; }));

    type("Lied");
    EXPECT_EQ(textOf(search), "Lied");
    keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(search), "");
    settle();
    EXPECT_EQ(engine->count("undo"), 1u);

    // Redo goes to the field while the field has a step to redo, then to the history.
    keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(textOf(search), "Lied");
    settle();
    EXPECT_EQ(engine->count("wiederholen"), 0u);
    keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(until([&] { return engine->count("wiederholen") == 1; }));
    EXPECT_EQ(textOf(search), "Lied");

    // Undone to the empty field, the next Ctrl+Z is the history's again.
    keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(search), "");
    keys(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(until([&] { return engine->count("undo") == 2; }));
    EXPECT_TRUE(search->hasActiveFocus());
}

TEST_F(ShellWindow, SearchFieldEmptiesOnAPageRequestAfterItsClearButton)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    QQuickItem* search = item("seitenSuche");
    ASSERT_NE(search, nullptr);
    click(search);
    type("Lied");
    EXPECT_EQ(desktop->navigation().searchText(), "Lied");
    QQuickItem* clear = item("sucheLeeren");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isVisible());
    click(clear);
    EXPECT_EQ(textOf(search), "");
    EXPECT_EQ(desktop->navigation().searchText(), "");

    click(search);
    type("Kopf");
    EXPECT_EQ(desktop->navigation().searchText(), "Kopf");
    desktop->model().setPageWish(AppPage::live);
    pump();
    EXPECT_EQ(desktop->navigation().searchText(), "");
    EXPECT_EQ(textOf(search), "");
}

TEST_F(ShellWindow, WindowShowBringsTheWindowForwardAfterABackgroundLaunch)
{
    ::setenv("KELVANELIVE_HINTERGRUND", "", 1);
    open();
    ::unsetenv("KELVANELIVE_HINTERGRUND");
    if (HasFatalFailure() || IsSkipped()) return;
    QWindow other;
    other.resize(200, 100);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(until([&] { return QGuiApplication::focusWindow() == &other; }));

    desktop->tray().mainWindow().trigger();
    EXPECT_TRUE(until([&] { return QGuiApplication::focusWindow() == window; }));
}

TEST_F(ShellWindow, TheAdminPasswordIsResetOnlyAfterTheQuestionIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    auto* action = window->findChild<QObject*>("adminPasswortAction");
    auto* question = window->findChild<QObject*>("adminPasswortFrage");
    ASSERT_NE(action, nullptr);
    ASSERT_NE(question, nullptr);
    auto ask = [&] {
        QMetaObject::invokeMethod(action, "trigger");
        return until([&] { return question->property("opened").toBool(); });
    };

    ASSERT_TRUE(ask());
    settle();
    EXPECT_EQ(engine->count("resetAdminPassword"), 0u);
    QQuickItem* cancel = item("adminPasswortFrage_nein");
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    ASSERT_TRUE(until([&] { return !question->property("visible").toBool(); }));
    settle();
    EXPECT_EQ(engine->count("resetAdminPassword"), 0u);

    ASSERT_TRUE(ask());
    QQuickItem* reset = item("adminPasswortFrage_ja");
    ASSERT_NE(reset, nullptr);
    click(reset);
    ASSERT_TRUE(until([&] { return engine->count("resetAdminPassword") == 1; }));
    EXPECT_TRUE(until([&] { return !question->property("visible").toBool(); }));
}

// A double click on "Start": its second half lands on "Beenden", which came up under the mouse.
// The service keeps running and nothing asks.
TEST_F(ShellWindow, ADoubleClickOnStartLeavesTheServiceRunning)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    desktop->navigation().select("live");
    pump();
    QQuickItem* start = item("startKnopf");
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(until([&] { return start->isVisible() && start->width() > 0; }));
    const QPoint centre = start->mapToScene(QPointF(start->width() / 2, start->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(until([&] { return engine->count("start") == 1; }));
    SessionInfo live;
    live.live = true;
    desktop->model().applyStatus(live);
    pump();
    QQuickItem* stop = item("beendenKnopf");
    ASSERT_NE(stop, nullptr);
    // The bar lays its buttons out on the next polish, which a loaded machine may not have run yet.
    ASSERT_TRUE(until([&] { return stop->isVisible() && stop->contains(stop->mapFromScene(QPointF(centre))); }));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    pump();
    settle();
    EXPECT_EQ(engine->count("stop"), 0u);
    auto* livePage = apptest::singleton<LivePageModel>(*qmlEngine(window), "LivePageModel");
    ASSERT_NE(livePage, nullptr);
    EXPECT_FALSE(livePage->endAsk());
    QQuickItem* quitQuestion = window->findChild<QQuickItem*>("beendenFrage_nein");
    EXPECT_TRUE(quitQuestion == nullptr || !quitQuestion->isVisible());
}

// The keyboard path of the main window: Tab from the search field to the selected page of the
// sidebar, the arrows through the pages, Tab on to the live page's buttons, and the session's
// keys from anywhere.
TEST_F(ShellWindow, TabAndTheArrowsReachTheSidebarAndTheLivePagesControls)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    QQuickItem* search = item("seitenSuche");
    ASSERT_NE(search, nullptr);
    click(search);
    ASSERT_TRUE(search->hasActiveFocus());
    keys(Qt::Key_Tab, Qt::NoModifier);
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_EQ(window->activeFocusItem()->objectName(), "sidebar_status");
    keys(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(desktop->navigation().pageName(), "live");
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_EQ(window->activeFocusItem()->objectName(), "sidebar_live");
    keys(Qt::Key_Down, Qt::NoModifier);
    keys(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(desktop->navigation().pageName(), "live");

    QStringList reached;
    for (int i = 0; i < 8 && !reached.contains("startKnopf"); ++i) {
        keys(Qt::Key_Tab, Qt::NoModifier);
        if (auto* focused = window->activeFocusItem()) reached << focused->objectName();
    }
    EXPECT_TRUE(reached.contains("startKnopf")) << reached.join(", ").toStdString();
    keys(Qt::Key_Space, Qt::NoModifier);
    ASSERT_TRUE(until([&] { return engine->count("start") == 1; }));

    // Ctrl+Return starts from any page and any focus.
    desktop->navigation().select("status");
    pump();
    keys(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(until([&] { return engine->count("start") == 2; }));
}

TEST_F(ShellWindow, SettingsAndTheAssistantKeepAMaximisedWindowMaximised)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    window->setWindowStates(Qt::WindowMaximized);
    pump();
    desktop->shell().openSettings();
    pump();
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized);
    desktop->shell().openSetupAssistant();
    pump();
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized);
    desktop->model().setSetupShow(false);
    // A hidden window comes back as it was.
    window->hide();
    pump();
    desktop->shell().showMain();
    pump();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowStates() & Qt::WindowMaximized);
}

// The edit menu's entries act on the focused text field, also while the menu is open.
TEST_F(ShellWindow, TheEditMenuSelectsCopiesAndPastesInTheFocusedField)
{
    ASSERT_NO_FATAL_FAILURE(open());
    if (IsSkipped()) return;
    QQuickItem* search = item("seitenSuche");
    ASSERT_NE(search, nullptr);
    click(search);
    type("Pegel");
    auto action = [&](const char* name) {
        auto* found = window->findChild<QObject*>(name);
        EXPECT_NE(found, nullptr) << name;
        if (!found) return;
        EXPECT_TRUE(found->property("enabled").toBool()) << name;
        QMetaObject::invokeMethod(found, "trigger");
        pump();
    };
    // Opened, the menu has the focus itself; its entries still reach the field.
    auto* menu = window->findChild<QObject*>("bearbeitenMenu");
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    pump();
    ASSERT_NE(window->activeFocusItem(), search);
    action("allesAuswaehlen");
    EXPECT_EQ(search->property("selectedText").toString(), "Pegel");
    QMetaObject::invokeMethod(menu, "close");
    pump();
    action("ausschneiden");
    EXPECT_EQ(textOf(search), "");
    action("einfuegen");
    action("einfuegen");
    EXPECT_EQ(textOf(search), "PegelPegel");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
