// The model's desktop services on Qt.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
