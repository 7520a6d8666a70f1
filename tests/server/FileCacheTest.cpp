#include "server/FileCache.hpp"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "server/StaticFiles.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

double wallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

class FileCacheTest : public ::testing::Test {
protected:
    // Opens, checks and keeps `file` as the server does, as if it had settled a while ago.
    FileCache::EntryPtr serve(const fs::path& file, double age = 10.0)
    {
        if (auto kept = cache.find(file)) return kept;
        struct stat st{};
        auto opened = openInside(file, root);
        if (!opened || ::fstat(opened->fd(), &st) != 0) return nullptr;
        auto entry = cache.load(std::move(opened), st);
        cache.keep(file, entry, wallNow() + age);
        return entry;
    }

    test::TempDir dir;
    fs::path root = dir.path() / "web";
    FileCache cache{16, 40, 1, 3};
};

TEST_F(FileCacheTest, SmallFilesKeepTheirBytesLargerOnesTheirDescriptor)
{
    writeFile(root / "a.html", "<p>a</p>");
    writeFile(root / "big.bin", std::string(100, 'b'));
    auto a = serve(root / "a.html");
    ASSERT_TRUE(a && a->bytes);
    EXPECT_EQ(*a->bytes, "<p>a</p>");
    EXPECT_FALSE(a->file);
    auto big = serve(root / "big.bin");
    ASSERT_TRUE(big && big->file);
    EXPECT_FALSE(big->bytes);
    EXPECT_EQ(big->file->size(), 100u);
    // The second request is served from what was kept.
    EXPECT_EQ(cache.find(root / "a.html"), a);
    EXPECT_EQ(cache.find(root / "big.bin"), big);
}

TEST_F(FileCacheTest, AChangedReplacedOrRemovedFileIsNeverServedFromTheCache)
{
    writeFile(dir.path() / "secret.txt", "geheim12");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases{
        {"same size, new content and time",
         [](const fs::path& f) {
             writeFile(f, "BBBBBBBB");
             fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(5));
         }},
        {"replaced by rename",
         [](const fs::path& f) {
             writeFile(fs::path(f) += ".tmp", "DDDDDDDD");
             fs::rename(fs::path(f) += ".tmp", f);
         }},
        {"replaced by a link leading out",
         [&](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink(dir.path() / "secret.txt", f);
         }},
        {"removed", [](const fs::path& f) { fs::remove(f); }},
    };
    for (const auto& c : cases) {
        const fs::path file = root / "page.html";
        fs::remove(file);
        writeFile(file, "AAAAAAAA");
        auto first = serve(file);
        ASSERT_TRUE(first && first->bytes) << c.name;
        ASSERT_EQ(cache.find(file), first) << c.name;
        c.change(file);
        EXPECT_EQ(cache.find(file), nullptr) << c.name;
        // A fresh open serves what is there now, and refuses what lies outside.
        auto now = serve(file);
        if (now) {
            EXPECT_NE(*now->bytes, "AAAAAAAA") << c.name;
            EXPECT_NE(*now->bytes, "geheim12") << c.name;
        }
    }
}

TEST_F(FileCacheTest, FreshFilesAreNotKept)
{
    writeFile(root / "seg1.m4s", "s");
    // Written just now: a second write within the same clock tick could go unnoticed.
    auto entry = serve(root / "seg1.m4s", 0.0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(cache.find(root / "seg1.m4s"), nullptr);
    EXPECT_TRUE(serve(root / "seg1.m4s"));
    EXPECT_TRUE(cache.find(root / "seg1.m4s"));
}

TEST_F(FileCacheTest, LeastRecentlyUsedGoFirstWithinTheBudgets)
{
    for (const char* name : {"a", "b", "c", "d"}) writeFile(root / name, std::string(15, name[0]));
    // 40 bytes hold two 15-byte files.
    serve(root / "a");
    serve(root / "b");
    EXPECT_TRUE(cache.find(root / "a"));
    serve(root / "c");
    EXPECT_TRUE(cache.find(root / "a"));
    EXPECT_EQ(cache.find(root / "b"), nullptr);
    EXPECT_EQ(cache.size(), 2u);
    // One open descriptor at most.
    writeFile(root / "x.bin", std::string(20, 'x'));
    writeFile(root / "y.bin", std::string(20, 'y'));
    serve(root / "x.bin");
    serve(root / "y.bin");
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(cache.find(root / "y.bin"));
    EXPECT_EQ(cache.find(root / "x.bin"), nullptr);
    // Three entries at most.
    writeFile(root / "e", "e");
    writeFile(root / "f", "f");
    serve(root / "e");
    serve(root / "f");
    EXPECT_EQ(cache.size(), 3u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
