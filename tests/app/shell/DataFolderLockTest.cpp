// One program per data folder, also where the lock file is not what it should be: the program
// refuses with the reason rather than run without the lock, and a read-only folder is locked
// all the same.

#include "app/shell/DataFolderLock.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/TinyDisk.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

struct InTheWay {
    const char* name;
    std::function<void(const fs::path& lock)> make;
    const char* reason;
};

TEST(DataFolderLock, ALockFileThatCannotBeUsedRefusesTheStart)
{
    const std::vector<InTheWay> cases = {
        {"folder", [](const fs::path& lock) { fs::create_directory(lock); }, ".kelvane-live.lock ist ein Ordner"},
        {"symbolic link",
         [](const fs::path& lock) {
             test::writeText(lock.parent_path() / "elsewhere", "");
             fs::create_symlink(lock.parent_path() / "elsewhere", lock);
         },
         ".kelvane-live.lock ist ein symbolischer Link"},
        {"dangling link", [](const fs::path& lock) { fs::create_symlink("/nonexistent/lock", lock); },
         ".kelvane-live.lock ist ein symbolischer Link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        c.make(dir / DataFolderLock::fileName);
        const auto taken = DataFolderLock::take(dir.path());
        EXPECT_FALSE(taken.lock);
        ASSERT_TRUE(taken.refusal);
        EXPECT_NE(taken.refusal->find("lässt sich nicht sperren: " + std::string(c.reason)), std::string::npos)
            << *taken.refusal;
    }
}

TEST(DataFolderLock, ASecondProgramIsRefused)
{
    test::TempDir dir;
    const auto first = DataFolderLock::take(dir.path());
    ASSERT_TRUE(first.lock);
    const auto second = DataFolderLock::take(dir.path());
    EXPECT_FALSE(second.lock);
    ASSERT_TRUE(second.refusal);
    EXPECT_NE(second.refusal->find("wird schon von einem anderen laufenden Kelvane Live benutzt"), std::string::npos);
}

TEST(DataFolderLock, AReadOnlyFolderIsLockedAllTheSame)
{
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "lock file there" : "no lock file");
        test::TinyDisk disk(256);
        if (!disk.available()) GTEST_SKIP() << "tmpfs nicht einhängbar";
        if (withFile) test::writeText(disk.path() / DataFolderLock::fileName, "");
        ASSERT_TRUE(disk.makeReadOnly());
        const auto first = DataFolderLock::take(disk.path());
        ASSERT_TRUE(first.lock) << first.refusal.value_or("");
        EXPECT_TRUE(first.readOnly);
        const auto second = DataFolderLock::take(disk.path());
        EXPECT_FALSE(second.lock);
        EXPECT_TRUE(second.refusal);
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
