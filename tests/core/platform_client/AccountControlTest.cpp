// The process-wide slot of the account parts the routes call.

#include "core/platform_client/AccountControl.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct EmptyControl final : AccountControl {
    Task<std::string> accountJSON() override { co_return "{}"; }
    Task<std::string> signIn() override { co_return "{}"; }
    Task<std::string> signInCancel() override { co_return "{}"; }
    Task<std::string> signOut() override { co_return "{}"; }
    Task<std::string> check() override { co_return "{}"; }
    Task<std::string> voiceChoose(std::string, std::string) override { co_return ""; }
    Task<std::string> onlineJSON() override { co_return "{}"; }
    Task<std::string> onlineStart() override { co_return "{}"; }
    Task<std::string> onlineStop() override { co_return "{}"; }
    Task<std::optional<std::string>> pathSet(std::string) override { co_return std::nullopt; }
    Task<std::string> autostartSet(bool) override { co_return "{}"; }
};

TEST(AccountControl, TheSlotDoesNotKeepTheInstalledPartsAlive)
{
    auto control = std::make_shared<EmptyControl>();
    std::weak_ptr<AccountControl> weak = control;
    AccountControl::install(control);
    EXPECT_EQ(AccountControl::current(), control);
    control.reset();
    // Left installed, as when the program ends without uninstalling: gone with its owner, not
    // with the process's static objects.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(AccountControl::current(), nullptr);
    AccountControl::install(nullptr);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
