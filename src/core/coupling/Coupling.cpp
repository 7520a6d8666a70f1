/*
 * Caches the coupling key derived from the stored password, so that the store and the costly
 * derivation are needed only on a cache miss or a password change. couplingKey() fills the cache
 * on demand, and setPassword() writes the store first and then replaces the cache. The cached
 * state carries the keychain service it belongs to, and a different current service counts as a
 * miss. laden() and setAside() wrap these blocking calls and run them one after another on a
 * single pool thread.
 */
#include "core/coupling/Coupling.hpp"

#include <cstdlib>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "core/secrets/KeychainRule.hpp"
#include "core/secrets/SecretStore.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Derivations and keychain calls of the coupling: one thread, so two callers that miss the
// cache at once queue up instead of deriving the same key twice at the same time.
asio::thread_pool& couplingPool()
{
    // Never deleted, so the pool's destructor, which waits for its thread, does not run at program
    // exit.
    static auto* pool = new asio::thread_pool(1);
    return *pool;
}

} // namespace

CouplingPasswordStore::ReadResult PasswordInMemory::read()
{
    std::lock_guard lock(mutex_);
    return {value_, false};
}

bool PasswordInMemory::write(const std::optional<std::string>& text)
{
    std::lock_guard lock(mutex_);
    if (text && !text->empty())
        value_ = *text;
    else
        value_.reset();
    return true;
}

CouplingPasswordStore::ReadResult KeychainPassword::read()
{
    // A forbidden or absent keychain reads as "no password", not as a failure, so couplingKey()
    // caches that answer. Only SecretStatus::failed leads to a new attempt at the next call.
    if (!KeychainRule::couplingAllowed() || !keychain_) return {};
    const auto found = keychain_->find(KeychainRule::couplingService(), std::string(account));
    if (found.status == SecretStatus::failed) return {std::nullopt, true};
    if (found.status != SecretStatus::found || !found.data) return {};
    // Empty or non-UTF-8 data also counts as no password and is not read again while the cache
    // holds.
    if (found.data->empty() || !text::isValidUTF8(*found.data)) return {};
    return {found.data, false};
}

bool KeychainPassword::write(const std::optional<std::string>& text)
{
    if (!KeychainRule::couplingAllowed() || !keychain_) return false;
    const std::string service = KeychainRule::couplingService();
    if (text && !text->empty()) return keychain_->replace(service, std::string(account), service, *text);
    // Removal names only the service, not the account. None and empty text both end up here.
    return keychain_->removeAll(service);
}

// text() is static, so it can supply the what() message before any member of this object exists.
Coupling::SetError::SetError(Kind art) : std::runtime_error(text(art)), art_(art) {}

std::string Coupling::SetError::text(Kind art)
{
    if (art == Kind::length)
        return "Passwort muss " + std::to_string(KelvaneCoupling::passwordMin) + "\u2013" +
               std::to_string(KelvaneCoupling::passwordMax) + " Zeichen haben";
    return "Passwort konnte nicht im Schlüsselbund gespeichert werden";
}

std::shared_ptr<Coupling> Coupling::standard(std::shared_ptr<SecretStore> keychain)
{
    if (!KeychainRule::withoutKeychain())
        return std::make_shared<Coupling>(std::make_shared<KeychainPassword>(std::move(keychain)));
    std::optional<std::string> test;
    if (const char* value = std::getenv("KELVANELIVE_KOPPLUNG_TESTPASSWORT")) test = std::string(value);
    return std::make_shared<Coupling>(std::make_shared<PasswordInMemory>(std::move(test)));
}

Coupling::Coupling(std::shared_ptr<CouplingPasswordStore> store) : store_(std::move(store)) {}

// The store behind it stays empty: the key lives only in the cache, and a changed keychain service
// would make couplingKey() return none.
std::shared_ptr<Coupling> Coupling::withKey(KelvaneCoupling::Key couplingKey)
{
    auto k = std::make_shared<Coupling>(std::make_shared<PasswordInMemory>());
    std::lock_guard lock(k->mutex_);
    k->state_ = State{true, std::move(couplingKey), KeychainRule::couplingService()};
    return k;
}

std::optional<KelvaneCoupling::Key> Coupling::derive(std::string_view password)
{
    // Counts attempts, including those whose password yields no key.
    ++derivations_;
    return KelvaneCoupling::Key::offPassword(password);
}

std::optional<std::optional<KelvaneCoupling::Key>> Coupling::loaded() const
{
    const std::string service = KeychainRule::couplingService();
    std::lock_guard lock(mutex_);
    if (!state_.loaded || state_.service != service) return std::nullopt;
    // A cached "no password" comes back as a filled outer optional around an empty one, so laden()
    // does not go to the pool for it.
    return state_.couplingKey;
}

std::optional<KelvaneCoupling::Key> Coupling::couplingKey()
{
    const std::string service = KeychainRule::couplingService();
    {
        std::lock_guard lock(mutex_);
        if (state_.loaded && state_.service == service) return state_.couplingKey;
    }
    const auto wasRead = store_->read();
    if (wasRead.failed) {
        // Not cached: the keychain may answer a moment later, and the coupling must not stay
        // off until the program restarts.
        if (!lesefehlerReported_.exchange(true))
            spdlog::warn("Kopplung: Schlüsselbund nicht lesbar – neuer Versuch bei der nächsten Anfrage");
        return std::nullopt;
    }
    // A successful read ends the run of failures, so a later failure is logged again.
    lesefehlerReported_ = false;
    std::optional<KelvaneCoupling::Key> key;
    if (wasRead.password) key = derive(*wasRead.password);
    std::lock_guard lock(mutex_);
    // A missing or unusable password is cached as well; otherwise each request would read the
    // store again. The service is the one noted before the read, so a later switch shows up as a
    // mismatch at the next call.
    state_ = State{true, key, service};
    return key;
}

std::optional<std::string> Coupling::pruefzeichen()
{
    auto key = couplingKey();
    if (!key) return std::nullopt;
    return key->pruefzeichen();
}

void Coupling::setPassword(const std::optional<std::string>& password)
{
    const std::string trimmed(text::trim(password.value_or(std::string{})));
    if (!trimmed.empty()) {
        // The order of derive, write and cache matters: a password that yields no key touches
        // neither store nor cache, and a failed write leaves the old key in use.
        auto key = derive(trimmed);
        if (!key) throw SetError(SetError::Kind::length);
        if (!store_->write(trimmed)) throw SetError(SetError::Kind::save);
        std::lock_guard lock(mutex_);
        state_ = State{true, std::move(key), KeychainRule::couplingService()};
        return;
    }
    if (!store_->write(std::nullopt)) throw SetError(SetError::Kind::save);
    std::lock_guard lock(mutex_);
    // Marked as loaded without a key, so the next couplingKey() answers from the cache instead of
    // asking the store.
    state_ = State{true, std::nullopt, KeychainRule::couplingService()};
}

asio::awaitable<std::optional<KelvaneCoupling::Key>> Coupling::laden()
{
    if (auto cached = loaded()) co_return *cached;
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = [this, self = weak_from_this().lock()]() -> asio::awaitable<std::optional<KelvaneCoupling::Key>> {
        // couplingKey() looks at the cache again on the pool thread: of several callers queued
        // after a miss, the first derives and the others take its result. `self` keeps the object
        // alive meanwhile; weak_from_this().lock() gives null, where shared_from_this() would
        // throw, if no shared_ptr owns it.
        co_return couplingKey();
    };
    // No cancellation crosses to the pool thread: a cancelled caller would race the step's end.
    auto derived =
        co_await asio::co_spawn(couplingPool().get_executor(), std::move(step),
                                asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
    co_return derived;
}

asio::awaitable<void> Coupling::setAside(std::optional<std::string> password)
{
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = [this, self = weak_from_this().lock(), password]() -> asio::awaitable<void> {
        // Runs on the same single thread as laden(), so a password change and a key load started
        // through these two never overlap.
        setPassword(password);
        co_return;
    };
    co_await asio::co_spawn(couplingPool().get_executor(), std::move(step),
                            asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
}

} // namespace kelvane
