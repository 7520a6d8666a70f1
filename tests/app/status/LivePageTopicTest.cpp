// The topic of the day on the live page: the row shows the stored topic, a typed one goes
// through the settings merge and is read back from the engine, and one the merge refuses
// shows the merge's words below the row, stays in the field to be shortened and changes
// nothing stored.

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "app/model/AppModelHarness.hpp"
#include "app/support/PageView.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct LivePageTopic : AppModelFixture {
    PageView page;

    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
        make();
    }
    void TearDown() override { page.view.reset(); }

    QQuickItem* item(const char* name) const { return page.root()->findChild<QQuickItem*>(name); }
    std::string storedTopic()
    {
        std::lock_guard lock(engine->mutex);
        return engine->settings.translationTopic;
    }
    std::size_t changes()
    {
        std::size_t n = 0;
        for (const auto& call : engine->calls()) n += call.starts_with("changeSettings ") ? 1 : 0;
        return n;
    }
    // Replaces the field's text by typing, as the technician does, and ends the editing.
    void type(QQuickItem* field, const QString& text)
    {
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "selectAll");
        if (text.isEmpty())
            QTest::keyClick(page.view.get(), Qt::Key_Delete);
        else // one key event carries the whole text, as an input method hands over a word
            QTest::sendKeyEvent(QTest::Click, page.view.get(), Qt::Key_unknown, text, Qt::NoModifier);
        QTest::keyClick(page.view.get(), Qt::Key_Return);
    }
};

TEST_F(LivePageTopic, TypedTopicIsMergedAndReadBackAndARefusalShowsTheMergesWords)
{
    {
        std::lock_guard lock(engine->mutex);
        engine->settings.translationTopic = "Advent";
    }
    page.showFile("pages/LivePage.qml", QSize(900, 640), {model.get(), nullptr, nullptr, nullptr});
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.view.get()));
    QQuickItem* field = item("themaFeld");
    QQuickItem* failure = item("themaFailure");
    ASSERT_TRUE(field && failure);
    ASSERT_TRUE(until([&] { return field->property("text").toString() == "Advent"; }));
    EXPECT_TRUE(page.texts().contains("Thema des Tages"));

    const QString longest = QString(500, QChar(u'ö'));
    struct Case {
        QString typed;
        std::string stored;
        QString failure;
    };
    const std::vector<Case> cases{
        {"Erntedank", "Erntedank", ""},
        {QString(501, QChar(u't')), "Erntedank", "Thema zu lang (max. 500 Zeichen)"},
        // The limit counts characters: 500 of two bytes each are taken.
        {longest, longest.toStdString(), ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto before = changes();
        type(field, c.typed);
        ASSERT_TRUE(until([&] { return changes() == before + 1; })) << c.typed.toStdString();
        settle();
        page.settle();
        EXPECT_EQ(storedTopic(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(model->changeFailure("translator.topic"), c.failure.toStdString()) << c.typed.toStdString();
        EXPECT_EQ(failure->property("text").toString(), c.failure);
        EXPECT_EQ(failure->isVisible(), !c.failure.isEmpty());
        // Taken: the field shows what is stored; refused: what was typed, to be shortened.
        EXPECT_EQ(field->property("text").toString(), c.failure.isEmpty() ? QString::fromStdString(c.stored) : c.typed);
    }
    // Unchanged text ends its editing without a change.
    const auto before = changes();
    type(field, "");
    settle();
    EXPECT_EQ(changes(), before);

    // A topic set elsewhere (an admin page) shows once the history reports the change.
    {
        std::lock_guard lock(engine->mutex);
        engine->settings.translationTopic = "Pfingsten";
    }
    engine->pushHistory(AppHistoryState{"Einstellungen: Thema des Tages", std::nullopt});
    EXPECT_TRUE(until([&] { return field->property("text").toString() == "Pfingsten"; }));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
