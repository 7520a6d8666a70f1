/*
 * Exercises the list of sibling apps that CouplingHubApps keeps, fed by direct updates, refused
 * requests and verified requests. An entry is found by kind and name or by its host address, and
 * its status is worked out from its flags. Times are passed in as plain numbers, so ageing and the
 * cap on refused senders can be tested without waiting.
 */
#include "core/coupling/CouplingHubApps.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using App = CouplingHubApps::App;

// For entries that only need to exist: the callback of update changes nothing.
void nothing(App&) {}

TEST(CouplingHubApps, ListIsSortedByKindThenName)
{
    CouplingHubApps apps;
    apps.update("presenter", "B", 1, nothing);
    apps.update("show", "A", 1, nothing);
    apps.update("presenter", "A", 1, nothing);
    apps.update("bridge", "Z", 1, nothing);
    std::vector<std::string> order;
    for (const auto& a : apps.list()) order.push_back(a.art + "|" + a.name);
    EXPECT_EQ(order, (std::vector<std::string>{"bridge|Z", "presenter|A", "presenter|B", "show|A"}));
    EXPECT_EQ(apps.change(), 4);
}

TEST(CouplingHubApps, AddressAndState)
{
    App a;
    a.host = "10.0.0.5";
    // A host without a port is not yet an address.
    EXPECT_FALSE(a.address());
    a.host = "fe80::1";
    a.port = 9000;
    EXPECT_EQ(a.address(), "[fe80::1]:9000");
    // The flags overlap, so their order matters: gone outranks coupled, and below, a wrong
    // password outranks another error.
    a.gone = true;
    a.coupled = true;
    EXPECT_EQ(a.status(), "weg");
    App b;
    b.error = "x";
    b.passwordWrong = true;
    EXPECT_EQ(b.status(), "passwort_falsch");
    b.passwordWrong = false;
    EXPECT_EQ(b.status(), "nicht_erreichbar");
    EXPECT_EQ(App{}.status(), "gefunden");
}

TEST(CouplingHubApps, JsonWithoutInterfaceHasNullAddress)
{
    CouplingHubApps apps;
    // The sources are given out of order and must come out sorted.
    apps.update("show", "S", 5, [](App& a) { a.sources = {"manuell", "bonjour"}; });
    const auto j = apps.jsonList().at(0);
    // An unknown interface leaves its key out, whereas an unknown address or coupling state is
    // written as null.
    EXPECT_FALSE(j.contains("schnittstelle"));
    EXPECT_TRUE(j["adresse"].is_null());
    EXPECT_TRUE(j["gekoppelt"].is_null());
    EXPECT_EQ(j["quellen"], (JSON{"bonjour", "manuell"}));
    EXPECT_EQ(j["zustand"], "gefunden");
}

TEST(CouplingHubApps, AgeingRemovesGoneAndRejectedOnes)
{
    // At time 1000 "alt" was last seen 601 ago and goes, while "jung" at 599 stays. "da" is as old
    // as can be but not marked gone, so it stays. The refused "B" ages out like a gone entry.
    CouplingHubApps apps;
    apps.update("show", "alt", 0, [](App& a) {
        a.gone = true;
        a.lastSeen = 399;
    });
    apps.update("show", "jung", 0, [](App& a) {
        a.gone = true;
        a.lastSeen = 401;
    });
    apps.update("show", "da", 0, nothing);
    apps.refused("bridge", std::string("B"), std::nullopt, "x", 399);
    apps.cleanUp(1000);
    std::vector<std::string> names;
    for (const auto& a : apps.list()) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"da", "jung"}));
}

TEST(CouplingHubApps, RejectedOnlyEntriesAreCappedAtTenKeepingTheNewest)
{
    CouplingHubApps apps;
    apps.update("show", "bekannt", 0, [](App& a) { a.host = "10.0.0.9"; });
    // A flood of strangers, then the real sibling with a wrong password: it must show.
    for (int i = 0; i < 11; ++i) apps.refused("show", "G" + std::to_string(i), std::nullopt, "falsch", 1 + i);
    apps.refused("show", std::string("Licht"), std::string("10.0.0.7"), "falsch", 20);
    std::vector<std::string> names;
    for (const auto& a : apps.list()) names.push_back(a.name);
    // Eleven strangers and "Licht" make twelve refused entries. The two oldest, G0 and G1, fall
    // out and ten remain; "bekannt" does not count towards the cap. Names sort as text, so G10
    // comes before G2 and capitals before small letters.
    EXPECT_EQ(names,
              (std::vector<std::string>{"G10", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9", "Licht", "bekannt"}));
    // Without a name the sender is matched by its address, here that of "bekannt", so no entry is
    // added.
    apps.refused("show", std::nullopt, std::string("10.0.0.9"), "falsch", 21);
    const auto listed = apps.list();
    EXPECT_EQ(listed.size(), 11u);
    const auto it = std::find_if(listed.begin(), listed.end(), [](const App& a) { return a.name == "bekannt"; });
    ASSERT_NE(it, listed.end());
    EXPECT_TRUE(it->passwordWrong);
    EXPECT_EQ(it->status(), "passwort_falsch");
    // A sender already listed is updated in place, not counted again.
    apps.refused("show", std::string("G10"), std::nullopt, "falsch", 22);
    EXPECT_EQ(apps.list().size(), 11u);
}

TEST(CouplingHubApps, ARefusalNamingAKnownAppFromAnotherAddressLeavesThatAppAlone)
{
    CouplingHubApps apps;
    apps.update("presenter", "Pult", 0, [](App& a) {
        a.host = "10.0.0.5";
        a.coupled = true;
    });
    // The device header is not signed: a stranger may send any name.
    apps.refused("presenter", std::string("Pult"), std::string("10.0.0.66"), "falsch", 5);
    apps.refused("presenter", std::string("Pult"), std::nullopt, "falsch", 6);
    const auto listed = apps.list();
    ASSERT_EQ(listed.size(), 3u);
    // The stranger is listed under its address rather than the name it claimed. With no address
    // either, the third entry falls back to its kind as the name.
    EXPECT_EQ(listed[0].name, "10.0.0.66");
    EXPECT_EQ(listed[0].status(), "passwort_falsch");
    EXPECT_EQ(listed[1].name, "Pult");
    EXPECT_EQ(listed[1].status(), "gekoppelt");
    EXPECT_EQ(listed[2].name, "presenter");
    EXPECT_EQ(listed[2].status(), "passwort_falsch");
    // From the known app's own address the refusal is the app's.
    apps.refused("presenter", std::string("anders"), std::string("10.0.0.5"), "falsch", 7);
    EXPECT_EQ(apps.list()[1].status(), "passwort_falsch");
}

TEST(CouplingHubApps, RejectedKindsAreOnlyTheSoughtOnesInAnyCase)
{
    CouplingHubApps apps;
    // "translation" is not a sought kind, so the refusal leaves no entry.
    apps.refused("Translation", std::string("X"), std::nullopt, "f", 1);
    EXPECT_TRUE(apps.list().empty());
    apps.refused("Show", std::string("X"), std::nullopt, "f", 1);
    ASSERT_EQ(apps.list().size(), 1u);
    // The kind is stored in lower case, whatever the sender wrote.
    EXPECT_EQ(apps.list()[0].art, "show");
}

TEST(CouplingHubApps, VerifiedRequestMarksTheKnownEntryByAddress)
{
    CouplingHubApps apps([] { return std::string("Kelvane Live (pc)"); });
    apps.update("presenter", "Pult (Bonjour)", 0, [](App& a) { a.host = "10.0.0.5"; });
    // The names differ, but the address matches, so the existing entry becomes coupled instead of
    // a second one appearing.
    apps.requestSeen("presenter", std::string("Pult"), std::string("10.0.0.5"), 7);
    ASSERT_EQ(apps.list().size(), 1u);
    EXPECT_EQ(apps.list()[0].status(), "gekoppelt");
    EXPECT_EQ(apps.list()[0].lastSeen, 7.0);
    // A request under this app's own kind and name must not list the app as its own sibling.
    apps.requestSeen("translation", std::string("Kelvane Live (pc)"), std::nullopt, 8);
    EXPECT_EQ(apps.list().size(), 1u);
    apps.requestSeen("show", std::nullopt, std::nullopt, 9);
    // With neither name nor address the kind serves as the name; "show" sorts behind "presenter",
    // hence back().
    EXPECT_EQ(apps.list().back().name, "show");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
