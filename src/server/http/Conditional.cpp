/*
 * Formats and parses HTTP dates and decides whether a conditional request can be answered as not
 * modified. notModified compares entity tags when the client sent any, and otherwise both dates
 * after parsing them. Parsing does its own calendar arithmetic in UTC, so neither time zone nor
 * locale plays a part.
 */
#include "server/http/Conditional.hpp"

#include <array>
#include <cstdio>

namespace kelvane {

namespace {

// Indexed by tm_wday, where Sunday is 0. The entries come from literals, so their data() ends in a
// null and can go to %s.
constexpr std::array<std::string_view, 7> conditionalDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> conditionalMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view conditionalTrim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The opaque part of an entity tag, its "W/" left off: weak comparison.
std::string_view conditionalOpaque(std::string_view tag)
{
    tag = conditionalTrim(tag);
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    return tag;
}

// Accepts digits only, no sign or blank, and leaves out untouched on failure. There is no overflow
// check: callers pass at most four characters.
bool conditionalDigits(std::string_view text, int& out)
{
    if (text.empty()) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t conditionalDaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // For 6 Nov 1994 the month counts as 8, so doy is 1226 / 5 + 5 = 250. With era 4 and yoe 394,
    // doe is 144155 and the result 9075 days.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

std::string httpDate(std::time_t time)
{
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", conditionalDays[tm.tm_wday].data(),
                  tm.tm_mday, conditionalMonths[tm.tm_mon].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::optional<std::time_t> parseHTTPDate(std::string_view text)
{
    // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters in fixed places.
    text = conditionalTrim(text);
    // The length is checked first, so the fixed positions here and below are all inside the text.
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!conditionalDigits(text.substr(5, 2), day) || !conditionalDigits(text.substr(12, 4), year) ||
        !conditionalDigits(text.substr(17, 2), hour) || !conditionalDigits(text.substr(20, 2), minute) ||
        !conditionalDigits(text.substr(23, 2), second))
        return std::nullopt;
    unsigned month = 0;
    for (unsigned i = 0; i < conditionalMonths.size(); ++i)
        if (text.substr(8, 3) == conditionalMonths[i]) month = i + 1;
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (month == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const std::int64_t days = conditionalDaysFromCivil(year, month, static_cast<unsigned>(day));
    return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

bool notModified(std::optional<std::string_view> ifNoneMatch, std::optional<std::string_view> ifModifiedSince,
                 std::string_view entityTag, std::string_view lastModified)
{
    // Once If-None-Match is present it decides alone; the date isn't looked at even when no tag
    // matches.
    if (ifNoneMatch) {
        const std::string_view list = conditionalTrim(*ifNoneMatch);
        if (list == "*") return !entityTag.empty();
        if (entityTag.empty()) return false;
        const std::string_view ours = conditionalOpaque(entityTag);
        std::string_view rest = list;
        // Goes through the list comma by comma: for W/"a", "b" against "b", the first tag differs
        // and the second matches.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            if (conditionalOpaque(rest.substr(0, comma)) == ours) return true;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return false;
    }
    if (!ifModifiedSince || lastModified.empty()) return false;
    const auto since = parseHTTPDate(*ifModifiedSince);
    const auto modified = parseHTTPDate(lastModified);
    // A date that can't be parsed counts as modified, so the full answer is sent. Equal dates
    // count as unchanged.
    return since && modified && *modified <= *since;
}

} // namespace kelvane
