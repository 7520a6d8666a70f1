#include "core/settings/SettingsStore.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/settings/SettingsError.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& p)
{
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

std::vector<fs::path> entries(const fs::path& folder)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SettingsStore, FirstStartWritesTheFullSortedPrettyFile)
{
    test::TempDir dir;
    const fs::path folder = dir / "neu";
    SettingsStore store(folder / "settings.json");
    store.load();

    const std::string text = test::readText(store.path());
    EXPECT_EQ(text, json::dumpPretty(json::encode(AppSettings{})));
    JSON j = JSON::parse(text);
    EXPECT_EQ(j.size(), AppSettings::fieldCount - 3);
    EXPECT_EQ(text.substr(0, 15), "{\n  \"adminPassw");
    EXPECT_NE(text.find("\"recordingFolder\": \"~/Music/KelvaneLive\""), std::string::npos);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_EQ(modeOf(store.path()), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(store.settings(), AppSettings{});
}

TEST(SettingsStore, AHandWrittenSourceLanguageWithoutItsVersionIsResetAndSaysWhy)
{
    const struct {
        const char* file;
        // Empty: no note.
        std::string given;
    } cases[] = {
        {R"({"sourceLanguage": "en"})", "en"},
        {R"({"sourceLanguage": "en", "sourceLanguageAuto": true})", "en, automatische Erkennung an"},
        {R"({"sourceLanguageAuto": true, "sourceDefaultsVersion": 0})", "automatische Erkennung an"},
        {R"({"sourceLanguage": "en", "sourceDefaultsVersion": 1})", ""},
        {R"({"sourceLanguage": "de"})", ""},
        {R"({"port": 9000})", ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path path = dir / "settings.json";
        test::writeText(path, c.file);
        SettingsStore store(path);
        store.load();
        if (c.given.empty()) {
            EXPECT_TRUE(store.loadNotes().empty()) << c.file;
            continue;
        }
        EXPECT_EQ(store.settings().sourceLanguage, "de") << c.file;
        ASSERT_EQ(store.loadNotes().size(), 1u) << c.file;
        EXPECT_EQ(store.loadNotes()[0],
                  "Einstellungen: ohne „sourceDefaultsVersion“ (ganze Zahl ab 1) gilt die Ausgangssprache Deutsch "
                  "ohne automatische Erkennung; in der Datei stand " +
                      c.given + ". Mit \"sourceDefaultsVersion\": 1 in settings.json bleibt die eigene Wahl.");
        // The next load starts without the notes of the one before.
        test::writeText(path, R"({"sourceLanguage": "en", "sourceDefaultsVersion": 1})");
        store.load();
        EXPECT_TRUE(store.loadNotes().empty()) << c.file;
        EXPECT_EQ(store.settings().sourceLanguage, "en");
    }
}

TEST(SettingsStore, PartialFileLoadsOverDefaultsAndIsRewrittenOnlyOnSave)
{
    test::TempDir dir;
    const fs::path path = dir / "settings.json";
    test::writeText(path, R"({"port": 9000})");
    SettingsStore store(path);
    store.load();
    AppSettings expected;
    expected.port = 9000;
    EXPECT_EQ(store.settings(), expected);
    EXPECT_EQ(test::readText(path), R"({"port": 9000})");
    store.save();
    EXPECT_EQ(JSON::parse(test::readText(path)).size(), AppSettings::fieldCount - 3);
}

struct StoreDefaultsCase {
    const char* name;
    std::optional<std::string> file;
    std::string recordingFolder;
};

class SettingsStoreDefaults : public ::testing::TestWithParam<StoreDefaultsCase> {};

// A store given its own defaults uses them wherever the file says nothing.
TEST_P(SettingsStoreDefaults, GivenDefaultsFillWhatTheFileLeavesOut)
{
    const auto& c = GetParam();
    test::TempDir dir;
    const fs::path path = dir / "settings.json";
    if (c.file) test::writeText(path, *c.file);
    AppSettings defaults;
    defaults.recordingFolder = "/daten/recordings";
    SettingsStore store(path, defaults);
    EXPECT_EQ(store.settings().recordingFolder, "/daten/recordings") << "before any load";
    store.load();
    EXPECT_EQ(store.settings().recordingFolder, c.recordingFolder);
    EXPECT_EQ(store.settings().port, AppSettings().port);
    if (!c.file) {
        EXPECT_EQ(JSON::parse(test::readText(path))["recordingFolder"], "/daten/recordings") << "written as used";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsStoreDefaults,
    ::testing::Values(StoreDefaultsCase{"NoFile", std::nullopt, "/daten/recordings"},
                      StoreDefaultsCase{"EmptyFile", "", "/daten/recordings"},
                      StoreDefaultsCase{"FileWithoutTheKey", R"({"recordingEnabled": false})", "/daten/recordings"},
                      StoreDefaultsCase{"FileNamingAnother", R"({"recordingFolder": "~/Aufnahmen"})", "~/Aufnahmen"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStore, EmptyFileGivesDefaultsAndStaysEmpty)
{
    test::TempDir dir;
    const fs::path path = dir / "settings.json";
    test::writeText(path, "");
    SettingsStore store(path);
    store.settings().port = 1;
    store.load();
    EXPECT_EQ(store.settings(), AppSettings{});
    EXPECT_EQ(test::readText(path), "");
}

TEST(SettingsStore, BrokenFileIsKeptAsideAndNeverOverwritten)
{
    for (const char* fixture : {"kaputt.json", "liste.json", "zahl-zu-gross.json"}) {
        test::TempDir dir;
        const fs::path path = dir / "settings.json";
        const std::string broken = test::readText(test::dataPath(std::string("settings/") + fixture));
        test::writeText(path, broken);
        SettingsStore store(path);
        store.settings().port = 1;
        if (std::string(fixture) == "liste.json")
            EXPECT_THROW(store.load(), SettingsError);
        else
            EXPECT_THROW(store.load(), DecodeError);
        EXPECT_EQ(store.settings(), AppSettings{}) << fixture;
        ASSERT_TRUE(store.keptAside()) << fixture;
        EXPECT_EQ(store.keptAside()->filename().string().rfind("settings.json.defekt-", 0), 0u);
        EXPECT_EQ(test::readText(*store.keptAside()), broken);

        store.save();
        EXPECT_EQ(test::readText(*store.keptAside()), broken);
        EXPECT_EQ(entries(dir.path()).size(), 2u);
    }
}

TEST(SettingsStore, WrongTypeAtLoadKeepsDefaults)
{
    test::TempDir dir;
    const fs::path path = dir / "settings.json";
    test::writeText(path, R"({"port": "9000", "hintsForToday": "Taufe"})");
    SettingsStore store(path);
    EXPECT_THROW(store.load(), DecodeError);
    EXPECT_EQ(store.settings(), AppSettings{});
    EXPECT_FALSE(fs::exists(path));
}

TEST(SettingsStore, PublicJSONMasksSecretsAndRemoteToken)
{
    test::TempDir dir;
    SettingsStore store(dir / "settings.json");
    store.settings().technicianPassword = "";
    store.settings().controlToken = "c-token";
    store.settings().remoteToken = AppSettings::makeRemoteToken();
    store.settings().recordingFolder = "/srv/a/b";
    store.save();

    JSON exported = JSON::parse(store.publicJSON());
    JSON saved = JSON::parse(test::readText(store.path()));
    const std::map<std::string, bool> masked{{"technikPassword", false}, {"adminPassword", true},
                                             {"controlToken", true},     {"adminToken", false},
                                             {"readToken", false},       {"remoteToken", true}};
    for (const auto& [key, set] : masked) {
        EXPECT_EQ(exported[key], (JSON{{"gesetzt", set}})) << key;
        exported.erase(key);
        saved.erase(key);
    }
    EXPECT_EQ(exported, saved);
    EXPECT_EQ(store.publicJSON().find("\\/"), std::string::npos);
}

TEST(SettingsStore, MergingAnExportBackKeepsSecretsAndAppliesTheRest)
{
    test::TempDir dir;
    SettingsStore store(dir / "settings.json");
    store.settings().adminPassword = "sehr-geheim";
    store.settings().readToken = "lesen";
    store.settings().remoteToken = "0123456789abcdef01234567";
    const AppSettings before = store.settings();

    JSON exported = JSON::parse(store.publicJSON());
    exported["port"] = 9100;
    exported["speed"]["concise"] = "strong";
    store.merge(exported.dump());

    AppSettings expected = before;
    expected.port = 9100;
    expected.speed.concise = ConciseLevel::strong;
    EXPECT_EQ(store.settings(), expected);
    EXPECT_EQ(json::decode<AppSettings>(JSON::parse(test::readText(store.path()))), expected);
}

TEST(SettingsStore, FailedMergeChangesNeitherRecordNorFile)
{
    test::TempDir dir;
    SettingsStore store(dir / "settings.json");
    store.save();
    const std::string file = test::readText(store.path());
    EXPECT_THROW(store.merge(R"({"port": "x", "hintsForToday": "neu"})"), DecodeError);
    EXPECT_EQ(store.settings(), AppSettings{});
    EXPECT_EQ(test::readText(store.path()), file);
}

TEST(SettingsStore, ReplaceKeepsTheRecordWhenSavingFails)
{
    test::TempDir dir;
    test::writeText(dir / "datei", "kein Ordner");
    SettingsStore store(dir / "datei" / "settings.json");
    AppSettings s;
    s.port = 4242;
    EXPECT_THROW(store.replace(s), FileError);
    EXPECT_EQ(store.settings().port, 4242);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
