#include "core/secrets/ServiceKeys.hpp"

#include <algorithm>
#include <cstdlib>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "core/edition/Edition.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/http/HTTPError.hpp"
#include "core/records/ElevenPricing.hpp"
#include "core/secrets/ElevenLabsAccount.hpp"
#include "core/secrets/FileSecretStore.hpp"
#include "core/secrets/MemorySecretStore.hpp"
#include "core/secrets/ServiceKeyText.hpp"
#include "core/text/Text.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* keychainAccount = "default";
constexpr std::chrono::milliseconds keyTestTimeout{8000};

// Stands in for the keychain until the program installs the desktop keyring: every call
// is refused, so readers fall silent and saving reports its failure.
class RefusingSecretStore final : public SecretStore {
public:
    SecretLookup find(const std::string&, const std::optional<std::string>&) override
    {
        return {SecretStatus::failed, {}};
    }
    bool replace(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return false;
    }
    bool removeAll(const std::string&) override { return false; }
};

std::optional<std::string> processEnvironment(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::mutex sharedMutex;
std::shared_ptr<ServiceKeys>& sharedSlot()
{
    static std::shared_ptr<ServiceKeys> slot;
    return slot;
}

} // namespace

ServiceKeys::Config ServiceKeys::processConfig(std::shared_ptr<SecretStore> keychain)
{
    ServiceKeys::Config config;
    config.environment = processEnvironment;
    config.kanzelfunk = Edition::isKanzelfunkEdition();
    config.keychain = keychain ? std::move(keychain) : std::make_shared<RefusingSecretStore>();
    if (processEnvironment("KELVANELIVE_NO_KEYCHAIN") == "datei") {
        config.memory = std::make_shared<FileSecretStore>(AppPaths::supportDirectory() / FileSecretStore::fileName);
    } else {
        config.memory = std::make_shared<MemorySecretStore>();
    }
    config.embedded = EmbeddedKeys::slots();
    return config;
}

namespace {

std::string urlFor(const std::string& base, std::string_view path, std::string_view query)
{
    auto parsed = boost::urls::parse_absolute_uri(base);
    if (!parsed) return {};
    boost::urls::url url(*parsed);
    std::string joined(url.encoded_path());
    if (!joined.ends_with('/')) joined += '/';
    joined += path;
    url.set_encoded_path(joined);
    if (query.empty()) {
        url.remove_query();
    } else {
        url.set_encoded_query(query);
    }
    return std::string(url.buffer());
}

ServiceKeys::TestResult ok(std::string text) { return {true, std::move(text)}; }
ServiceKeys::TestResult notOk(std::string text) { return {false, std::move(text)}; }

} // namespace

ServiceKeys::ServiceKeys(Config config) : config_(std::move(config))
{
    if (!config_.environment) config_.environment = processEnvironment;
    if (!config_.keychain) config_.keychain = std::make_shared<RefusingSecretStore>();
    if (!config_.memory) config_.memory = std::make_shared<MemorySecretStore>();
}

ServiceKeys& ServiceKeys::shared()
{
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<ServiceKeys>(processConfig(nullptr));
    return *slot;
}

void ServiceKeys::install(std::shared_ptr<ServiceKeys> keys)
{
    std::lock_guard lock(sharedMutex);
    sharedSlot() = std::move(keys);
}

std::string_view ServiceKeys::rawValue(Kind art) { return art == Kind::claude ? "claude" : "elevenlabs"; }
std::string_view toString(ServiceKeys::Kind art) { return ServiceKeys::rawValue(art); }
std::string_view ServiceKeys::name(Kind art) { return art == Kind::claude ? "Claude" : "ElevenLabs"; }
std::string_view ServiceKeys::purpose(Kind art) { return art == Kind::claude ? "Übersetzung" : "Stimmen"; }
std::string_view ServiceKeys::keychainService(Kind art)
{
    return art == Kind::claude ? "Tavrolux-Claude-API" : ElevenLabsAccount::keychainService;
}
std::string_view ServiceKeys::link(Kind art)
{
    return art == Kind::claude ? "https://console.anthropic.com/settings/keys"
                               : "https://elevenlabs.io/app/settings/api-keys";
}
std::string_view ServiceKeys::placeholder(Kind art) { return art == Kind::claude ? "sk-ant-…" : "sk_…"; }

std::optional<ServiceKeys::Kind> ServiceKeys::artFromString(std::string_view raw)
{
    for (Kind art : allCases)
        if (rawValue(art) == raw) return art;
    return std::nullopt;
}

std::string_view ServiceKeys::rawValue(Source source)
{
    switch (source) {
    case Source::inKeychain: return "schluesselbund";
    case Source::builtIn: return "eingebaut";
    case Source::fromEnvironment: return "umgebung";
    case Source::missing: return "fehlt";
    }
    return "fehlt";
}

std::string_view ServiceKeys::text(Source source)
{
    switch (source) {
    case Source::inKeychain: return "im Schlüsselbund";
    case Source::builtIn: return "eingebaut (wird beim Start in den Schlüsselbund übernommen)";
    case Source::fromEnvironment: return "aus der Umgebung (Test)";
    case Source::missing: return "fehlt";
    }
    return "fehlt";
}

std::optional<std::string> ServiceKeys::env(std::string_view name) const { return config_.environment(name); }

bool ServiceKeys::memoryMode() const { return env("KELVANELIVE_NO_KEYCHAIN").has_value(); }

bool ServiceKeys::kelvaneAllowed() const { return !config_.kanzelfunk && !memoryMode(); }

std::optional<std::string> ServiceKeys::runtimeAPIKey(Kind art) const
{
    auto value = env(art == Kind::claude ? "KELVANELIVE_CLAUDE_KEY" : "KELVANELIVE_ELEVEN_KEY");
    if (!value) return std::nullopt;
    return ServiceKeyText::usable(*value);
}

std::optional<std::string> ServiceKeys::memoryKey(Kind art)
{
    SecretLookup found = config_.memory->find(std::string(keychainService(art)), std::nullopt);
    if (found.status != SecretStatus::found || !found.data) return std::nullopt;
    return ServiceKeyText::usable(*found.data);
}

std::optional<std::string> ServiceKeys::embeddedKey(Kind art) const
{
    const auto& slot = art == Kind::claude ? config_.embedded.claudeKey : config_.embedded.elevenLabsKey;
    if (!slot) return std::nullopt;
    return ServiceKeyText::usable(*slot);
}

KeychainOneShotReader& ServiceKeys::reader(std::string_view service)
{
    std::lock_guard lock(mutex_);
    auto it = readers_.find(service);
    if (it == readers_.end()) {
        auto reader = std::make_unique<KeychainOneShotReader>(config_.keychain, std::string(service), std::nullopt);
        it = readers_.emplace(std::string(service), std::move(reader)).first;
    }
    return *it->second;
}

std::optional<std::string> ServiceKeys::keychainAPIKey(Kind art)
{
    // The same order as the key status and the key test, so no key is reported that a request
    // could not use.
    if (auto key = runtimeAPIKey(art)) return key;
    if (!kelvaneAllowed()) return std::nullopt;
    if (auto text = reader(keychainService(art)).read())
        if (auto key = ServiceKeyText::usable(*text)) return key;
    return embeddedKey(art);
}

bool ServiceKeys::keychainExists(std::string_view service)
{
    if (!kelvaneAllowed()) return false;
    return config_.keychain->find(std::string(service), std::nullopt).status == SecretStatus::found;
}

bool ServiceKeys::keychainSave(std::string_view text, std::string_view service)
{
    if (!kelvaneAllowed()) return false;
    const std::string trimmed(text::trim(text));
    const std::string serviceName(service);
    // Only an empty text deletes; any other text replaces the item in one step, so a
    // failed save never leaves the service without its old key.
    if (trimmed.empty()) {
        config_.keychain->removeAll(serviceName);
        return true;
    }
    if (!ServiceKeyText::isVisibleASCII(trimmed)) return false;
    return config_.keychain->replace(serviceName, keychainAccount, serviceName, trimmed);
}

bool ServiceKeys::isSet(Kind art)
{
    if (runtimeAPIKey(art)) return true;
    if (memoryMode()) return memoryKey(art).has_value();
    return keychainExists(keychainService(art)) || embeddedKey(art).has_value();
}

ServiceKeys::Source ServiceKeys::source(Kind art)
{
    if (runtimeAPIKey(art)) return Source::fromEnvironment;
    if (memoryMode()) return memoryKey(art) ? Source::inKeychain : Source::missing;
    if (keychainExists(keychainService(art))) return Source::inKeychain;
    if (embeddedKey(art)) return Source::builtIn;
    return Source::missing;
}

std::optional<std::string> ServiceKeys::apiKey(Kind art)
{
    if (auto key = runtimeAPIKey(art)) return key;
    if (memoryMode()) return memoryKey(art);
    return keychainAPIKey(art);
}

std::optional<std::string> ServiceKeys::save(Kind art, std::string_view entered)
{
    const std::string_view trimmed = text::isValidUTF8(entered) ? text::trim(entered) : entered;
    const std::size_t length = text::isValidUTF8(trimmed) ? text::graphemeCount(trimmed) : trimmed.size();
    // Visible ASCII only: also no blank inside, no control or invisible character.
    if (length <= 7 || length > 400 || !ServiceKeyText::isVisibleASCII(trimmed))
        return "Schlüssel sieht nicht richtig aus";
    const std::string key(trimmed);
    const std::string service(keychainService(art));
    if (memoryMode()) {
        if (!config_.memory->replace(service, keychainAccount, service, key))
            return "Schlüsselbund: Speichern hat nicht geklappt";
        return std::nullopt;
    }
    if (!keychainSave(key, service)) return "Schlüsselbund: Speichern hat nicht geklappt";
    // The key is there now: a reader that was refused earlier asks again, and requests
    // see the new key at once.
    reader(service).unlock();
    std::shared_ptr<KeyCache> cache;
    {
        std::lock_guard lock(mutex_);
        if (auto it = caches_.find(art); it != caches_.end()) cache = it->second;
    }
    if (cache) {
        auto override = art == Kind::claude ? runtimeAPIKey(art) : std::nullopt;
        cache->update(override ? override : std::optional<std::string>(key));
    }
    return std::nullopt;
}

void ServiceKeys::copyToKeychainIfMissing()
{
    if (!kelvaneAllowed()) return;
    for (Kind art : allCases) {
        auto slot = embeddedKey(art);
        const std::string service(keychainService(art));
        if (slot && !keychainExists(service)) keychainSave(*slot, service);
    }
}

std::shared_ptr<KeyCache> ServiceKeys::keyCache(Kind art, asio::any_io_executor blockingPool)
{
    std::lock_guard lock(mutex_);
    auto& cache = caches_[art];
    if (!cache) {
        // A lookup may still run on the pool when a (test) instance goes away.
        std::weak_ptr<ServiceKeys> self = weak_from_this();
        cache = KeyCache::create(
            [self, art]() -> std::optional<std::string> {
                auto keys = self.lock();
                return keys ? keys->keychainAPIKey(art) : std::nullopt;
            },
            std::move(blockingPool));
    }
    return cache;
}

std::function<std::optional<std::string>()> ServiceKeys::keyProvider(Kind art, asio::any_io_executor blockingPool)
{
    return [cache = keyCache(art, std::move(blockingPool))] { return cache->current(); };
}

ServiceKeys::TestResult ServiceKeys::claudeAnswer(int status)
{
    switch (status) {
    case 200: return ok("Schlüssel gültig");
    case 401: return notOk("Schlüssel ungültig");
    case 403: return notOk("Schlüssel ohne Berechtigung");
    case 429: return ok("gültig (gerade ausgelastet)");
    default: return notOk("Antwort " + std::to_string(status));
    }
}

ServiceKeys::TestResult ServiceKeys::elevenAnswer(int status, std::string_view body)
{
    if (status == 429) return ok("gültig (gerade ausgelastet)");
    if (status == 401) {
        const std::string head = text::toValidUTF8(body.substr(0, 2000));
        if (head.find("missing_permissions") != std::string::npos)
            return ok("gültig (ohne „User: Read“ keine Credits-Anzeige)");
        return notOk("Schlüssel ungültig");
    }
    if (status != 200) return notOk("Antwort " + std::to_string(status));
    const JSON account = ElevenLabsAccount::parseAccount(body, 200);
    std::string name;
    if (auto tier = account.find("tier"); tier != account.end() && tier->is_string())
        name = ElevenPricing::tierName(tier->get<std::string>());
    if (name.empty()) name = "Konto ok";
    const std::int64_t limit = account.value("limit", std::int64_t{0});
    const std::int64_t used = account.value("used", std::int64_t{0});
    const std::int64_t left = std::max<std::int64_t>(0, limit - used);
    return ok(name + " · " + ElevenPricing::ganzzahl(left) + " Credits übrig");
}

// A plain function that copies the argument into the coroutine (see HTTPClient::open).
asio::awaitable<ServiceKeys::TestResult> ServiceKeys::probe(Kind art, const HTTPClient& client,
                                                            const std::optional<asio::any_io_executor>& blockingPool)
{
    std::optional<asio::any_io_executor> pool = blockingPool;
    return testWith(art, client, std::move(pool));
}

asio::awaitable<ServiceKeys::TestResult> ServiceKeys::testWith(Kind art, const HTTPClient& client,
                                                               std::optional<asio::any_io_executor> blockingPool)
{
    if (auto fake = env("KELVANELIVE_FAKE_DIENST_TEST")) {
        if (*fake == "ok") co_return ok(art == Kind::claude ? "Schlüssel gültig" : "Konto: Creator");
        co_return notOk("Schlüssel ungültig");
    }
    std::optional<std::string> key;
    if (blockingPool) {
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        auto lookup = [this, art]() -> asio::awaitable<std::optional<std::string>> { co_return apiKey(art); };
        key = co_await asio::co_spawn(*blockingPool, std::move(lookup), asio::use_awaitable);
    } else {
        key = apiKey(art);
    }
    if (!key) co_return notOk("kein Schlüssel");

    HTTPRequest request{.method = "GET", .connectTimeout = keyTestTimeout, .idleTimeout = keyTestTimeout};
    if (art == Kind::claude) {
        request.url = urlFor(config_.claudeBaseURL, "v1/models", "limit=1");
        request.headers.add("x-api-key", *key);
        request.headers.add("anthropic-version", "2023-06-01");
    } else {
        request.url = urlFor(config_.elevenBaseURL, "v1/user/subscription", "");
        request.headers.add("xi-api-key", *key);
    }
    try {
        HTTPResponse response = co_await client.fetch(std::move(request), HTTPResponseReader::errorBodyLimit);
        // No conditional expression of class type in a coroutine (g++ 12 co_await temporaries, CONTRIBUTING.md).
        if (art == Kind::claude) co_return claudeAnswer(response.status);
        co_return elevenAnswer(response.status, response.body);
    } catch (const client::HTTPError&) {
        co_return notOk("nicht erreichbar");
    }
}

} // namespace kelvane
