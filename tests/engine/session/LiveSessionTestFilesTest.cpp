#include <cmath>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/test_files/SessionTestFiles.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;
namespace fs = std::filesystem;

void writeTone(const fs::path& file, double seconds)
{
    test::writeWAV(file.string(), 16000, 1, test::sineFrames(16000, 1, 220, 0.3, seconds));
}

struct TestFileSession : IdleService {
    fs::path folder;
    TestFileSession()
    {
        setUp(R"({"audioInputKind":"device","testFilesFolder":""})");
        folder = dir.path() / "testdateien";
        fs::create_directories(folder);
    }
    // The test files are their own role: asked through the session's table.
    std::shared_ptr<TestFilesController> files() const { return session->roles().get<TestFilesController>(); }
    JSON listing()
    {
        std::string text;
        await([&]() -> boost::asio::awaitable<void> { text = co_await files()->testFilesJSON(); });
        return JSON::parse(text);
    }
    std::optional<ControllerError> play(const std::string& id, std::optional<double> from = std::nullopt)
    {
        try {
            await([&]() -> boost::asio::awaitable<void> { co_await files()->playTestFile(id, from); });
        } catch (const ControllerError& e) {
            return e;
        }
        return std::nullopt;
    }
    std::optional<ControllerError> seek(double seconds)
    {
        try {
            await([&]() -> boost::asio::awaitable<void> { co_await files()->seekTestFile(seconds); });
        } catch (const ControllerError& e) {
            return e;
        }
        return std::nullopt;
    }
    std::optional<TestPlayerStatus> player()
    {
        std::optional<TestPlayerStatus> out;
        await([&]() -> boost::asio::awaitable<void> { out = co_await files()->testPlayerStatus(); });
        return out;
    }
    std::optional<TestFileMedia> media(const std::string& id)
    {
        std::optional<TestFileMedia> out;
        await([&]() -> boost::asio::awaitable<void> { out = co_await files()->testFileMedia(id); });
        return out;
    }
    void stopTest()
    {
        await([&]() -> boost::asio::awaitable<void> { co_await files()->stopTestFile(); });
    }
};

TEST(TestFiles, ListsAcceptedFilesInAFileManagersOrder)
{
    TestFileSession t;
    fs::remove_all(t.folder);
    // Without own folders only the data folder is listed, and it is made on disk.
    auto list = t.listing();
    EXPECT_TRUE(fs::is_directory(t.folder));
    ASSERT_EQ(list["folders"].size(), 1u);
    EXPECT_EQ(list["folders"][0]["id"], "daten");
    EXPECT_EQ(list["folders"][0]["label"], "Datenordner/testdateien");
    EXPECT_EQ(list["folders"][0]["exists"], true);
    EXPECT_EQ(list["files"], JSON::array());
    EXPECT_EQ(list["current"], nullptr);
    EXPECT_EQ(list["player"], nullptr);
    EXPECT_EQ(list["playing"], false);
    EXPECT_EQ(list["returnKind"], "");

    writeTone(t.folder / "take 10.wav", 0.5);
    writeTone(t.folder / "take 2.wav", 1.26);
    writeTone(t.folder / "A.WAV", 0.5);
    writeTone(t.folder / ".hidden.wav", 0.5);
    test::writeText(t.folder / "notes.txt", "x");
    test::writeText(t.folder / "clip.MOV", "kein Video");
    fs::create_directories(t.folder / "ordner.mp3");
    list = t.listing();
    std::vector<std::string> names;
    for (const auto& f : list["files"]) names.push_back(f["name"].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"A.WAV", "clip.MOV", "take 2.wav", "take 10.wav"}));
    const JSON& take2 = list["files"][2];
    EXPECT_EQ(take2["id"], "daten/take 2.wav");
    EXPECT_EQ(take2["folder"], "daten");
    EXPECT_EQ(take2["seconds"], 1.3);
    EXPECT_EQ(take2["bytes"], static_cast<std::int64_t>(fs::file_size(t.folder / "take 2.wav")));
    EXPECT_FALSE(take2.contains("video"));
    // A file the media reader cannot open is listed without its length.
    EXPECT_FALSE(list["files"][1].contains("seconds"));
    EXPECT_EQ(list["files"][1]["video"], true);
}

TEST(TestFiles, IDsAndTimeTexts)
{
    const std::vector<TestFiles::Folder> folders{{"daten", "", "/tmp/x"}};
    for (const auto& id : std::vector<std::string>{"daten/../a.wav", "daten", "daten/a/b.wav", "andere/a.wav",
                                                   "daten/" + std::string(595, 'a')})
        EXPECT_FALSE(TestFiles::file(id, folders)) << id;
    EXPECT_EQ(TestFiles::id("/tmp/x/a.wav", folders), "daten/a.wav");
    EXPECT_EQ(TestFiles::id("/tmp/x/sub/a.wav", folders), std::nullopt);
    EXPECT_EQ(TestFiles::formatTime(3725), "1:02:05");
    EXPECT_EQ(TestFiles::formatTime(59.9), "0:59");
    EXPECT_EQ(TestFiles::formatTime(89), "1:29");
}

TEST(TestFiles, PlayRunsTheFileAndStopGivesTheInputBack)
{
    TestFileSession t;
    writeTone(t.folder / "a.wav", 3.0);
    writeTone(t.folder / "b.wav", 3.0);

    EXPECT_EQ(t.play("daten/a.wav", -1), ControllerError::badRequest("from: Sekunden ab 0"));
    EXPECT_EQ(t.play("daten/a.wav", std::nan("")), ControllerError::badRequest("from: Sekunden ab 0"));
    EXPECT_EQ(t.play("daten/fehlt.wav", -1), ControllerError::badRequest("Testdatei nicht gefunden"));
    EXPECT_EQ(t.session->settings().audioInputKind, "device");
    EXPECT_FALSE(t.session->service().live);

    // Never in the last second of the file.
    EXPECT_EQ(t.play("daten/a.wav", 120), std::nullopt);
    EXPECT_TRUE(t.session->service().live);
    EXPECT_TRUE(t.logged("Testdatei abspielen: a.wav ab 0:02"));
    EXPECT_EQ(t.session->settings().audioInputKind, "replay");
    EXPECT_EQ(t.session->settings().testReturnInputKind, "device");
    EXPECT_EQ(t.session->settings().replayFile, (t.folder / "a.wav").string());
    EXPECT_EQ(t.probe().pipeline().replayFrom, 2.0);
    auto list = t.listing();
    EXPECT_EQ(list["current"], "daten/a.wav");
    EXPECT_EQ(list["playing"], true);
    EXPECT_EQ(list["returnKind"], "device");

    auto player = t.player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->id, "daten/a.wav");
    EXPECT_EQ(player->name, "a.wav");
    EXPECT_EQ(player->duration, 3.0);
    EXPECT_GE(player->position, 2.0);
    EXPECT_FALSE(player->video);

    // A second file restarts the service and keeps the input saved by the first.
    EXPECT_EQ(t.play("daten/b.wav"), std::nullopt);
    EXPECT_TRUE(t.logged("Testdatei: Sitzung wird neu gestartet"));
    EXPECT_TRUE(t.logged("Testdatei abspielen: b.wav"));
    EXPECT_TRUE(t.session->service().live);
    EXPECT_EQ(t.session->settings().testReturnInputKind, "device");
    EXPECT_EQ(t.probe().pipeline().replayFrom, 0.0);

    t.stopTest();
    EXPECT_FALSE(t.session->service().live);
    EXPECT_EQ(t.session->settings().audioInputKind, "device");
    EXPECT_EQ(t.session->settings().testReturnInputKind, "");
    EXPECT_TRUE(t.logged("Test beendet, Eingang wieder „device“"));
    EXPECT_EQ(t.player(), std::nullopt);
    // The change is in the file too.
    const JSON saved = JSON::parse(test::readText(t.dir.path() / "settings.json"));
    EXPECT_EQ(saved["audioInputKind"], "device");
    EXPECT_EQ(saved["testReturnInputKind"], "");
}

TEST(TestFiles, SeekJumpsWithinTheRunningFile)
{
    TestFileSession t;
    writeTone(t.folder / "a.wav", 3.0);
    EXPECT_EQ(t.seek(1), ControllerError::badRequest("Keine Testdatei läuft – erst „Abspielen“"));
    EXPECT_EQ(t.seek(std::nan("")), ControllerError::badRequest("seconds: Sekunden ab 0"));
    EXPECT_EQ(t.seek(-1), ControllerError::badRequest("seconds: Sekunden ab 0"));
    ASSERT_EQ(t.play("daten/a.wav"), std::nullopt);
    EXPECT_EQ(t.seek(1.5), std::nullopt);
    EXPECT_EQ(t.probe().pipeline().replayFrom, 1.5);
    EXPECT_TRUE(t.logged("Testdatei: gesprungen auf 0:01"));
    EXPECT_EQ(t.seek(50), std::nullopt);
    EXPECT_EQ(t.probe().pipeline().replayFrom, 2.0);
    t.stopTest();
}

TEST(TestFiles, MediaOnlyForVideoFiles)
{
    TestFileSession t;
    test::writeText(t.folder / "talk.mp3", "x");
    test::writeText(t.folder / "CLIP.MOV", "x");
    test::writeText(t.folder / "b.m4v", "x");
    test::writeText(t.folder / "c.mp4", "x");
    EXPECT_EQ(t.media("daten/talk.mp3"), std::nullopt);
    EXPECT_EQ(t.media("daten/fehlt.mp4"), std::nullopt);
    EXPECT_EQ(t.media("daten/CLIP.MOV"), (TestFileMedia{t.folder / "CLIP.MOV", "video/quicktime"}));
    EXPECT_EQ(t.media("daten/b.m4v")->contentType, "video/x-m4v");
    EXPECT_EQ(t.media("daten/c.mp4")->contentType, "video/mp4");
}

TEST(TestFiles, StopWithoutAServiceStillGivesTheInputBack)
{
    TestFileSession t;
    t.onSession([&] { t.probe().saveSettings([](AppSettings& s) { s.testReturnInputKind = "ndi"; }); });
    t.stopTest();
    EXPECT_EQ(t.session->settings().audioInputKind, "ndi");
    EXPECT_EQ(t.session->settings().testReturnInputKind, "");
}

TEST(TestFiles, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    TestFileSession t;
    writeTone(t.folder / "a.wav", 3);
    const auto role = t.files();
    EXPECT_TRUE(test::isTheArea<SessionTestFiles>(role, t.session));
    // From the context itself, off the session's strand.
    std::string listing;
    std::optional<TestFileMedia> media;
    test::runOffStrand(
        t.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            listing = co_await role->testFilesJSON();
            media = co_await role->testFileMedia("daten/a.wav");
        },
        [&](const auto& done) { t.runUntil(done); });
    const JSON list = JSON::parse(listing);
    ASSERT_EQ(list["files"].size(), 1u);
    EXPECT_EQ(list["files"][0]["id"], "daten/a.wav");
    EXPECT_EQ(media, std::nullopt) << "a sound file has no video";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
