// The process-wide slot of the account parts the routes call.

#include "core/platform_client/AccountControl.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct EmptyControl final : AccountControl {
    Task<std::string> accountJSON() override { co_return "{}"; }
    Task<std::string> anmelden() override { co_return "{}"; }
    Task<std::string> signInCancel() override { co_return "{}"; }
    Task<std::string> abmelden() override { co_return "{}"; }
    Task<std::string> pruefen() override { co_return "{}"; }
    Task<std::string> voiceChoose(std::string, std::string) override { co_return ""; }
    Task<std::string> onlineJSON() override { co_return "{}"; }
    Task<std::string> onlineStarten() override { co_return "{}"; }
    Task<std::string> onlineStop() override { co_return "{}"; }
    Task<std::optional<std::string>> pathSet(std::string) override { co_return std::nullopt; }
    Task<std::string> autostartSet(bool) override { co_return "{}"; }
};

TEST(AccountControl, TheSlotDoesNotKeepTheInstalledPartsAlive)
{
    auto control = std::make_shared<EmptyControl>();
    std::weak_ptr<AccountControl> weak = control;
    AccountControl::install(control);
    EXPECT_EQ(AccountControl::installiert(), control);
    control.reset();
    // Left installed, as when the program ends without uninstalling: gone with its owner, not
    // with the process's static objects.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(AccountControl::installiert(), nullptr);
    AccountControl::install(nullptr);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
