#include "core/secrets/ServiceKeys.hpp"

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPClient.hpp"
#include "core/secrets/ElevenLabsAccount.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeSecretStore.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Kind = ServiceKeys::Kind;
using Source = ServiceKeys::Source;
using test::FakeHTTPServer;
using test::runAwaitable;

const std::string claudeService = "Tavrolux-Claude-API";
const std::string elevenService = "Tavrolux-ElevenLabs-API";

class ServiceKeysTest : public ::testing::Test {
protected:
    std::shared_ptr<ServiceKeys> make(std::string claudeBase = "https://api.anthropic.com/",
                                      std::string elevenBase = "https://api.elevenlabs.io/")
    {
        ServiceKeys::Config config;
        config.environment = [this](std::string_view name) -> std::optional<std::string> {
            auto it = env.find(std::string(name));
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
        config.kanzelfunk = kanzelfunk;
        config.keychain = keychain;
        config.memory = memory;
        config.embedded = embedded;
        config.claudeBaseURL = std::move(claudeBase);
        config.elevenBaseURL = std::move(elevenBase);
        return std::make_shared<ServiceKeys>(std::move(config));
    }

    std::map<std::string, std::string> env;
    bool kanzelfunk = false;
    std::shared_ptr<test::FakeSecretStore> keychain = std::make_shared<test::FakeSecretStore>();
    std::shared_ptr<MemorySecretStore> memory = std::make_shared<MemorySecretStore>();
    EmbeddedKeys::Slots embedded;
};

TEST_F(ServiceKeysTest, TheEnvironmentOverrideIsTrimmedAndBlanksDoNotCount)
{
    env["KELVANELIVE_CLAUDE_KEY"] = "  \n";
    auto keys = make();
    EXPECT_EQ(keys->runtimeAPIKey(Kind::claude), std::nullopt);
    EXPECT_EQ(keys->source(Kind::claude), Source::missing);

    env["KELVANELIVE_CLAUDE_KEY"] = "sk-ant-from-env\n";
    EXPECT_EQ(keys->runtimeAPIKey(Kind::claude), "sk-ant-from-env");
    EXPECT_EQ(keys->source(Kind::claude), Source::fromEnvironment);
    EXPECT_TRUE(keys->isSet(Kind::claude));
    EXPECT_EQ(keys->apiKey(Kind::claude), "sk-ant-from-env");
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), "sk-ant-from-env");

    // A header break in the variable makes it no key at all.
    env["KELVANELIVE_ELEVEN_KEY"] = "sk_abc\r\nx-evil: 1";
    EXPECT_EQ(keys->runtimeAPIKey(Kind::elevenlabs), std::nullopt);
    EXPECT_EQ(keys->source(Kind::elevenlabs), Source::missing);
}

TEST_F(ServiceKeysTest, MemoryModeNeverTouchesTheKeychain)
{
    env["KELVANELIVE_NO_KEYCHAIN"] = "";
    auto keys = make();
    EXPECT_EQ(keys->source(Kind::claude), Source::missing);
    EXPECT_EQ(keys->save(Kind::claude, "sk-ant-memory-1"), std::nullopt);
    EXPECT_EQ(keys->source(Kind::claude), Source::inKeychain);
    EXPECT_TRUE(keys->isSet(Kind::claude));
    EXPECT_EQ(keys->apiKey(Kind::claude), "sk-ant-memory-1");
    EXPECT_FALSE(keys->keychainSave("sk-ant-memory-2", claudeService));
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), std::nullopt);
    env["KELVANELIVE_CLAUDE_KEY"] = "sk-ant-env";
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), "sk-ant-env");
    EXPECT_EQ(keychain->finds, 0);
    EXPECT_EQ(keychain->writes, 0);
}

TEST_F(ServiceKeysTest, TheNeutralEditionUsesOnlyEnvironmentAndSlots)
{
    kanzelfunk = true;
    keychain->items().replace(claudeService, "default", claudeService, "sk-ant-in-keychain");
    auto keys = make();
    EXPECT_FALSE(keys->isSet(Kind::claude));
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), std::nullopt);
    EXPECT_EQ(keys->save(Kind::claude, "sk-ant-new-key"), "Schlüsselbund: Speichern hat nicht geklappt");
    embedded.elevenLabsKey = "sk_provisioned";
    auto withSlot = make();
    EXPECT_TRUE(withSlot->isSet(Kind::elevenlabs));
    EXPECT_EQ(withSlot->source(Kind::elevenlabs), Source::builtIn);
    withSlot->copyToKeychainIfMissing();
    EXPECT_EQ(keychain->finds, 0);
    EXPECT_EQ(keychain->writes, 0);
}

TEST_F(ServiceKeysTest, EnteredKeysAreChecked)
{
    auto keys = make();
    const std::string bad = "Schlüssel sieht nicht richtig aus";
    const struct {
        std::string text;
        std::optional<std::string> result;
    } cases[] = {
        {"12345678", std::nullopt},
        {"1234567", bad},
        {std::string(400, 'k'), std::nullopt},
        {std::string(401, 'k'), bad},
        {"  sk-ant-trimmed \n", std::nullopt},
        {"sk-ant inner", bad},
        {"sk-ant\x01"
         "abcdef",
         bad},
        {"sk-ant-\xe2\x80\x8b"
         "abcdef",
         bad},
        {"", bad},
    };
    for (const auto& c : cases) EXPECT_EQ(keys->save(Kind::claude, c.text), c.result) << c.text;
    EXPECT_EQ(keychain->items().find(claudeService, std::nullopt).data, "sk-ant-trimmed");
}

TEST_F(ServiceKeysTest, SavingReplacesInOneStepAndOnlyAnEmptyTextDeletes)
{
    auto keys = make();
    ASSERT_EQ(keys->save(Kind::claude, "sk-ant-old-key"), std::nullopt);
    keychain->refuseWrites = true;
    EXPECT_EQ(keys->save(Kind::claude, "sk-ant-new-key"), "Schlüsselbund: Speichern hat nicht geklappt");
    // The failed save left the old key in place.
    EXPECT_EQ(keychain->items().find(claudeService, std::nullopt).data, "sk-ant-old-key");
    keychain->refuseWrites = false;
    ASSERT_EQ(keys->save(Kind::claude, "sk-ant-new-key"), std::nullopt);
    EXPECT_EQ(keychain->items().find(claudeService, std::nullopt).data, "sk-ant-new-key");
    EXPECT_EQ(keys->source(Kind::claude), Source::inKeychain);

    EXPECT_TRUE(keys->keychainSave(" \n", claudeService));
    EXPECT_EQ(keychain->items().find(claudeService, std::nullopt).status, SecretStatus::notFound);
    EXPECT_EQ(keys->source(Kind::claude), Source::missing);
}

TEST_F(ServiceKeysTest, ASuccessfulSaveReleasesAReaderRefusedEarlier)
{
    auto keys = make();
    keychain->refuseReads = true;
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), std::nullopt);
    const int asked = keychain->finds;
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), std::nullopt);
    EXPECT_EQ(keychain->finds, asked); // refused once: no new prompt
    keychain->refuseReads = false;
    ASSERT_EQ(keys->save(Kind::claude, "sk-ant-entered-later"), std::nullopt);
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), "sk-ant-entered-later");
}

TEST_F(ServiceKeysTest, KeysFromTheKeychainAndSlotsMustBeUsable)
{
    keychain->items().replace(elevenService, "default", elevenService, "  sk_eleven\n");
    keychain->items().replace(claudeService, "default", claudeService, "sk-ant\nx-evil: 1");
    embedded.claudeKey = "sk-ant-slot";
    auto keys = make();
    EXPECT_EQ(keys->keychainAPIKey(Kind::elevenlabs), "sk_eleven");
    // The broken item counts as no key; the slot comes next.
    EXPECT_EQ(keys->keychainAPIKey(Kind::claude), "sk-ant-slot");
    // Requests and the key test take the same key: the environment override first.
    env["KELVANELIVE_ELEVEN_KEY"] = "sk_env";
    EXPECT_EQ(keys->keychainAPIKey(Kind::elevenlabs), "sk_env");
    EXPECT_EQ(keys->apiKey(Kind::elevenlabs), "sk_env");
}

TEST_F(ServiceKeysTest, ProvisionedKeysNeverOverwriteTheKeychain)
{
    keychain->items().replace(claudeService, "default", claudeService, "sk-ant-operator");
    embedded.claudeKey = "sk-ant-slot-key";
    embedded.elevenLabsKey = "sk_slot_eleven";
    auto keys = make();
    keys->copyToKeychainIfMissing();
    EXPECT_EQ(keychain->items().find(claudeService, std::nullopt).data, "sk-ant-operator");
    EXPECT_EQ(keychain->items().find(elevenService, std::nullopt).data, "sk_slot_eleven");
    EXPECT_EQ(keys->source(Kind::claude), Source::inKeychain);
}

TEST_F(ServiceKeysTest, TheKeyProviderReadsTheCacheAndFollowsSaves)
{
    keychain->items().replace(claudeService, "default", claudeService, "sk-ant-first-key");
    auto keys = make();
    boost::asio::thread_pool pool(1);
    auto cache = keys->keyCache(Kind::claude, pool.get_executor());
    auto provider = keys->keyProvider(Kind::claude, pool.get_executor());
    EXPECT_EQ(runAwaitable(cache->refresh()), "sk-ant-first-key");
    const int asked = keychain->finds;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(provider(), "sk-ant-first-key");
    EXPECT_EQ(keychain->finds, asked);
    ASSERT_EQ(keys->save(Kind::claude, "sk-ant-second-key"), std::nullopt);
    EXPECT_EQ(provider(), "sk-ant-second-key");
    pool.join();
    EXPECT_EQ(provider(), "sk-ant-second-key");
}

TEST(ServiceKeysVerdicts, ClaudeStatuses)
{
    const struct {
        int status;
        bool ok;
        const char* text;
    } cases[] = {
        {200, true, "Schlüssel gültig"},
        {401, false, "Schlüssel ungültig"},
        {403, false, "Schlüssel ohne Berechtigung"},
        {429, true, "gültig (gerade ausgelastet)"},
        {500, false, "Antwort 500"},
        {0, false, "Antwort 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceKeys::claudeAnswer(c.status), (ServiceKeys::TestResult{c.ok, c.text})) << c.status;
}

TEST(ServiceKeysVerdicts, CloudVoiceStatuses)
{
    const std::string longPrefix(2100, ' ');
    const struct {
        int status;
        std::string body;
        bool ok;
        std::string text;
    } cases[] = {
        {429, "", true, "gültig (gerade ausgelastet)"},
        {401, R"({"detail":{"status":"missing_permissions"}})", true,
         "gültig (ohne „User: Read“ keine Credits-Anzeige)"},
        {401, longPrefix + "missing_permissions", false, "Schlüssel ungültig"},
        {401,
         "\xff"
         "missing_permissions",
         true, "gültig (ohne „User: Read“ keine Credits-Anzeige)"},
        {401, "{}", false, "Schlüssel ungültig"},
        {200, R"({"tier":"creator","character_limit":100000,"character_count":2500})", true,
         "Creator · 97.500 Credits übrig"},
        {200, R"({"tier":"creator","character_limit":100,"character_count":2500})", true, "Creator · 0 Credits übrig"},
        {200, R"({"character_limit":12500})", true, "Konto ok · 12.500 Credits übrig"},
        {200, "not json", true, "Konto ok · 0 Credits übrig"},
        {500, "", false, "Antwort 500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceKeys::elevenAnswer(c.status, c.body), (ServiceKeys::TestResult{c.ok, c.text}))
            << c.status << c.body;
}

TEST(ElevenLabsAccount, ReadsTheSubscriptionAnswer)
{
    EXPECT_EQ(
        ElevenLabsAccount::parseAccount(
            R"({"tier":"pro","character_limit":500000.9,"character_count":12,"next_character_count_reset_unix":1700000000,"x":1})",
            200),
        (JSON{{"used", 12}, {"limit", 500000}, {"resetUnix", 1700000000}, {"tier", "pro"}}));
    EXPECT_EQ(ElevenLabsAccount::parseAccount(R"({"tier":5,"character_count":"12"})", 200),
              (JSON{{"used", 0}, {"limit", 0}, {"resetUnix", 0}, {"tier", ""}}));
    EXPECT_EQ(ElevenLabsAccount::parseAccount("[1]", 200), (JSON{{"error", "HTTP 200"}}));
    EXPECT_EQ(ElevenLabsAccount::parseAccount("", 401),
              (JSON{{"error", std::string(ElevenLabsAccount::notReadableHint)}}));
    EXPECT_EQ(ElevenLabsAccount::parseAccount("", 403),
              (JSON{{"error", std::string(ElevenLabsAccount::notReadableHint)}}));
    EXPECT_EQ(ElevenLabsAccount::parseAccount("", 429), (JSON{{"error", "zu viele Anfragen, später erneut"}}));
    EXPECT_EQ(ElevenLabsAccount::parseAccount("", 502), (JSON{{"error", "HTTP 502"}}));
}

class ServiceKeysKeyTest : public ServiceKeysTest {
protected:
    FakeHTTPServer server_{FakeHTTPServer::Options{.tls = true}};
    HTTPClient client_{HTTPClientOptions{.trustedCaPem = server_.certificatePEM()}};
};

TEST_F(ServiceKeysKeyTest, ClaudeAsksForOneModel)
{
    env["KELVANELIVE_CLAUDE_KEY"] = "sk-ant-test-key";
    server_.enqueue({.status = 200, .body = R"({"data":[]})"});
    auto keys = make(server_.url("/"), server_.url("/"));
    EXPECT_EQ(runAwaitable(keys->probe(Kind::claude, client_)), (ServiceKeys::TestResult{true, "Schlüssel gültig"}));
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/v1/models?limit=1");
    EXPECT_EQ(requests[0].header("x-api-key"), "sk-ant-test-key");
    EXPECT_EQ(requests[0].header("anthropic-version"), "2023-06-01");
}

TEST_F(ServiceKeysKeyTest, CloudVoicesReadTheSubscription)
{
    env["KELVANELIVE_ELEVEN_KEY"] = "sk_test_key";
    server_.enqueue(
        {.status = 200, .body = R"({"tier":"creator_annual","character_limit":100000,"character_count":2500})"});
    auto keys = make(server_.url("/"), server_.url("/base"));
    EXPECT_EQ(runAwaitable(keys->probe(Kind::elevenlabs, client_)),
              (ServiceKeys::TestResult{true, "Creator · 97.500 Credits übrig"}));
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/base/v1/user/subscription");
    EXPECT_EQ(requests[0].header("xi-api-key"), "sk_test_key");
}

TEST_F(ServiceKeysKeyTest, EveryProblemIsAVerdict)
{
    auto keys = make(server_.url("/"), server_.url("/"));
    EXPECT_EQ(runAwaitable(keys->probe(Kind::claude, client_)), (ServiceKeys::TestResult{false, "kein Schlüssel"}));

    env["KELVANELIVE_CLAUDE_KEY"] = "sk-ant-test-key";
    server_.enqueue({.disconnectWithoutAnswer = true});
    EXPECT_EQ(runAwaitable(keys->probe(Kind::claude, client_)), (ServiceKeys::TestResult{false, "nicht erreichbar"}));

    // Keys go only over TLS or to this machine: nothing is sent to a plain-http host.
    auto plain = make("http://api.anthropic.com/", "http://api.elevenlabs.io/");
    EXPECT_EQ(runAwaitable(plain->probe(Kind::claude, client_)), (ServiceKeys::TestResult{false, "nicht erreichbar"}));

    env["KELVANELIVE_FAKE_DIENST_TEST"] = "ok";
    EXPECT_EQ(runAwaitable(keys->probe(Kind::elevenlabs, client_)), (ServiceKeys::TestResult{true, "Konto: Creator"}));
    EXPECT_EQ(runAwaitable(keys->probe(Kind::claude, client_)), (ServiceKeys::TestResult{true, "Schlüssel gültig"}));
    env["KELVANELIVE_FAKE_DIENST_TEST"] = "nein";
    EXPECT_EQ(runAwaitable(keys->probe(Kind::elevenlabs, client_)),
              (ServiceKeys::TestResult{false, "Schlüssel ungültig"}));
    EXPECT_EQ(server_.requests().size(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
