#include "platform/secrets/LibsecretStore.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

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
    std::ostringstream told;
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("keyring-test", std::make_shared<spdlog::sinks::ostream_sink_mt>(told)));
    LibsecretStore store;
    // The services ask every 30 s: a keyring that stays away is told once, not on every try.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.find("Kelvane-Test", std::nullopt).status, SecretStatus::failed);
    EXPECT_FALSE(store.replace("Kelvane-Test", "default", "Kelvane-Test", "secret"));
    EXPECT_FALSE(store.replace("Kelvane-Test", "default", "Kelvane-Test", "secret"));
    spdlog::set_default_logger(previous);
    const std::string text = told.str();
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Schlüsselbund: Lesen fehlgeschlagen"), 1u) << text;
    EXPECT_EQ(count("Schlüsselbund: Speichern fehlgeschlagen"), 1u) << text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
