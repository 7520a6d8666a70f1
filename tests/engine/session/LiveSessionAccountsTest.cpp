/*
 * Checks how a session fetches, keeps and reports the cloud-voice account. AccountRig puts a fixed
 * answer behind the fetch hook and counts its calls, so a test can move the clock and see from the
 * count whether an answer was reused. The costs and account operations of CostsController and the
 * probe's direct read draw on the same kept answer.
 */
#include <atomic>
#include <exception>
#include <string>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/AreaRole.hpp"
#include "engine/SessionRig.hpp"
#include "engine/costs/SessionCosts.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::SessionRig;

// A session whose cloud-voice account answer is `answer`, counting the fetches.
struct AccountRig : SessionRig {
    std::string answer;
    std::shared_ptr<std::atomic<int>> fetches = std::make_shared<std::atomic<int>>(0);

    // The answer is set before build runs, and the hook reads it through `this` at the time of the
    // fetch. The rig must therefore stay where it was constructed.
    explicit AccountRig(std::string text) : answer(std::move(text))
    {
        build("", [this](LiveSessionConfig& c) {
            c.elevenAccountFetch = [this]() -> boost::asio::awaitable<std::string> {
                ++*fetches;
                co_return answer;
            };
        });
    }
    // maxAge is the age in seconds up to which a kept answer will do. Failures are held back
    // longer than a short maxAge asks for.
    JSON account(double maxAge, bool standard)
    {
        JSON out;
        await([&]() -> boost::asio::awaitable<void> {
            out = (co_await probe().elevenAccount(maxAge, standard)).account;
        });
        return out;
    }
    JSON costs()
    {
        JSON out;
        await([&]() -> boost::asio::awaitable<void> {
            out = JSON::parse(co_await session->roles().get<CostsController>()->costsJSON());
        });
        return out;
    }
    JSON accountOperation()
    {
        JSON out;
        await([&]() -> boost::asio::awaitable<void> {
            out = JSON::parse(co_await session->roles().get<CostsController>()->elevenLabsAccountJSON());
        });
        return out;
    }
};

TEST(LiveSessionAccounts, TheRoleIsTheAreaAndEntersTheStrandFromAnyExecutor)
{
    AccountRig rig(R"({"used":1000,"limit":100000,"resetUnix":1800000000,"tier":"creator"})");
    const auto role = rig.session->roles().get<CostsController>();
    EXPECT_TRUE(test::isTheArea<SessionCosts>(role, rig.session));
    // From the context itself, off the session's strand, as a server connection calls it.
    std::string account, costs;
    // The loop has to keep stepping the rig: the calls hop onto the session's strand, and nothing
    // runs there unless the context is driven.
    test::runOffStrand(
        rig.io.get_executor(),
        [&]() -> boost::asio::awaitable<void> {
            account = co_await role->elevenLabsAccountJSON();
            costs = co_await role->costsJSON();
        },
        [&](const auto& done) {
            while (!done()) rig.step();
        });
    EXPECT_EQ(JSON::parse(account)["used"], 1000);
    // What is left is the limit minus the use: 100000 - 1000 = 99000.
    EXPECT_EQ(JSON::parse(costs)["eleven"]["left"], 99000);
    // The second read took the first one's answer.
    EXPECT_EQ(*rig.fetches, 1);
}

TEST(LiveSessionAccounts, CostsFetchOnceAndReuseTheAnswerForFiveMinutes)
{
    AccountRig rig(R"({"used":1000,"limit":100000,"resetUnix":1800000000,"tier":"creator"})");
    const JSON first = rig.costs();
    EXPECT_EQ(*rig.fetches, 1);
    EXPECT_EQ(first["eleven"]["used"], 1000);
    EXPECT_EQ(first["eleven"]["left"], 99000);
    EXPECT_EQ(first["eleven"]["tier"], "creator");
    EXPECT_EQ(first["eleven"]["rateSource"], "");
    // At 299 s the answer is still within the 300 s and is reused. Two more seconds make 301, and
    // the next read fetches again.
    rig.clock->advance(299);
    rig.costs();
    EXPECT_EQ(*rig.fetches, 1);
    rig.clock->advance(2);
    rig.costs();
    EXPECT_EQ(*rig.fetches, 2);
}

TEST(LiveSessionAccounts, AFailureCountsForAMinute)
{
    AccountRig rig(R"({"error":"zu viele Anfragen, später erneut"})");
    EXPECT_EQ(rig.accountOperation(), (JSON{{"error", "zu viele Anfragen, später erneut"}}));
    // Thirty seconds after the failure neither operation asks again, although the answer is older
    // than the 15 s allowed below. Another 31 s make 61, past the minute, and the account is
    // fetched a second time.
    rig.clock->advance(30);
    rig.accountOperation();
    // A short maxAge does not ask again within the minute either.
    rig.account(15, false);
    EXPECT_EQ(*rig.fetches, 1);
    rig.clock->advance(31);
    rig.accountOperation();
    EXPECT_EQ(*rig.fetches, 2);
    // A failed answer leaves the figures out instead of reporting zeros, which would look like an
    // account without credit.
    const JSON eleven = rig.costs()["eleven"];
    EXPECT_EQ(eleven["error"], "zu viele Anfragen, später erneut");
    for (const char* absent :
         {"used", "limit", "left", "resetUnix", "tier", "paidLanguages", "paidCodes", "rateSource"})
        EXPECT_FALSE(eleven.contains(absent)) << absent;
}

TEST(LiveSessionAccounts, SimulatedCreditUseOnATestAccount)
{
    // The simulated use counts from the first read: 60 credits a minute over 120 s add 120, so 100
    // becomes 220.
    AccountRig minutes(R"({"used":100,"limit":1000,"resetUnix":0,"tier":"free","fakeCreditsPerMinute":60})");
    EXPECT_EQ(minutes.account(0, false)["used"], 100);
    minutes.clock->advance(120);
    EXPECT_EQ(minutes.account(0, false)["used"], 220);

    AccountRig characters(R"({"used":100,"limit":1000,"resetUnix":0,"tier":"free","fakeCreditsPerChar":2})");
    // By characters, 50 recorded at 2 credits each add 100, so the use rises from 100 to 200.
    characters.onSession([&] { characters.probe().creditMeter()->recordCharacters(50, "en", 0); });
    EXPECT_EQ(characters.account(0, false)["used"], 200);

    // An answer that is no JSON becomes an error object instead of an exception, and the costs
    // then carry no figures either.
    AccountRig broken("kein JSON");
    EXPECT_EQ(broken.account(0, true), (JSON{{"error", "Antwort unlesbar"}}));
    EXPECT_FALSE(broken.costs()["eleven"].contains("used"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
