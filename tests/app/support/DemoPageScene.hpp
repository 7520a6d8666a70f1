#pragma once

// A window's page drawn over the demonstration engine: the app model with the demo engine on a
// thread of its own and a manual clock, the shell around it, the page's view, and a wait that
// turns Qt's event loop. The scene tests of the desktop pages derive from it and say which page
// they show and in which state.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/demo/DemoEngine.hpp"
#include "app/model/AppModelHarness.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ShellController.hpp"
#include "app/shell/Updater.hpp"
#include "app/support/PageView.hpp"

namespace kelvane::apptest {

struct DemoPageScene : ::testing::Test {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    std::shared_ptr<DemoEngine> engine;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(appClockStart);
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<Navigation> navigation;
    std::unique_ptr<ShellController> shell;
    PageView page;
    bool keys = true;
    // The edition the model and the navigation take; a scene sets it in its constructor.
    bool kanzelfunk = false;
    // The desktop the model uses; none: one that records.
    AppPlatformPtr platform;
    // A scene's own demo options (its clock, its face detection), applied before the engine is made.
    std::function<void(DemoEngine::Options&)> demoOptions;

    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        DemoEngine::Options options;
        options.ticker = false;
        options.arguments = {"--demo"};
        if (demoOptions) demoOptions(options);
        engine = DemoEngine::create(io.get_executor(), options);
        AppModelSetup s;
        s.engine = engine;
        s.executor = io.get_executor();
        s.arguments = {"--demo", "--no-start"};
        s.clock = clock;
        s.platform = platform ? platform : std::make_shared<RecordingPlatform>();
        s.defaults = std::make_shared<MemoryDefaults>();
        s.readStats = [] {
            SystemStats::Reading r;
            r.processMB = 212.4;
            r.freeMB = 5120;
            return r;
        };
        s.localIPv4Address = [] { return std::optional<std::string>("192.168.7.20"); };
        s.defaultInputUID = [] { return std::optional<std::string>("default-mic"); };
        s.audibleLanguages = [] { return std::vector<SourceLanguage>{SourceLanguage::de()}; };
        s.serviceSet = [this](const std::string&) { return keys; };
        s.kanzelfunk = kanzelfunk;
        s.pathWatch = [](std::function<void()>) { return std::unique_ptr<PathWatch>(); };
        model = std::make_unique<AppModel>(std::move(s));
        delegate = std::make_unique<AppDelegate>();
        updater = std::make_unique<Updater>(QVariantMap{});
        navigation = std::make_unique<Navigation>(model.get(), std::vector<std::string>{}, kanzelfunk);
        shell =
            std::make_unique<ShellController>(model.get(), navigation.get(), delegate.get(), updater.get(), kanzelfunk);
        // The demo's first status comes with the subscription; the scenes set their own after it.
        ASSERT_TRUE(until([&] { return !model->status().languages.empty(); }));
    }

    void TearDown() override
    {
        page.view.reset();
        shell.reset();
        navigation.reset();
        model.reset();
        platform.reset();
        engine.reset();
        work.reset();
        io.stop();
        thread.join();
        QLocale::setDefault(QLocale::c());
    }

    // A file of the window's module over this scene's model and shell.
    void showFile(const QString& file, QSize size, const QVariantMap& properties = {})
    {
        page.showFile(file, size, {model.get(), navigation.get(), shell.get(), nullptr}, properties);
    }
    void settle() { page.settle(); }
    QStringList texts() { return page.texts(); }
    QImage shoot(const QString& name, const QStringList& expected, const QStringList& absent = {})
    {
        return page.shoot(name, expected, absent);
    }

    template <class F> bool until(F done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

} // namespace kelvane::apptest
