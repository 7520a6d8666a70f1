// The level meters' redraw clock on the pages that show them: one clock for every meter of the
// window, so that they step together and the window draws one frame per step for all of them;
// it runs while a meter is shown in a shown window and stops while the window is hidden (closed
// to the tray) or minimised, so that a window nobody sees neither reads the meters nor draws
// them; it runs again when the window comes back.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/support/DemoPageScene.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct LevelTickScene : DemoPageScene {
    // Whether each visible meter of the page reads on the clock, through the items as drawn.
    static void meters(QQuickItem* item, std::vector<QQuickItem*>& out)
    {
        if (!item || !item->isVisible()) return;
        if (item->property("counted").isValid()) out.push_back(item);
        for (auto* child : item->childItems()) meters(child, out);
    }
    std::vector<bool> counted()
    {
        std::vector<QQuickItem*> found;
        meters(page.root(), found);
        std::vector<bool> out;
        for (auto* m : found) out.push_back(m->property("counted").toBool());
        return out;
    }
    // The shared clock, read through the page's engine as a page reads it.
    bool clockRunning()
    {
        QQmlComponent reader(page.view->engine());
        reader.setData(
            "import QtQuick\nimport Kelvane\nQtObject { readonly property bool an: LevelPacer.timer.running }", QUrl());
        const std::unique_ptr<QObject> o(reader.create());
        return o && o->property("an").toBool();
    }
    bool all(bool running)
    {
        const auto a = counted();
        return !a.empty() && std::all_of(a.begin(), a.end(), [&](bool r) { return r == running; }) &&
               clockRunning() == running;
    }
};

TEST_F(LevelTickScene, TheMetersStepOnOneClockThatStopsWhileTheWindowIsHiddenOrMinimised)
{
    // The status page's input strip and lane meters, the input page's large meter.
    for (const QString& name : {QString("Status"), QString("Input")}) {
        SCOPED_TRACE(name.toStdString());
        if (name == "Status") {
            // A service with two voices: a meter for each lane beside the input's.
            SessionInfo s = model->status();
            s.live = true;
            s.languages.clear();
            s.lanes = std::vector<LaneStatus>{};
            for (const std::string code : {"en", "uk"}) {
                s.languages.emplace_back(code, code, false, true, true, 3, 1, std::nullopt, std::nullopt,
                                         "Standardstimme");
                LaneStatus lane;
                lane.code = code;
                lane.name = code;
                lane.voice = "Standardstimme";
                lane.ready = true;
                s.lanes->push_back(lane);
            }
            clock->advance(2);
            model->applyStatus(s);
        }
        showFile("pages/" + name + "Page.qml", {900, 1000});
        if (name == "Status") {
            EXPECT_TRUE(until([&] { return counted().size() == 3; })) << counted().size();
        }
        ASSERT_TRUE(until([&] { return all(true); })) << counted().size() << " Pegel, Uhr " << clockRunning();
        // No meter keeps a clock of its own.
        for (auto* timer : page.root()->findChildren<QObject*>()) {
            if (timer->parent() && timer->parent()->property("counted").isValid()) {
                EXPECT_NE(QString(timer->metaObject()->className()), "QQmlTimer");
            }
        }
        page.view->hide();
        EXPECT_TRUE(until([&] { return all(false); }));
        page.view->show();
        EXPECT_TRUE(until([&] { return all(true); }));
        page.view->showMinimized();
        EXPECT_TRUE(until([&] { return all(false); }));
        page.view->showNormal();
        EXPECT_TRUE(until([&] { return all(true); }));
        page.view.reset();
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
