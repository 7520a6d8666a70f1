#pragma once

// One page of the window's QML module in a view of its own, as the scene tests of the desktop
// pages draw it: shown with the shell's objects, given a few rounds of Qt's event loop to lay out
// and bind, read back by its visible texts and saved as a picture (the folder in
// KELVANE_SCREENSHOTS, else "screenshots" in the working folder).

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <thread>

#include <QtQml/qqml.h>
#include <gtest/gtest.h>

#include "app/shell/QmlModule.hpp"

namespace kelvane::apptest {

// The texts of the visible items below `item`, depth first.
inline void visibleTexts(QQuickItem* item, QStringList& out)
{
    if (!item || !item->isVisible()) return;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) out << text.toString();
    for (auto* child : item->childItems()) visibleTexts(child, out);
}

// The engine's instance of the module's singleton `name`, made when first asked for.
template <class T> T* singleton(QQmlEngine& engine, const char* name)
{
    // The module's types are registered when something first imports it.
    QQmlComponent importer(&engine);
    importer.setData("import QtQml\nimport Kelvane\nQtObject {}", QUrl());
    return engine.singletonInstance<T*>(qmlTypeId("Kelvane", 1, 0, name));
}

struct PageView {
    std::unique_ptr<QQuickView> view;
    // A page whose bindings wait on more round trips (the QR codes, the cards' photos) takes
    // more rounds or a longer pause between them.
    int settleRounds = 30;
    std::chrono::milliseconds settlePause{2};
    // Editors and dialogs lie in the window's overlay, outside the page's own items; with this
    // set their texts are read too.
    bool overlayTexts = false;

    void showFile(const QString& file, QSize size, const QmlShellObjects& objects, const QVariantMap& properties = {})
    {
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine(), objects);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        if (!properties.isEmpty()) view->setInitialProperties(properties);
        view->setSource(qmlModuleURL(file));
        ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
        view->show();
        settle();
    }

    void settle() const
    {
        for (int i = 0; i < settleRounds; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(settlePause);
        }
    }

    QQuickItem* root() const { return view->rootObject(); }
    // The shown page's instance of the module's singleton `name` (a page's own model).
    template <class T> T& singleton(const char* name) const { return *apptest::singleton<T>(*view->engine(), name); }
    QQuickItem* item(const char* name) const { return root()->findChild<QQuickItem*>(name); }

    QStringList texts() const
    {
        settle();
        QStringList out;
        visibleTexts(root(), out);
        if (overlayTexts) visibleTexts(view->contentItem(), out);
        return out;
    }

    // Saves the picture as `name`.png and checks that each of `expected` is part of a visible
    // text and none of `absent` is.
    QImage shoot(const QString& name, const QStringList& expected, const QStringList& absent = {}) const
    {
        const QString joined = texts().join("\n");
        for (const auto& e : expected)
            EXPECT_TRUE(joined.contains(e)) << e.toStdString() << " in\n" << joined.toStdString();
        for (const auto& a : absent)
            EXPECT_FALSE(joined.contains(a)) << a.toStdString() << " in\n" << joined.toStdString();
        const QString folder = qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS")
                                   ? qEnvironmentVariable("KELVANE_SCREENSHOTS")
                                   : QDir::current().filePath("screenshots");
        QDir().mkpath(folder);
        const QImage picture = view->grabWindow();
        EXPECT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name + ".png")));
        return picture;
    }
};

} // namespace kelvane::apptest
