#pragma once

// The application's log file: every line the session logs is appended, one file per local
// calendar day ("app-2025-03-09.log") in the user's log folder, as
// "2025-03-09T08:15:30Z [warning] message". Writing happens on a queue of its own, so the
// caller never waits for the disk; every file-system failure is swallowed.
//
// Control characters of the message are escaped in the file (a line feed becomes "\n"), so
// one logged line is one line of the file and a message cannot forge further lines; the
// session's in-memory line keeps the text as it was.
//
// Thread safety: append() may be called from any thread; writes run in call order.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/records/LogLevel.hpp"

namespace kelvane::AppLog {

// $XDG_STATE_HOME/KelvaneLive/logs (AppPaths); not created here.
std::filesystem::path directory();
// False when KELVANELIVE_NO_DISK_LOG is in the environment, whatever its value.
bool isEnabled();
// Queues one line for `directory()`; does nothing when the log is off.
void append(LogLevel level, std::string message, double at);

// The same write, done at once into `folder` (the queue's work; also for tests).
void write(const std::filesystem::path& folder, LogLevel level, std::string_view message, double at);
// "app-yyyy-MM-dd.log" for the local day of `at`.
std::string fileName(double at);
// The file line without its line feed.
std::string line(LogLevel level, std::string_view message, double at);
// C0 controls, DEL and C1 controls as \n, \r, \t or \xHH; everything else unchanged.
std::string escapeControls(std::string_view message);

} // namespace kelvane::AppLog
