/*
 * Checks the wording of durations and dates against fixed inputs, with zone and locale passed in
 * so the machine's own settings play no part.
 */
#include "app/speakers/SpeakerTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(DurationText, WholeSecondsBelowNinetyThenMinutes)
{
    // Rounding comes before the choice of form: 89.4 becomes 89 and stays in seconds, 89.5 becomes
    // 90 and reads 1:30 min. Halves round away from zero, so -2.5 gives -3.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 s"},          {45, "45 s"},       {89.4, "89 s"},      {89.5, "1:30 min"}, {90, "1:30 min"},
        {119.6, "2:00 min"}, {605, "10:05 min"}, {3600, "60:00 min"}, {-2.5, "-3 s"},     {-2.6, "-3 s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(durationText(seconds), text) << seconds;
}

TEST(DateText, TheDateOfTheMomentInTheUsersZone)
{
    const QLocale germanText(QLocale::German, QLocale::Germany);
    const QString time = QStringLiteral("2026-03-01T23:30:00Z");
    // 23:30 UTC is already 1:30 of the next day two hours further east.
    EXPECT_EQ(dateText(time, QTimeZone(2 * 3600), germanText), QStringLiteral("2.3.2026"));
    EXPECT_EQ(dateText(time, QTimeZone(0), germanText), QStringLiteral("1.3.2026"));
    EXPECT_EQ(dateText(QStringLiteral("2026-03-02T01:30:00+02:00"), QTimeZone(0), germanText),
              QStringLiteral("1.3.2026"));
    EXPECT_EQ(dateText(time, QTimeZone(0), QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("3/1/2026"));
}

TEST(DateText, AnythingButAnInternetTimeComesBackUnchanged)
{
    const QLocale germanText(QLocale::German, QLocale::Germany);
    // Fractions of a second, a missing zone and impossible days or hours are not accepted.
    for (const char* text : {"2026-03-01T23:30:00.250Z", "gestern", "", "2026-03-01", "2026-02-30T10:00:00Z",
                             "2026-03-01T23:30:00", "2026-03-01T25:30:00Z"})
        EXPECT_EQ(dateText(QString::fromUtf8(text), QTimeZone(0), germanText), QString::fromUtf8(text)) << text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
