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
        FileCache& cache = *use;
        if (auto kept = cache.find(file)) return kept;
        struct stat st{};
        auto opened = openInside(file, root);
        if (!opened || ::fstat(opened->fd(), &st) != 0) return nullptr;
        auto entry = cache.load(std::move(opened), st);
        cache.keep(file, entry, wallNow() + age);
        return entry;
    }

    // The change cases, on the cache in use.
    void expectChangesSeen();

    test::TempDir dir;
    fs::path root = dir.path() / "web";
    FileCache cache{16, 40, 1, 3};
    FileCache* use = &cache;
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

void FileCacheTest::expectChangesSeen()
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
        ASSERT_EQ(use->find(file), first) << c.name;
        c.change(file);
        EXPECT_EQ(use->find(file), nullptr) << c.name;
        // A fresh open serves what is there now, and refuses what lies outside.
        auto now = serve(file);
        if (now) {
            EXPECT_NE(*now->bytes, "AAAAAAAA") << c.name;
            EXPECT_NE(*now->bytes, "geheim12") << c.name;
        }
    }
}

TEST_F(FileCacheTest, AChangedReplacedOrRemovedFileIsNeverServedFromTheCache)
{
    ASSERT_TRUE(cache.watching());
    expectChangesSeen();
}

// A cache that could not watch compares the file on every lookup: the same changes miss.
TEST_F(FileCacheTest, WithoutWatchesEveryLookupComparesTheFile)
{
    FileCache unwatched{16, 40, 1, 3, FileCache::Watching::no};
    ASSERT_FALSE(unwatched.watching());
    use = &unwatched;
    expectChangesSeen();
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

TEST_F(FileCacheTest, AChangeThroughAnotherNameOrOfAFolderOnTheWayIsSeen)
{
    ASSERT_TRUE(cache.watching());
    writeFile(root / "en" / "seg1.m4s", "AAAAAAAA");
    ASSERT_TRUE(serve(root / "en" / "seg1.m4s"));
    ASSERT_TRUE(cache.find(root / "en" / "seg1.m4s"));
    // Written through a second name of the same file: no event in the folder of the first.
    fs::create_directories(dir.path() / "other");
    fs::create_hard_link(root / "en" / "seg1.m4s", dir.path() / "other" / "same.m4s");
    // (The new link changed the file's change time: it is kept anew.)
    ASSERT_TRUE(serve(root / "en" / "seg1.m4s"));
    ASSERT_TRUE(cache.find(root / "en" / "seg1.m4s"));
    std::ofstream(dir.path() / "other" / "same.m4s", std::ios::binary | std::ios::in | std::ios::out) << "B";
    EXPECT_EQ(cache.find(root / "en" / "seg1.m4s"), nullptr);

    // A folder on the way renamed and another put in its place.
    ASSERT_TRUE(serve(root / "en" / "seg1.m4s"));
    ASSERT_TRUE(cache.find(root / "en" / "seg1.m4s"));
    fs::rename(root / "en", root / "en.old");
    writeFile(root / "en" / "seg1.m4s", "CCCCCCCC");
    EXPECT_EQ(cache.find(root / "en" / "seg1.m4s"), nullptr);
    auto now = serve(root / "en" / "seg1.m4s");
    ASSERT_TRUE(now && now->bytes);
    EXPECT_EQ(*now->bytes, "CCCCCCCC");
}

TEST_F(FileCacheTest, AFolderBeyondALinkOnTheWayIsWatchedToo)
{
    // The web folder is a link to a folder elsewhere; that folder's own folder is renamed.
    writeFile(dir.path() / "real" / "pages" / "page.html", "AAAAAAAA");
    fs::create_symlink(dir.path() / "real" / "pages", root);
    ASSERT_TRUE(serve(root / "page.html"));
    ASSERT_TRUE(cache.find(root / "page.html"));
    fs::rename(dir.path() / "real", dir.path() / "gone");
    EXPECT_EQ(cache.find(root / "page.html"), nullptr);
}

TEST_F(FileCacheTest, NewFilesBesideAKeptOneLeaveItKept)
{
    writeFile(root / "en" / "seg1.m4s", std::string(12, 's'));
    auto kept = serve(root / "en" / "seg1.m4s");
    ASSERT_TRUE(kept);
    // The lane writes its next segments and playlists beside it, by rename.
    for (int i = 2; i < 6; ++i) {
        const auto name = "seg" + std::to_string(i) + ".m4s";
        writeFile(root / "en" / (name + ".tmp"), "next");
        fs::rename(root / "en" / (name + ".tmp"), root / "en" / name);
    }
    EXPECT_EQ(cache.find(root / "en" / "seg1.m4s"), kept);
    // Its own removal is seen at once.
    fs::remove(root / "en" / "seg1.m4s");
    EXPECT_EQ(cache.find(root / "en" / "seg1.m4s"), nullptr);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
