/*
 * Converts between seconds since 1970 and two text forms: an ISO time with a zone, and a local
 * minute without one. Parsing accepts the exact form and nothing near it, and returns nullopt for
 * the rest.
 */
#include "core/util/ISOTime.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ISOTime, FormatsWholeSecondsInUTC)
{
    EXPECT_EQ(isotime::format(1797237000.0), "2026-12-14T08:30:00Z");
    // The fraction is cut off, not rounded: .9 still gives second 00.
    EXPECT_EQ(isotime::format(1797237000.9), "2026-12-14T08:30:00Z");
    EXPECT_EQ(isotime::format(0), "1970-01-01T00:00:00Z");
}

TEST(ISOTime, ParsesStrictly)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An offset is subtracted to reach UTC: 09:30 at +01:00 is 08:30Z. That can carry a time out
    // of the allowed years: 00:59:59+01:00 on the first day falls into year 0, and 23:30-01:00 on
    // the last into year 10000.
    const Case cases[] = {
        {"2026-12-14T08:30:00Z", 1797237000.0},
        {"2026-12-14T09:30:00+01:00", 1797237000.0},
        {"2026-12-14T03:30:00-05:00", 1797237000.0},
        {"2024-02-29T00:00:00Z", 1709164800.0},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2026-12-14T08:30:00", std::nullopt},
        {"2026-12-14T08:30:00.5Z", std::nullopt},
        {"2026-12-14 08:30:00Z", std::nullopt},
        {"2026-13-14T08:30:00Z", std::nullopt},
        {"2026-12-14T24:00:00Z", std::nullopt},
        {"2026-12-14T08:60:00Z", std::nullopt},
        {"2026-12-14T08:30:00Zx", std::nullopt},
        {"2026-12-14T08:30:00+0100", std::nullopt},
        {"2026-1-14T08:30:00Z", std::nullopt},
        {"+026-12-14T08:30:00Z", std::nullopt},
        {"", std::nullopt},
        // The first and last instants of four-digit years in UTC, and one beyond each.
        {"0001-01-01T00:00:00Z", -62135596800.0},
        {"0001-01-01T00:59:59+01:00", std::nullopt},
        {"9999-12-31T23:59:59Z", 253402300799.0},
        {"9999-12-31T23:30:00-01:00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(isotime::parse(c.text), c.value) << c.text;
}

TEST(ISOTime, LocalMinuteRoundTrips)
{
    // A zone with summer time, so both offsets are seen.
    test::ScopedTimeZone berlin("Europe/Berlin");
    // 14 December (winter, UTC+1) and 14 June (summer, UTC+2).
    EXPECT_EQ(isotime::formatLocalMinute(1797237000.0), "2026-12-14_0930");
    EXPECT_EQ(isotime::parseLocalMinute("2026-12-14_0930"), 1797237000.0);
    // The same wall time, 09:30, is 08:30 UTC in December but 07:30 UTC in June, so a fixed offset
    // would fail one of the two.
    EXPECT_EQ(isotime::formatLocalMinute(1781422200.0), "2026-06-14_0930");
    EXPECT_EQ(isotime::parseLocalMinute("2026-06-14_0930"), 1781422200.0);
    // The text must match to its end and name a real minute: 30 February, minute 60, hour 24 and a
    // trailing "-2" are refused.
    for (const char* bad : {"2026-12-14_093", "2026-12-14_0960", "2026-12-14_2400", "2026-02-30_0930",
                            "2026-12-14-0930", "2026-12-14_0930-2", "2026-12-14T0930"})
        EXPECT_FALSE(isotime::parseLocalMinute(bad)) << bad;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
