#pragma once

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

namespace kelvane::http_detail {

// "Date" in the IMF-fixdate form, made at most once a second by each network thread: no
// lock between the threads on every reply.
class DateHeader {
public:
    const std::string& now()
    {
        const std::time_t t = std::time(nullptr);
        if (t != cachedAt_) {
            static constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            std::tm tm{};
            gmtime_r(&t, &tm);
            char text[64];
            std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                          months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
            cached_ = text;
            cachedAt_ = t;
        }
        return cached_;
    }

private:
    std::time_t cachedAt_ = 0;
    std::string cached_;
};

// The calling thread's own.
DateHeader& dateHeader();

} // namespace kelvane::http_detail
