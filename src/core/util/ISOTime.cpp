#include "core/util/ISOTime.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kelvane::isotime {

namespace {

// `count` ASCII digits at `at`.
std::optional<int> isoDigits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants format() writes in four digits.
constexpr double isoEarliest = -62135596800.0;
constexpr double isoLatest = 253402300799.0;

bool isoLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int isoDaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isoLeapYear(year) ? 29 : days[month - 1];
}

struct CalendarFields {
    int year, month, day, hour, minute, second;
};

bool isoFieldsValid(const CalendarFields& f)
{
    return f.year >= 1 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= isoDaysInMonth(f.year, f.month) &&
           f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

std::tm isoTm(const CalendarFields& f)
{
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    return tm;
}

// Reads "YYYY-MM-DD", then `separator`, then "HH" and the minute (with a colon when `colons`).
std::optional<CalendarFields> isoDateAndMinute(std::string_view text, char separator, bool colons)
{
    auto year = isoDigits(text, 0, 4), month = isoDigits(text, 5, 2), day = isoDigits(text, 8, 2);
    auto hour = isoDigits(text, 11, 2), minute = isoDigits(text, colons ? 14 : 13, 2);
    if (text.size() < (colons ? 16u : 15u) || text[4] != '-' || text[7] != '-' || text[10] != separator ||
        (colons && text[13] != ':'))
        return std::nullopt;
    if (!year || !month || !day || !hour || !minute) return std::nullopt;
    return CalendarFields{*year, *month, *day, *hour, *minute, 0};
}

// The calendar fields of the instant, the fraction cut off towards the past.
std::tm isoBrokenDown(double unixSeconds, bool local)
{
    const auto whole = static_cast<std::time_t>(std::floor(std::isfinite(unixSeconds) ? unixSeconds : 0));
    std::tm fields{};
    if (local)
        ::localtime_r(&whole, &fields);
    else
        ::gmtime_r(&whole, &fields);
    return fields;
}

} // namespace

std::string format(double unixSeconds)
{
    const std::tm utc = isoBrokenDown(unixSeconds, false);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::optional<double> parse(std::string_view text)
{
    auto fields = isoDateAndMinute(text, 'T', true);
    if (!fields || text.size() < 20 || text[16] != ':') return std::nullopt;
    auto second = isoDigits(text, 17, 2);
    if (!second) return std::nullopt;
    fields->second = *second;
    if (!isoFieldsValid(*fields)) return std::nullopt;
    long offset = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        auto oh = isoDigits(zone, 1, 2), om = isoDigits(zone, 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
        offset = (*oh * 60L + *om) * 60L * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    std::tm tm = isoTm(*fields);
    const double at = static_cast<double>(::timegm(&tm) - offset);
    // An offset can move the first or the last day of the years 1 to 9999 out of them; such an
    // instant would be written as year 0 or 10000, which reads as no date.
    if (at < isoEarliest || at > isoLatest) return std::nullopt;
    return at;
}

std::string formatLocalMinute(double unixSeconds)
{
    const std::tm local = isoBrokenDown(unixSeconds, true);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}

std::optional<double> parseLocalMinute(std::string_view text)
{
    if (text.size() != 15) return std::nullopt;
    auto fields = isoDateAndMinute(text, '_', false);
    if (!fields || !isoFieldsValid(*fields)) return std::nullopt;
    std::tm tm = isoTm(*fields);
    // The zone decides whether summer time applies.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && !(fields->year == 1969 || fields->year == 1970)) return std::nullopt;
    return static_cast<double>(t);
}

} // namespace kelvane::isotime
