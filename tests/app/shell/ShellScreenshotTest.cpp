// The main window of the demonstration under a real X server (Xvfb): every page is selected in
// turn and the window grabbed; each picture must show more than a blank surface. The pictures
// stay in the build folder (KELVANE_SCREENSHOTS). Run by the ctest entry shell_screenshots,
// which starts Xvfb; left out of the ordinary run, which has no display.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/model/AppModel.hpp"
#include "app/shell/AppPageInfo.hpp"
#include "app/shell/DesktopApp.hpp"
#include "app/shell/Navigation.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

void pumpFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

template <class F> bool pumpUntil(F done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Share of pixels that differ from the picture's most frequent colour.
double drawnShare(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) ++counts[image.pixel(x, y)];
    int most = 0, all = 0;
    for (auto& [colour, n] : counts) {
        most = std::max(most, n);
        all += n;
    }
    return all == 0 ? 0 : 1.0 - static_cast<double>(most) / all;
}

// Warnings of our QML (a type that does not load, a binding that fails), kept for the test.
QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

void keepQmlWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains("qrc:/qt/qml/Kelvane/")) qmlWarnings() << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

TEST(ShellScreenshots, DISABLED_everyPageOfTheDemoDraws)
{
    qmlWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(&keepQmlWarnings);
    const QString folder = qEnvironmentVariable("KELVANE_SCREENSHOTS", QDir::tempPath() + "/kelvane-screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread thread([&] { io.run(); });
    {
        auto defaults = std::make_shared<MemoryDefaults>();
        DesktopShell desktop({"--demo"}, io.get_executor(), defaults, "de");
        ASSERT_TRUE(desktop.load());
        QQuickWindow* window = desktop.mainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->width(), 900);
        EXPECT_EQ(window->height(), 680);
        ASSERT_TRUE(pumpUntil([&] { return window->isExposed(); }));
        // The demo's server and its first lines.
        pumpUntil([&] { return desktop.model().serverRunning() && !desktop.model().logLines().empty(); });

        for (AppPage page : appPagesVisible(desktop.model().kanzelfunk())) {
            const QString name = QString::fromStdString(appPageRawValue(page));
            desktop.navigation().select(name);
            pumpFor(std::chrono::milliseconds(150));
            // The page's view (or its placeholder) loaded, not only the sidebar.
            QObject* loader = window->findChild<QObject*>("pageLoader");
            ASSERT_NE(loader, nullptr);
            EXPECT_NE(loader->property("item").value<QObject*>(), nullptr) << name.toStdString() << " did not load";
            const QImage shot = window->grabWindow();
            ASSERT_FALSE(shot.isNull()) << name.toStdString();
            EXPECT_TRUE(shot.save(folder + "/" + name + ".png")) << name.toStdString();
            EXPECT_GT(drawnShare(shot), 0.05) << name.toStdString() << " looks blank";
        }

        // Ctrl+Shift+L opens the log window with the demo's lines.
        window->requestActivate();
        pumpFor(std::chrono::milliseconds(50));
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QQuickWindow* log = desktop.logWindow();
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return log->isExposed(); }));
        pumpFor(std::chrono::milliseconds(150));
        const QImage logShot = log->grabWindow();
        EXPECT_TRUE(logShot.save(folder + "/log-window.png"));
        EXPECT_GT(drawnShare(logShot), 0.02);
    }
    work.reset();
    io.stop();
    thread.join();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join("\n").toStdString();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
