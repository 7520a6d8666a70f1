# Precompiled headers for the batched build (CI). Most of a batch's time goes to generating the
# code of the Asio, JSON and GoogleTest templates it uses, which a precompiled header cannot
# save; what it saves is reading and parsing the same library headers once per batch, a few
# percent of each batch (and more of a small one) for a compile of about 15 s per header.
#
# Only outside headers go in: our own headers change every day and would rebuild every
# precompiled header with them, and a .cpp still includes its own header first. The day-to-day
# build (one object per file) gets none, so a header that forgets an include still fails there.
# ccache serves precompiled headers and the objects built with them because scripts/env.sh sets
# the pch_defines and time_macros sloppiness and CMake includes the header with -include;
# -Winvalid-pch (with -Werror) stops the build if a header could not be used.
set(KELVANE_PCH_STANDARD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <deque>
  <exception> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
  <span> <stdexcept> <string> <string_view> <system_error> <thread> <utility> <vector>)
set(KELVANE_PCH_LIBRARIES
  <nlohmann/json.hpp>
  <boost/asio/any_io_executor.hpp> <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp>
  <boost/asio/detached.hpp> <boost/asio/io_context.hpp> <boost/asio/post.hpp>
  <boost/asio/steady_timer.hpp> <boost/asio/strand.hpp> <boost/asio/this_coro.hpp>
  <boost/asio/use_awaitable.hpp>
  <spdlog/spdlog.h>)
set(KELVANE_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h> <boost/asio/use_future.hpp>
  <boost/asio/executor_work_guard.hpp>)
set(KELVANE_PCH_QT <QCoreApplication> <QGuiApplication> <QObject> <QPointer> <QString> <QStringList>
  <QVariant> <QVariantList> <QVariantMap> <QLocale> <QImage> <QDir> <QFile> <QQmlEngine> <QQuickItem>
  <QQuickView>)

# kelvane_precompile(<target> [TESTS] [QT]): the outside headers of the libraries, plus
# GoogleTest's for test programs and Qt's for the desktop targets.
function(kelvane_precompile target)
  if(NOT KELVANE_UNITY)
    return()
  endif()
  cmake_parse_arguments(PCH "TESTS;QT" "" "" ${ARGN})
  set(headers ${KELVANE_PCH_STANDARD} ${KELVANE_PCH_LIBRARIES})
  if(PCH_TESTS)
    list(APPEND headers ${KELVANE_PCH_TESTS})
  endif()
  if(PCH_QT)
    list(APPEND headers ${KELVANE_PCH_QT})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
