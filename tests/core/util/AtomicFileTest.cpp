/*
 * Writes, reads and sets aside real files in temporary folders to check how stores keep their data
 * on disk. A write goes to a temporary beside the file and is renamed over it, so the tests look
 * for leftovers as well as contents. Files that cannot be opened must raise an error and stay
 * untouched, while a missing file is simply nullopt. Files over their size limit are moved aside,
 * and the notice of it reaches the listener of the folder they were in.
 */
#include "core/util/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/AtomicFileNotices.hpp"
#include "support/TestSupport.hpp"
#include "support/UnopenableFile.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

TEST(AtomicFile, StaleTemporariesOfTheFileAreRemovedThoseOfALiveWriterAndOthersStay)
{
    test::TempDir dir;
    const fs::path file = dir / "settings.json";
    writeFileAtomically(file, "{}");
    // What a write killed before its rename leaves behind.
    test::writeText(dir / ".settings.json.tmp-a1B2c3", R"({"adminPassword":"geheim"})");
    test::writeText(dir / ".settings.json.tmp-zzzzzz", "");
    // A writer at work holds the lock on its temp file.
    const fs::path live = dir / ".settings.json.tmp-LIVE00";
    test::writeText(live, "{");
    const int fd = ::open(live.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file, not to the process, so this descriptor can play a
    // foreign writer although the cleanup runs in the same process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Not of this file's pattern.
    const std::vector<std::string> others{".glossary.json.tmp-a1B2c3", "settings.json.tmp-a1B2c3",
                                          ".settings.json.tmp-a1B2c3d", ".settings.json.tmp-"};
    // Near misses, in order: another file's temporary, no leading dot, seven characters after
    // "tmp-" instead of six, and none.
    for (const auto& name : others) test::writeText(dir / name, "x");

    // The two unlocked temporaries count, the empty one included; the locked one does not.
    EXPECT_EQ(removeStaleTemporaries(file), 2u);
    EXPECT_FALSE(fs::exists(dir / ".settings.json.tmp-a1B2c3"));
    EXPECT_FALSE(fs::exists(dir / ".settings.json.tmp-zzzzzz"));
    EXPECT_TRUE(fs::exists(live));
    for (const auto& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(test::readText(file), "{}");

    ::close(fd);
    // Closing the descriptor gave up the lock, so the temporary that was spared before is now
    // stale and is the one removed.
    EXPECT_EQ(removeStaleTemporaries(file), 1u);
    // A folder that does not exist has nothing to remove.
    EXPECT_EQ(removeStaleTemporaries(dir / "fehlt" / "settings.json"), 0u);
}

TEST(AtomicFile, AWriteLeavesNoTemporaryAndReplacesTheFileWhole)
{
    test::TempDir dir;
    const fs::path file = dir / "glossary.json";
    // The contents grow and then shrink to nothing, so remains of a longer earlier text would
    // show.
    for (const std::string contents : {"[]", "[1,2,3]", ""}) {
        writeFileAtomically(file, contents);
        EXPECT_EQ(test::readText(file), contents);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    // Counts hidden names too, so a temporary left by one of the three writes would make it more
    // than one.
    EXPECT_EQ(entries, 1u);
}

// The names in the folder, the temporaries of a write among them.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    // The iterator yields dot files as well, which is what makes a leftover temporary visible to
    // the tests.
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(AtomicFile, AFileThatIsThereButCannotBeOpenedIsUnreadableNotMissing)
{
    for (const auto kind : test::unopenableKinds()) {
        SCOPED_TRACE(test::toString(kind));
        test::TempDir dir;
        const fs::path file = dir / "settings.json";
        ASSERT_TRUE(test::makeUnopenable(file, kind));
        EXPECT_THROW(readFile(file), FileError);
    }
    test::TempDir dir;
    // Nullopt is kept for a file that does not exist; a folder in its place is an error like the
    // unopenable kinds above.
    EXPECT_EQ(readFile(dir / "fehlt.json"), std::nullopt);
    fs::create_directory(dir / "ordner.json");
    EXPECT_THROW(readFile(dir / "ordner.json"), FileError);
}

// A store that took such a file for missing would write over it with its defaults.
TEST(AtomicFile, AWriteNeverReplacesAFileThatCannotBeRead)
{
    for (const auto kind : test::unopenableKinds()) {
        SCOPED_TRACE(test::toString(kind));
        test::TempDir dir;
        const fs::path file = dir / "settings.json";
        ASSERT_TRUE(test::makeUnopenable(file, kind));
        EXPECT_THROW(writeFileAtomically(file, "{}"), FileError);
        EXPECT_TRUE(test::stillUnopenable(file, kind));
        // The refused write leaves no temporary behind either.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.json"});
    }
}

TEST(AtomicFile, AStoreFileBeyondItsBoundIsNotReadButKeptAsideWhole)
{
    test::TempDir dir;
    const fs::path file = dir / "glossary.json";
    test::writeText(file, std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100, 101 do not.
    EXPECT_EQ(readStoreFile(file, 100), std::string(100, 'x'));
    EXPECT_EQ(readStoreFile(dir / "fehlt.json", 100), std::nullopt);

    test::writeText(file, std::string(101, 'y'));
    // Looks the same to the caller as a missing file; that something was moved aside is told
    // through listenToStoreFiles.
    EXPECT_EQ(readStoreFile(file, 100), std::nullopt);
    EXPECT_FALSE(fs::exists(file));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("glossary.json.too-large-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    // The whole content survives under the new name, so nothing is cut to the limit.
    EXPECT_EQ(test::readText(aside[0]), std::string(101, 'y'));

    // A folder is no store file at all, whatever it holds.
    fs::create_directories(dir / "ordner.json" / "inhalt");
    // With a limit of 0 a folder could pass for too large; it must raise an error instead of being
    // moved aside with its contents.
    EXPECT_THROW(readStoreFile(dir / "ordner.json", 0), FileError);
    EXPECT_TRUE(fs::is_directory(dir / "ordner.json" / "inhalt"));
}

TEST(AtomicFile, AFileMovedAsideForItsLengthIsSaidToWhoListensToItsFolder)
{
    test::TempDir dir;
    const fs::path data = dir / "daten";
    // A folder whose name begins like the data folder's is another folder.
    const fs::path beside = dir / "daten2";
    fs::create_directories(data / "unten");
    fs::create_directories(beside);
    test::writeText(data / "settings.json", std::string(101, 'x'));
    test::writeText(beside / "settings.json", std::string(101, 'x'));
    EXPECT_EQ(readStoreFile(data / "settings.json", 100), std::nullopt);
    EXPECT_EQ(readStoreFile(beside / "settings.json", 100), std::nullopt);

    std::vector<std::string> heard;
    // The listener lives as long as this pointer. The registration must not keep the owner alive
    // itself, or the reset further down would not silence it.
    auto owner = std::make_shared<int>();
    listenToStoreFiles(data, owner, [&heard](const std::string& line) { heard.push_back(line); });
    // Said before anyone listened: given at once, once.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].starts_with("settings.json zu groß (101 Bytes, höchstens 100), nicht gelesen; "
                                     "beiseitegelegt als settings.json.too-large-"))
        << heard[0];
    {
        std::vector<std::string> again;
        const auto second = std::make_shared<int>();
        listenToStoreFiles(data, second, [&again](const std::string& line) { again.push_back(line); });
        // The first listener used up the waiting notice, so a second one on the same folder does
        // not get it again.
        EXPECT_TRUE(again.empty());
    }

    // Later ones as they are said, also from a folder below; for as long as the owner lives.
    test::writeText(data / "unten" / "glossary.json", std::string(11, 'y'));
    EXPECT_EQ(readStoreFile(data / "unten" / "glossary.json", 10), std::nullopt);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[1].starts_with("glossary.json zu groß (11 Bytes, höchstens 10)")) << heard[1];
    owner.reset();
    test::writeText(data / "playback.json", std::string(11, 'z'));
    // The file is still moved aside with nobody listening; just the call to the dead owner's
    // listener is left out, and heard stays at two.
    EXPECT_EQ(readStoreFile(data / "playback.json", 10), std::nullopt);
    EXPECT_EQ(heard.size(), 2u);

    std::vector<std::string> besideHeard;
    const auto other = std::make_shared<int>();
    listenToStoreFiles(beside, other, [&](const std::string& line) { besideHeard.push_back(line); });
    // The notice for daten2 was kept since its file was read, through all the listening on daten,
    // and is delivered now.
    ASSERT_EQ(besideHeard.size(), 1u);
    EXPECT_TRUE(besideHeard[0].starts_with("settings.json zu groß"));
}

TEST(AtomicFile, AFailedRenameRemovesItsTemporary)
{
    test::TempDir dir;
    // A folder with something in it cannot be renamed over.
    const fs::path file = dir / "glossary.json";
    fs::create_directory(file);
    test::writeText(file / "inhalt", "x");
    EXPECT_THROW(writeFileAtomically(file, "[]"), FileError);
    // The temporary was already written when the rename failed, so the error path has to delete it
    // before it throws.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glossary.json"});
    EXPECT_EQ(test::readText(file / "inhalt"), "x");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
