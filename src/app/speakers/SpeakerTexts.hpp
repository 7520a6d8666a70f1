#pragma once

// Two small formats of the speaker pages: a duration and the date of a card's or clone's time.

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <string>

namespace kelvane {

// Whole seconds (halves away from zero) followed by " s" below 90, else "m:ss min"
// ("1:30 min", "60:00 min"). Expects a finite number.
std::string durationText(double seconds);

// An ISO 8601 internet time ("2026-03-01T23:30:00Z", "…+02:00"; no fractional seconds) as the
// numeric date of that moment in `zone` ("2.3.2026" in German); any other text unchanged.
QString dateText(const QString& time, const QTimeZone& zone, const QLocale& locale);
// In the user's time zone and the interface's locale.
QString dateText(const QString& time);

} // namespace kelvane
