#include "app/shell/CommandLine.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(CommandLine, ValuesAndTheFirstOccurrenceCounts)
{
    const std::vector<std::string> args{"--headless", "--data-dir", "/tmp/a", "--data-dir",   "/tmp/b", "--port",
                                        "+8080",      "--port",     "9000",   "--page",       "live",   "--kachel",
                                        "-2",         "--no-start", "--demo", "--einrichtung"};
    const auto line = parseCommandLine(args);
    EXPECT_EQ(line.arguments, args);
    EXPECT_EQ(line.dataDir, "/tmp/a");
    EXPECT_EQ(line.port, 8080);
    EXPECT_TRUE(line.noStart);
    EXPECT_TRUE(line.demo);

    const auto plain = parseCommandLine({"--headless"});
    EXPECT_EQ(plain.dataDir, std::nullopt);
    EXPECT_EQ(plain.port, std::nullopt);
    EXPECT_FALSE(plain.noStart);
    EXPECT_FALSE(plain.demo);
    EXPECT_EQ(parseCommandLine({"--port", "0"}).port, 0);
    EXPECT_EQ(parseCommandLine({"--port", "65535"}).port, 65535);
}

TEST(CommandLine, RefusalTable)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--bogus"}, "Unbekannte Option: --bogus"},
        {{"--port=9000"}, "Unbekannte Option: --port=9000"},
        {{"--port"}, "Option --port braucht einen Wert"},
        {{"--data-dir"}, "Option --data-dir braucht einen Wert"},
        {{"--port", "80x"}, "Option --port erwartet eine ganze Zahl, nicht: 80x"},
        {{"--kachel", "zwei"}, "Option --kachel erwartet eine ganze Zahl, nicht: zwei"},
        {{"--port", "1234567890123456789"}, "Option --port erwartet eine ganze Zahl, nicht: 1234567890123456789"},
        {{"--port", "70000"}, "Option --port erwartet 0 bis 65535, nicht: 70000"},
        {{"--port", "-1"}, "Option --port erwartet 0 bis 65535, nicht: -1"},
        {{"--data-dir", ""}, "Option --data-dir braucht einen Ordner"},
        {{"--data-dir", "/tmp/a", "--data-dir", ""}, "Option --data-dir braucht einen Ordner"},
    };
    for (const auto& [args, message] : cases) {
        try {
            parseCommandLine(args);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const CommandLineError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    EXPECT_EQ(commandLineUsage(),
              "Aufruf: kelvane-live [--headless] [--data-dir ORDNER] [--demo] [--no-start] [--port N] [--page SEITE]");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
