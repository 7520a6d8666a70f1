/*
 * Turns a message into one escaped, UTC-stamped line and appends it to the file of its local day.
 * append() checks the switch on the caller's thread and posts the rest to one serial queue, where
 * write() creates the folder, opens the file, formats the line and closes the file again. No file
 * stays open between lines, so a change of day needs no handling of its own.
 */
#include "engine/log/AppLog.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/util/AppPaths.hpp"
#include "platform/audio/SerialQueue.hpp"

namespace kelvane::AppLog {

namespace fs = std::filesystem;

namespace {

std::time_t wholeSeconds(double at)
{
    // Converting NaN or an infinity to an integer is undefined, so such a time becomes the epoch,
    // 1970-01-01.
    if (!std::isfinite(at)) return 0;
    // Rounds down before the epoch too: -0.5 gives -1, where a bare cast would give 0.
    return static_cast<std::time_t>(std::floor(at));
}

SerialQueue& queue()
{
    // Lives until the process ends, so lines logged during shutdown still reach the file.
    static SerialQueue* q = new SerialQueue("KelvaneLive.AppLog");
    return *q;
}

} // namespace

fs::path directory() { return AppPaths::current().logs; }

bool isEnabled() { return std::getenv("KELVANELIVE_NO_DISK_LOG") == nullptr; }

std::string escapeControls(std::string_view message)
{
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        // Unsigned, because where char is signed the bytes of "ü" would be negative and be caught
        // by the test for c < 0x20.
        const auto c = static_cast<unsigned char>(message[i]);
        char buffer[8];
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else if (c == 0xC2 && i + 1 < message.size() && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
            // A C1 control (U+0080…U+009F) in UTF-8.
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(message[i + 1]));
            out += buffer;
            // The second byte is already written: C2 85 becomes the single escape \x85.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string fileName(double at)
{
    std::time_t t = wholeSeconds(at);
    std::tm local{};
    // Local day here, UTC in line(): two hours east of UTC, a line stamped 22:30Z on March 9 is in
    // the file of March 10.
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "app-%Y-%m-%d.log", &local);
    return buffer;
}

std::string line(LogLevel level, std::string_view message, double at)
{
    std::time_t t = wholeSeconds(at);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string out(stamp);
    out += " [";
    out += toString(level);
    out += "] ";
    out += escapeControls(message);
    return out;
}

void write(const fs::path& folder, LogLevel level, std::string_view message, double at)
{
    // The error_code overload doesn't throw; if the folder can't be made, the open below fails and
    // the line is dropped.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::ofstream out(folder / fileName(at), std::ios::app | std::ios::binary);
    if (!out) return;
    out << line(level, message, at) << '\n';
}

void append(LogLevel level, std::string message, double at)
{
    if (!isEnabled()) return;
    // The job owns the message, since it runs after the caller has gone on, and keeps the caller's
    // `at`, so a busy queue doesn't shift the stamp.
    queue().post([level, message = std::move(message), at] { write(directory(), level, message, at); });
}

} // namespace kelvane::AppLog
