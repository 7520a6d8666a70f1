#include <algorithm>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::SessionRig;

std::string remoteTokenOf(SessionRig& rig)
{
    std::string token;
    rig.await([&]() -> boost::asio::awaitable<void> { token = co_await rig.session->remoteToken(); });
    return token;
}

std::string regenerated(SessionRig& rig)
{
    std::string token;
    rig.await([&]() -> boost::asio::awaitable<void> { token = co_await rig.session->regenerateRemoteToken(); });
    return token;
}

bool isTokenText(const std::string& token)
{
    return token.size() == 24 && std::all_of(token.begin(), token.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string storedToken(SessionRig& rig)
{
    return JSON::parse(test::readText(rig.dir / "settings.json")).value("remoteToken", std::string("fehlt"));
}

long tokenLogLines(const SessionRig& rig)
{
    const auto messages = rig.logMessages();
    return std::count(messages.begin(), messages.end(), "Neues Vuvezivir-Token erzeugt");
}

TEST(LiveSessionRemote, AFreshInstallationMakesStoresAndLogsOneTokenOnFirstUse)
{
    SessionRig rig;
    rig.build("");
    const std::string token = remoteTokenOf(rig);
    EXPECT_TRUE(isTokenText(token)) << token;
    EXPECT_EQ(storedToken(rig), token);
    EXPECT_EQ(tokenLogLines(rig), 1);
    EXPECT_EQ(remoteTokenOf(rig), token);
    EXPECT_EQ(tokenLogLines(rig), 1);
}

TEST(LiveSessionRemote, AStoredTokenIsKept)
{
    SessionRig rig;
    rig.build(R"({"remoteToken": "0123456789abcdef01234567"})");
    EXPECT_EQ(remoteTokenOf(rig), "0123456789abcdef01234567");
    EXPECT_EQ(tokenLogLines(rig), 0);
}

TEST(LiveSessionRemote, RegenerationReplacesTheTokenAtOnce)
{
    SessionRig rig;
    rig.build(R"({"remoteToken": "0123456789abcdef01234567"})");
    const std::string first = regenerated(rig);
    const std::string second = regenerated(rig);
    EXPECT_TRUE(isTokenText(first)) << first;
    EXPECT_TRUE(isTokenText(second)) << second;
    EXPECT_NE(first, "0123456789abcdef01234567");
    EXPECT_NE(first, second);
    EXPECT_EQ(remoteTokenOf(rig), second);
    EXPECT_EQ(storedToken(rig), second);
    EXPECT_EQ(tokenLogLines(rig), 2);
}

TEST(LiveSessionRemote, ATokenThatCannotBeSavedIsUsedAllTheSame)
{
    SessionRig rig;
    rig.build("");
    // A folder where the settings file should be: every save fails.
    std::filesystem::remove(rig.dir / "settings.json");
    std::filesystem::create_directory(rig.dir / "settings.json");
    const std::string token = remoteTokenOf(rig);
    EXPECT_TRUE(isTokenText(token)) << token;
    EXPECT_EQ(remoteTokenOf(rig), token);
    const auto messages = rig.logMessages();
    EXPECT_EQ(std::count_if(
                  messages.begin(), messages.end(),
                  [](const std::string& m) { return m.starts_with("Fernsteuerungs-Schlüssel nicht gespeichert: "); }),
              1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
