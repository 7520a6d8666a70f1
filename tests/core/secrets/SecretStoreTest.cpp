#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/secrets/FileSecretStore.hpp"
#include "core/secrets/MemorySecretStore.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The same contract for every store that needs no desktop.
template <class Store> void checkContract(Store& store)
{
    EXPECT_EQ(store.find("svc", std::nullopt).status, SecretStatus::notFound);
    ASSERT_TRUE(store.replace("svc", "default", "svc", "first-key"));
    EXPECT_EQ(store.find("svc", std::nullopt).data, "first-key");
    EXPECT_EQ(store.find("svc", std::string("default")).data, "first-key");
    EXPECT_EQ(store.find("svc", std::string("other")).status, SecretStatus::notFound);

    // Replacing leaves exactly the new item, also under another account.
    ASSERT_TRUE(store.replace("svc", "zugang", "svc", "second-key"));
    EXPECT_EQ(store.find("svc", std::nullopt).data, "second-key");
    EXPECT_EQ(store.find("svc", std::string("default")).status, SecretStatus::notFound);

    ASSERT_TRUE(store.replace("other", "default", "other", "other-key"));
    ASSERT_TRUE(store.removeAll("svc"));
    EXPECT_EQ(store.find("svc", std::nullopt).status, SecretStatus::notFound);
    EXPECT_EQ(store.find("other", std::nullopt).data, "other-key");
    EXPECT_TRUE(store.removeAll("never-there"));
}

TEST(MemorySecretStore, KeepsItemsByServiceAndAccount)
{
    MemorySecretStore store;
    checkContract(store);
}

TEST(FileSecretStore, KeepsItemsInAFileOnlyTheOwnerCanRead)
{
    test::TempDir dir;
    const auto path = dir / "data" / FileSecretStore::fileName;
    {
        FileSecretStore store(path);
        checkContract(store);
    }
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second store (the next start) reads what the first wrote.
    FileSecretStore again(path);
    EXPECT_EQ(again.find("other", std::nullopt).data, "other-key");
}

TEST(FileSecretStore, ABrokenFileIsKeptAsideNotOverwritten)
{
    test::TempDir dir;
    const auto path = dir / FileSecretStore::fileName;
    test::writeText(path, "{not json");
    FileSecretStore store(path);
    EXPECT_EQ(store.find("svc", std::nullopt).status, SecretStatus::notFound);
    ASSERT_TRUE(store.replace("svc", "default", "svc", "new-key-1"));
    int broken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with(std::string(FileSecretStore::fileName) + ".broken")) {
            ++broken;
            EXPECT_EQ(test::readText(entry.path()), "{not json");
        }
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(store.find("svc", std::nullopt).data, "new-key-1");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
