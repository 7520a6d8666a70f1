/*
 * Checks how the control settings survive on disk: where the file lies, what load makes of
 * missing, partial or broken content, and what save writes. The tests that touch the disk each
 * work in their own TempDir, so they share no state. The table test puts text in place, loads it
 * and compares the outcome with a default ControlSettings, whose values are pinned separately.
 */
#include "engine/accounts/ControlSettingsFile.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ControlSettingsFile, LiesBesideTheSettings)
{
    EXPECT_EQ(ControlSettingsFile::nextTo("/daten/settings.json").url(), "/daten/control-adapters.json");
}

TEST(ControlSettingsFile, ReadsWhatItCanAndFallsBackToTheDefaults)
{
    struct Case {
        const char* name;
        std::optional<std::string> content;
        bool oscOn;
        bool keptAside;
    };
    // One bad value discards the whole file, not just its member: with oscEnabled true and oscPort
    // 0 the result still has OSC off. Missing and empty content also give the defaults, but then
    // no copy is kept aside.
    const std::vector<Case> cases{
        {"missing", std::nullopt, false, false},
        {"empty", "", false, false},
        {"one member", R"({"oscEnabled": true})", true, false},
        {"Torvalin's port", R"({"oscEnabled": true, "oscPort": 8765})", false, true},
        {"port 0", R"({"oscEnabled": true, "oscPort": 0})", false, true},
        {"port as text", R"({"oscEnabled": true, "oscPort": "9000"})", false, true},
        {"button without column", R"({"vuvezivirButtons": [{"role": "live", "row": 0}]})", false, true},
        {"no JSON", "{kaputt", false, true},
        {"no object", "[1]", false, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        ControlSettingsFile file(dir / "control-adapters.json");
        if (c.content) test::writeText(file.url(), *c.content);
        const auto loaded = file.load();
        ControlSettings expected;
        expected.oscEnabled = c.oscOn;
        EXPECT_EQ(loaded.settings, expected) << c.name;
        EXPECT_EQ(loaded.keptAside.has_value(), c.keptAside) << c.name;
        if (loaded.keptAside) {
            // The rejected text has to survive unchanged under its new path, and the old name has
            // to be free again.
            EXPECT_EQ(test::readText(*loaded.keptAside), *c.content) << c.name;
            EXPECT_FALSE(std::filesystem::exists(file.url())) << c.name;
        }
    }
}

TEST(ControlSettingsFile, AWriteLeftByAKilledProgramIsRemovedWhenTheFileIsRead)
{
    test::TempDir dir;
    const auto left = dir / ".control-adapters.json.tmp-Ab12Cd";
    std::ofstream(left) << "{}";
    // The settings file itself does not exist here, so the leftover must go even when load finds
    // nothing to read.
    ControlSettingsFile file(dir / "control-adapters.json");
    (void)file.load();
    EXPECT_FALSE(std::filesystem::exists(left));
}

TEST(ControlSettingsFile, DefaultsCompleteTheDefaults)
{
    const ControlSettings d;
    EXPECT_FALSE(d.oscEnabled || d.rossTalkEnabled || d.vuvezivirEnabled);
    EXPECT_EQ(d.oscPort, 9000);
    EXPECT_EQ(d.oscStatusPort, 9001);
    EXPECT_EQ(d.rossTalkPort, 7788);
    EXPECT_EQ(d.vuvezivirPage, 1);
    EXPECT_TRUE(d.vuvezivirButtons.empty() && d.allowedSenders.empty());
}

TEST(ControlSettingsFile, SavesSortedAndPrettyIntoANewFolderAndReadsItBack)
{
    test::TempDir dir;
    // The folder neu does not exist yet, so save has to create it.
    ControlSettingsFile file(dir / "neu" / "control-adapters.json");
    ControlSettings settings;
    settings.vuvezivirBaseURL = "http://10.0.0.9/api";
    file.save(settings);
    const std::string text = test::readText(file.url());
    // The first quote in the text must be the one that opens allowedSenders, which proves that
    // this key comes first.
    EXPECT_EQ(text.find("\"allowedSenders\""), text.find('"'));
    EXPECT_LT(text.find("\"oscPort\""), text.find("\"rossTalkPort\""));
    EXPECT_NE(text.find("http://10.0.0.9/api"), std::string::npos);
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_EQ(file.load().settings, settings);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
