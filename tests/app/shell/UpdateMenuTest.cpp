// The program menu of the real main window without an update channel: the entry says so and is
// off. The picture of the open menu stays in KELVANE_SCREENSHOTS (else "screenshots").

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <chrono>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/UserDefaults.hpp"
#include "app/shell/DesktopApp.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

void menuPump(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(UpdateMenu, WithoutAChannelTheEntrySaysSoAndIsOff)
{
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread thread([&] { io.run(); });
    {
        auto defaults = std::make_shared<MemoryDefaults>();
        DesktopShell desktop({"--demo", "--no-start"}, io.get_executor(), defaults, "de");
        ASSERT_TRUE(desktop.load());
        QQuickWindow* window = desktop.mainWindow();
        ASSERT_NE(window, nullptr);
        QObject* menu = window->findChild<QObject*>("programmMenu");
        ASSERT_NE(menu, nullptr);
        QObject* entry = window->findChild<QObject*>("updateAction");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->property("text").toString(), "Kein Update-Kanal eingerichtet");
        EXPECT_FALSE(entry->property("enabled").toBool());

        ASSERT_TRUE(QMetaObject::invokeMethod(menu, "open"));
        menuPump(std::chrono::milliseconds(300));
        const QString folder = qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS")
                                   ? qEnvironmentVariable("KELVANE_SCREENSHOTS")
                                   : QDir::current().filePath("screenshots");
        QDir().mkpath(folder);
        const QImage shot = window->grabWindow();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir(folder).filePath("update-menu-ohne-kanal.png")));
        QMetaObject::invokeMethod(menu, "close");
        menuPump(std::chrono::milliseconds(50));
    }
    work.reset();
    io.stop();
    thread.join();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
