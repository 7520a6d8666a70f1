#include "platform/secrets/LibsecretStore.hpp"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Runs against the session's real keyring; skipped where no Secret Service answers
// (headless machines, CI without a keyring daemon).
TEST(LibsecretStore, StoresReplacesAndRemovesItems)
{
    if (!LibsecretStore::available()) GTEST_SKIP() << "no Secret Service on the session bus";
    LibsecretStore store;
    const std::string service = "Kelvane-Test-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand());
    EXPECT_EQ(store.find(service, std::nullopt).status, SecretStatus::notFound);
    ASSERT_TRUE(store.replace(service, "zugang", service, "first-secret"));
    ASSERT_TRUE(store.replace(service, "default", service, "second-secret"));
    EXPECT_EQ(store.find(service, std::nullopt).data, "second-secret");
    EXPECT_EQ(store.find(service, std::string("zugang")).status, SecretStatus::notFound);
    ASSERT_TRUE(store.replace(service, "default", service, "third-secret"));
    EXPECT_EQ(store.find(service, std::string("default")).data, "third-secret");
    EXPECT_TRUE(store.removeAll(service));
    EXPECT_EQ(store.find(service, std::nullopt).status, SecretStatus::notFound);
}

TEST(LibsecretStore, WithoutASessionBusEveryCallFails)
{
    if (LibsecretStore::available()) GTEST_SKIP() << "a Secret Service is running";
    LibsecretStore store;
    EXPECT_EQ(store.find("Kelvane-Test", std::nullopt).status, SecretStatus::failed);
    EXPECT_FALSE(store.replace("Kelvane-Test", "default", "Kelvane-Test", "secret"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
