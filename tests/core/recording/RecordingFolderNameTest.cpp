/*
 * Turns a recording's start time into a folder name and reads such names back, both in local time.
 * Each test therefore fixes the time zone for its whole length.
 */
#include "core/recording/RecordingFolderName.hpp"

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using recordingfolder::Counter;

TEST(RecordingFolderName, NamesTheLocalStartMinute)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    // 1797237000 is 08:30 UTC, which is 09:30 in Berlin in December. The 59 extra seconds stay
    // within the minute and are dropped.
    EXPECT_EQ(recordingfolder::name(1797237000.0 + 59), "2026-12-14_0930");
}

TEST(RecordingFolderName, ReadsNamesBackByCounterRule)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        const char* name;
        bool recorder; // the recorder's own names: counters from 2
        bool listing;  // any decimal counter
    };
    const Case cases[] = {
        {"2026-12-14_0930", true, true},
        {"2026-12-14_0930-2", true, true},
        {"2026-12-14_0930-17", true, true},
        {"2026-12-14_0930-1", false, true},
        {"2026-12-14_0930-0", false, true},
        {"2026-12-14_0930-", false, false},
        {"2026-12-14_0930x", false, false},
        {"2026-12-14_0930-x", false, false},
        {"2026-12-14_0930--2", false, false},
        {"2026-12-14", false, false},
        {"2026-12-14_093", false, false},
        {"2026-12-14_0961", false, false},
        {"notes", false, false},
        {".hidden", false, false},
    };
    // Counters 0 and 1 separate the two rules: fromTwo refuses them, any accepts them. A minute of
    // 61 fails under both.
    for (const auto& c : cases) {
        EXPECT_EQ(recordingfolder::date(c.name, Counter::fromTwo).has_value(), c.recorder) << c.name;
        EXPECT_EQ(recordingfolder::date(c.name, Counter::any).has_value(), c.listing) << c.name;
    }
    // The counter does not shift the time; the result is the start of the minute.
    EXPECT_EQ(recordingfolder::date("2026-12-14_0930-2"), 1797237000.0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
