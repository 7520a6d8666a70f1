#pragma once

// The operator's own service keys (Claude for translation, ElevenLabs for cloud voices):
// where a key comes from, storing a new one, and the key test.
//
// Lookup order per service: the environment override (KELVANELIVE_CLAUDE_KEY,
// KELVANELIVE_ELEVEN_KEY; tests), then in memory mode (KELVANELIVE_NO_KEYCHAIN) a table
// of this process (or, with KELVANELIVE_NO_KEYCHAIN=file, a 0600 file in the data
// directory), otherwise the keychain item and last the provisioned slot (EmbeddedKeys).
// No key is ever logged.
//
// Keychain calls block. gesetzt/quelle/schluessel/speichern call the keychain directly and
// belong on the blocking pool; requests take their key from keyProvider(), which reads a
// KeyCache and never the keychain.
//
// Thread safety: every member may be called from any thread. The readers and caches are
// created once under `mutex_`; the stores guard themselves.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/secrets/EmbeddedKeys.hpp"
#include "core/secrets/KeyCache.hpp"
#include "core/secrets/KeychainOneShotReader.hpp"
#include "core/secrets/SecretStore.hpp"

namespace kelvane {

class HTTPClient;

class ServiceKeys : public std::enable_shared_from_this<ServiceKeys> {
public:
    enum class Kind { claude, elevenlabs };
    static constexpr Kind allCases[] = {Kind::claude, Kind::elevenlabs};

    enum class Source { inKeychain, builtIn, fromEnvironment, missing };

    struct TestResult {
        bool ok = false;
        std::string text{};
        friend bool operator==(const TestResult&, const TestResult&) = default;
    };

    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    struct Config {
        Environment environment;               // the process environment when empty
        bool kanzelfunk = false;               // edition
        std::shared_ptr<SecretStore> keychain; // the desktop keyring in the program
        std::shared_ptr<SecretStore> memory;   // the table of memory mode
        EmbeddedKeys::Slots embedded;
        std::string claudeBaseURL = "https://api.anthropic.com/";
        std::string elevenBaseURL = "https://api.elevenlabs.io/";
    };

    explicit ServiceKeys(Config config);
    // The configuration of this process: its environment and edition, `keychain` as the
    // keychain, and for memory mode a table in memory, or with KELVANELIVE_NO_KEYCHAIN=file
    // the 0600 file store in the data directory.
    static Config processConfig(std::shared_ptr<SecretStore> keychain);

    // The process-wide instance; until install() a keychain that refuses every call.
    static ServiceKeys& shared();
    static void install(std::shared_ptr<ServiceKeys> keys);

    // Texts and names of a service.
    static std::string_view rawValue(Kind art);
    static std::string_view name(Kind art);
    static std::string_view purpose(Kind art);
    static std::string_view keychainService(Kind art);
    static std::string_view link(Kind art);
    static std::string_view placeholder(Kind art);
    static std::string_view rawValue(Source source);
    static std::string_view text(Source source);
    static std::optional<Kind> artFromString(std::string_view raw);

    // The product edition, which works through the vendor's account and needs no own keys.
    bool kanzelfunk() const { return config_.kanzelfunk; }
    // Whether service keys may use the keychain in this run.
    bool kelvaneAllowed() const;
    bool memoryMode() const;

    bool isSet(Kind art);
    Source source(Kind art);
    // The key for the key test.
    std::optional<std::string> apiKey(Kind art);
    // Stores an entered key; nullopt on success, else the German error text.
    std::optional<std::string> save(Kind art, std::string_view text);

    // The environment override of a service, trimmed; nullopt when absent, blank or unusable.
    std::optional<std::string> runtimeAPIKey(Kind art) const;
    // The key lookup of the translator (claude) and the cloud voices (elevenlabs).
    std::optional<std::string> keychainAPIKey(Kind art);

    // KeychainStore: the keychain item of a service.
    bool keychainExists(std::string_view service);
    bool keychainSave(std::string_view text, std::string_view service);
    // The process-wide one-time reader of a keychain service (no account).
    KeychainOneShotReader& reader(std::string_view service);

    void copyToKeychainIfMissing();

    // A key provider for requests: reads a cache filled on `blockingPool`, never the
    // keychain. The cache follows every successful save().
    std::function<std::optional<std::string>()> keyProvider(Kind art, boost::asio::any_io_executor blockingPool);
    std::shared_ptr<KeyCache> keyCache(Kind art, boost::asio::any_io_executor blockingPool);

    // One cheap authenticated request; never fails, every problem is a verdict. The key is
    // looked up on `blockingPool` when one is given.
    boost::asio::awaitable<TestResult> probe(
        Kind art, const HTTPClient& client,
        const std::optional<boost::asio::any_io_executor>& blockingPool = std::nullopt);
    static TestResult claudeAnswer(int status);
    static TestResult elevenAnswer(int status, std::string_view body);

private:
    boost::asio::awaitable<TestResult> testWith(Kind art, const HTTPClient& client,
                                                std::optional<boost::asio::any_io_executor> blockingPool);
    std::optional<std::string> env(std::string_view name) const;
    std::optional<std::string> memoryKey(Kind art);
    std::optional<std::string> embeddedKey(Kind art) const;

    Config config_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<KeychainOneShotReader>, std::less<>> readers_; // guarded by mutex_
    std::map<Kind, std::shared_ptr<KeyCache>> caches_;                                   // guarded by mutex_
};

std::string_view toString(ServiceKeys::Kind art);

} // namespace kelvane
