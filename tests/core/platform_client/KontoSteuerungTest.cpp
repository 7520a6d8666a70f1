// The process-wide slot of the account parts the routes call.

#include "core/platform_client/KontoSteuerung.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct LeereSteuerung final : KontoSteuerung {
    Task<std::string> kontoJSON() override { co_return "{}"; }
    Task<std::string> anmelden() override { co_return "{}"; }
    Task<std::string> anmeldungAbbrechen() override { co_return "{}"; }
    Task<std::string> abmelden() override { co_return "{}"; }
    Task<std::string> pruefen() override { co_return "{}"; }
    Task<std::string> stimmeWaehlen(std::string, std::string) override { co_return ""; }
    Task<std::string> onlineJSON() override { co_return "{}"; }
    Task<std::string> onlineStarten() override { co_return "{}"; }
    Task<std::string> onlineStoppen() override { co_return "{}"; }
    Task<std::optional<std::string>> wegSetzen(std::string) override { co_return std::nullopt; }
    Task<std::string> autostartSetzen(bool) override { co_return "{}"; }
};

TEST(KontoSteuerung, TheSlotDoesNotKeepTheInstalledPartsAlive)
{
    auto steuerung = std::make_shared<LeereSteuerung>();
    std::weak_ptr<KontoSteuerung> weak = steuerung;
    KontoSteuerung::installieren(steuerung);
    EXPECT_EQ(KontoSteuerung::installiert(), steuerung);
    steuerung.reset();
    // Left installed, as when the program ends without uninstalling: gone with its owner, not
    // with the process's static objects.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(KontoSteuerung::installiert(), nullptr);
    KontoSteuerung::installieren(nullptr);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
