#include "app/speakers/SpeakerTexts.hpp"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace kelvane {

namespace {

// Date, "T", time to the second, then "Z" or an offset with a colon: what an internet time is
// and nothing more, so a time with fractional seconds stays the text it was.
const QRegularExpression& internetTimePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|z|[+-]\\d{2}:\\d{2})$"));
    return pattern;
}

// The locale's short date with single-digit day and month and the whole year, as a numeric
// date reads: "2.3.2026", "3/2/2026".
QString numericDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(QStringLiteral("dd"), QStringLiteral("d"));
    format.replace(QStringLiteral("MM"), QStringLiteral("M"));
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

} // namespace

std::string durationText(double seconds)
{
    const long long whole = std::llround(seconds);
    char text[48];
    if (whole < 90)
        std::snprintf(text, sizeof text, "%lld s", whole);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld min", whole / 60, whole % 60);
    return text;
}

QString dateText(const QString& clockTime, const QTimeZone& zone, const QLocale& locale)
{
    const auto match = internetTimePattern().match(clockTime);
    if (!match.hasMatch()) return clockTime;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return clockTime;
    const QString offset = match.captured(7);
    int offsetSeconds = 0;
    if (offset.size() == 6) {
        const int hours = offset.mid(1, 2).toInt();
        const int minutes = offset.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59) return clockTime;
        offsetSeconds = (hours * 3600 + minutes * 60) * (offset.front() == u'-' ? -1 : 1);
    }
    const QDateTime moment(date, time, QTimeZone(offsetSeconds));
    if (!moment.isValid()) return clockTime;
    return locale.toString(moment.toTimeZone(zone).date(), numericDateFormat(locale));
}

QString dateText(const QString& clockTime) { return dateText(clockTime, QTimeZone::systemTimeZone(), QLocale()); }

} // namespace kelvane
