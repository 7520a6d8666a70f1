#include "engine/diagnostics/SystemStats.hpp"

#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// /proc/meminfo pads its figures with spaces, /proc/self/status with a tab and spaces.
TEST(SystemStats, ReadsFiguresOfMeminfoAndStatusLines)
{
    const std::string meminfo = "MemTotal:       16384000 kB\nMemFree:         1024 kB\nMemAvailable:    2048 kB\n";
    const std::string status = "Name:\tkelvane-live\nVmHWM:\t  409600 kB\nVmRSS:\t  204800 kB\nVmSwap:\t       0 kB\n";
    const struct {
        const std::string* text;
        const char* field;
        std::optional<double> mb;
    } cases[] = {
        {&meminfo, "MemTotal", 16000.0}, {&meminfo, "MemAvailable", 2.0}, {&status, "VmRSS", 200.0},
        {&status, "VmSwap", 0.0},        {&status, "VmRS", std::nullopt}, {&status, "VmData", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemStats::meminfoMB(*c.text, c.field), c.mb) << c.field;
    EXPECT_EQ(SystemStats::meminfoMB("VmRSS:\t kB\n", "VmRSS"), std::nullopt);
}

// The running test itself holds memory, so the real files give a resident size above zero.
TEST(SystemStats, ReadsTheProcessesResidentMemory)
{
    const auto reading = SystemStats::read();
    ASSERT_TRUE(reading.processMB);
    EXPECT_GT(*reading.processMB, 0.0);
    EXPECT_GT(reading.totalMB, 0.0);
    ASSERT_TRUE(reading.freeMB);
    EXPECT_GT(*reading.freeMB, 0.0);
}

TEST(SystemStats, SplitsStatFieldsAfterTheLastBracketOfTheName)
{
    // A command name may hold spaces and brackets of its own.
    const auto fields =
        SystemStats::statFields("4242 (a (b) c) S 1 4242 4242 0 -1 4194560 10 0 0 0 7 3 0 0 20 0 1 0 99");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 20u);
    EXPECT_EQ((*fields)[0], "S");
    EXPECT_EQ((*fields)[11], "7");  // utime, field 14
    EXPECT_EQ((*fields)[12], "3");  // stime, field 15
    EXPECT_EQ((*fields)[19], "99"); // start time, field 22
    EXPECT_FALSE(SystemStats::statFields("no name here"));

    const auto own = SystemStats::processStatFields(::getpid());
    ASSERT_TRUE(own);
    EXPECT_GE(own->size(), 20u);
    EXPECT_FALSE(SystemStats::processStatFields(-1));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
