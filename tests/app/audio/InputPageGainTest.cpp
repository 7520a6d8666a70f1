// The input gain on the input page: the slider shows the stored gain, a key step or a drag goes
// through the settings merge (a drag once, when it is let go), a change the store refuses
// puts the slider back with the store's words below it, and a window started again shows
// what was stored.

#include <QGuiApplication>
#include <QLocale>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <functional>

#include "app/model/AppModelHarness.hpp"
#include "app/shell/Navigation.hpp"
#include "app/support/PageView.hpp"
#include "core/settings/AdminSettings.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

const std::string diskFull = "settings.json nicht gespeichert: Datenplatte voll";

struct InputPageGain : AppModelFixture {
    std::unique_ptr<Navigation> navigation;
    PageView page;

    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
        make();
    }
    void TearDown() override
    {
        page.view.reset();
        navigation.reset();
    }

    void show()
    {
        navigation = std::make_unique<Navigation>(model.get(), std::vector<std::string>{}, false);
        page.showFile("pages/InputPage.qml", QSize(900, 1500), {model.get(), navigation.get(), nullptr, nullptr});
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.view.get()));
    }
    QQuickItem* item(const char* name) const { return page.root()->findChild<QQuickItem*>(name); }
    double storedGain()
    {
        std::lock_guard lock(engine->mutex);
        return engine->settings.inputGainDb;
    }
    void failWrites(bool fail)
    {
        std::lock_guard lock(engine->mutex);
        engine->writeFailures.clear();
        if (fail) engine->writeFailures["changeSettings"] = diskFull;
    }
    std::size_t changes()
    {
        std::size_t n = 0;
        for (const auto& call : engine->calls()) n += call.starts_with("changeSettings ") ? 1 : 0;
        return n;
    }
    QPoint at(QQuickItem* slider, double share) const
    {
        return slider->mapToScene(QPointF(slider->width() * share, slider->height() / 2)).toPoint();
    }
    // Presses at `from` (a share of the slider's width), moves in small steps as a hand does,
    // and lets go at `to`.
    void drag(QQuickItem* slider, double from, double to)
    {
        QTest::mousePress(page.view.get(), Qt::LeftButton, {}, at(slider, from));
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(page.view.get(), at(slider, from + (to - from) * i / 10));
        QTest::mouseRelease(page.view.get(), Qt::LeftButton, {}, at(slider, to));
    }
    void key(QQuickItem* slider, Qt::Key k)
    {
        slider->forceActiveFocus();
        QTest::keyClick(page.view.get(), k);
    }
    static QString shown(double gain) { return QLocale().toString(gain, 'f', 1) + " dB"; }
};

TEST_F(InputPageGain, ASlideOrAKeyStepIsMergedStoredAndShownAfterARestart)
{
    {
        std::lock_guard lock(engine->mutex);
        engine->settings.inputGainDb = 6;
    }
    show();
    QQuickItem* slider = item("gainSlider");
    QQuickItem* value = item("gainValue");
    QQuickItem* failure = item("gainFailure");
    ASSERT_TRUE(slider && value && failure);
    ASSERT_TRUE(until([&] { return slider->property("value").toDouble() == 6; }));
    EXPECT_EQ(value->property("text").toString(), shown(6));
    EXPECT_TRUE(page.texts().contains("Gain"));

    // The slider's range is the merge's: what the merge makes of a value far out on either side.
    AppSettings bounds;
    AdminSettings::mergeJSON(R"({"audio": {"gainDb": 1000}})", bounds, 0);
    EXPECT_EQ(slider->property("to").toDouble(), bounds.inputGainDb);
    AdminSettings::mergeJSON(R"({"audio": {"gainDb": -1000}})", bounds, 0);
    EXPECT_EQ(slider->property("from").toDouble(), bounds.inputGainDb);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::size_t sent;
        double stored;
        bool storeFails = false;
    };
    const std::vector<Case> cases{
        {"a key step", [&] { key(slider, Qt::Key_Right); }, 1, 6.5},
        {"a drag to the top, sent once when let go", [&] { drag(slider, 0.3, 1.2); }, 1, 24},
        {"a key step past the top", [&] { key(slider, Qt::Key_Right); }, 0, 24},
        {"a step the store refuses", [&] { key(slider, Qt::Key_Left); }, 1, 24, true},
        {"another refused in the same words", [&] { key(slider, Qt::Key_Left); }, 1, 24, true},
        {"the next step that takes", [&] { key(slider, Qt::Key_Left); }, 1, 23.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failWrites(c.storeFails);
        const auto before = changes();
        c.act();
        if (c.sent) ASSERT_TRUE(until([&] { return changes() == before + c.sent; }));
        settle();
        page.settle();
        EXPECT_EQ(changes(), before + c.sent);
        EXPECT_EQ(storedGain(), c.stored);
        const QString why = c.storeFails ? QString::fromStdString(diskFull) : QString();
        EXPECT_TRUE(until([&] { return failure->property("text").toString() == why; }));
        EXPECT_EQ(failure->isVisible(), c.storeFails);
        // Refused or taken, the slider stands where the stored gain is.
        EXPECT_TRUE(until([&] { return slider->property("value").toDouble() == c.stored; }))
            << slider->property("value").toDouble();
        EXPECT_EQ(value->property("text").toString(), shown(c.stored));
    }

    // The window started again reads the gain the engine stored.
    page.view.reset();
    navigation.reset();
    model.reset();
    make();
    show();
    slider = item("gainSlider");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(until([&] { return slider->property("value").toDouble() == 23.5; }));
    EXPECT_EQ(item("gainValue")->property("text").toString(), shown(23.5));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
