// The model's desktop services on Qt.

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/model/AppPlatform.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// What the process wrote to its standard error while `step` ran.
template <class F> std::string standardErrorOf(F step)
{
    std::fflush(stderr);
    int pipeFDs[2];
    if (::pipe(pipeFDs) != 0) return "<no pipe>";
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(pipeFDs[1], STDERR_FILENO);
    step();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(pipeFDs[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFDs[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFDs[0]);
    return out;
}

TEST(QtDesktop, TheBeepIsTheDesktopsAndWritesNothingToTheStandardError)
{
    auto platform = makeQtAppPlatform();
    EXPECT_EQ(standardErrorOf([&] { platform->beep(); }), "");
}

TEST(QtDesktop, AWindowShownWithoutEverGettingTheFocusIsHeardAsVisible)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
    auto platform = makeQtAppPlatform();
    int told = 0;
    platform->onVisibilityChange([&] { ++told; });
    QWindow window;
    window.resize(80, 60);
    // Shown, not activated: no focus change and no application state change come.
    window.setFlag(Qt::WindowDoesNotAcceptFocus);
    window.show();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((told == 0 || !platform->visible()) && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(platform->visible());
    EXPECT_GT(told, 0);
}

TEST(QtDesktop, AVisibilityHandlerIsNotCalledOnceItsDesktopIsGone)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
    auto told = std::make_shared<int>(0);
    {
        auto platform = makeQtAppPlatform();
        platform->onVisibilityChange([told] { ++*told; });
    }
    QWindow window;
    window.resize(80, 60);
    window.show();
    window.requestActivate();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(*told, 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
