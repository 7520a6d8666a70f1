#include "app/model/QSettingsDefaults.hpp"

#include <filesystem>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(QSettingsDefaults, ValuesSurviveInTheFileAndMistypedOnesReadAsMissing)
{
    const auto folder = std::filesystem::temp_directory_path() / ("kelvane-defaults-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "defaults.ini").string();
    {
        QSettingsDefaults defaults(file);
        defaults.set("demo.port", std::int64_t{9123});
        defaults.set("demo.publicAddress", std::string("kirche.example"));
        defaults.set("KelvaneEinrichtung.erledigt", true);
    }
    QSettingsDefaults again(file);
    EXPECT_EQ(again.integer("demo.port"), 9123);
    EXPECT_EQ(again.text("demo.publicAddress"), "kirche.example");
    EXPECT_EQ(again.boolValue("KelvaneEinrichtung.erledigt"), true);
    EXPECT_FALSE(again.integer("demo.publicAddress"));
    EXPECT_FALSE(again.boolValue("demo.publicAddress"));
    EXPECT_FALSE(again.text("fehlt"));
    std::filesystem::remove_all(folder);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
