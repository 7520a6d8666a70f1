/*
 * Tests how Coupling checks, stores and caches the shared password and the key derived from it. A
 * password is trimmed, checked for length and written to a store, which is either memory or the
 * keychain; the key is derived on first use and then reused. The asynchronous tests show that
 * loading works on another thread, returns to the caller's and keeps the object alive. Tests that
 * touch the keychain must set up Environment first, because process-wide variables decide which
 * store is used.
 */
#include "core/coupling/Coupling.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/secrets/KeychainRule.hpp"
#include "fakes/FakeSecretStore.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::FakeSecretStore;
using Kind = Coupling::SetError::Kind;

// Each test sets the two switches it relies on and restores them.
class Environment {
public:
    // An absent value removes the variable, while an empty string sets it to empty. The two
    // differ: an empty KELVANELIVE_NO_KEYCHAIN already switches the keychain off.
    Environment(std::optional<std::string> without, std::optional<std::string> test)
    {
        remember("KELVANELIVE_NO_KEYCHAIN", without);
        remember("KELVANELIVE_KOPPLUNG_TESTPASSWORT", test);
    }
    // Nested objects are destroyed in reverse order, so the inner one first puts back what the
    // outer one had set.
    ~Environment()
    {
        for (const auto& [name, value] : alt_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    void remember(const std::string& name, const std::optional<std::string>& value)
    {
        // The old value is copied before setenv, which may overwrite or free the text getenv
        // points to.
        const char* old = std::getenv(name.c_str());
        alt_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // The values from before the test; an empty optional means the variable was not set and must
    // be removed again.
    std::vector<std::pair<std::string, std::optional<std::string>>> alt_;
};

// Turns the exception into a value to compare: no kind means success. Any other exception passes
// through and fails the test.
std::optional<Kind> setError(Coupling& k, std::optional<std::string> text)
{
    try {
        k.setPassword(text);
    } catch (const Coupling::SetError& e) {
        return e.art();
    }
    return std::nullopt;
}

TEST(Coupling, LengthRuleKeepsThePreviousPassword)
{
    Coupling k(std::make_shared<PasswordInMemory>());
    // Six characters are just enough; the five of "fuenf" below are one too few.
    EXPECT_EQ(setError(k, std::string("sechs6")), std::nullopt);
    const auto code = k.pruefzeichen();
    ASSERT_TRUE(code);
    EXPECT_EQ(setError(k, std::string("fuenf")), Kind::length);
    // The check code depends on the password, so an unchanged code shows that the rejected text
    // replaced nothing.
    EXPECT_EQ(k.pruefzeichen(), code);
    EXPECT_EQ(Coupling::SetError::text(Kind::length), "Passwort muss 6–200 Zeichen haben");
}

TEST(Coupling, StoresTheTrimmedTextOfTwoHundredCharacters)
{
    auto store = std::make_shared<PasswordInMemory>();
    Coupling k(store);
    // The raw text has 203 characters. It passes only because it is trimmed before its length is
    // checked against 200.
    EXPECT_EQ(setError(k, "  " + std::string(200, 'p') + "\n"), std::nullopt);
    EXPECT_EQ(store->read().password, std::string(200, 'p'));
}

TEST(Coupling, AbsentAndBlankClear)
{
    // Blank text is trimmed to nothing, and that counts as clearing, not as a password that is too
    // short.
    for (std::optional<std::string> leer : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        Coupling k(std::make_shared<PasswordInMemory>(std::string("geheim1")));
        EXPECT_TRUE(k.isSet());
        EXPECT_EQ(setError(k, leer), std::nullopt);
        EXPECT_FALSE(k.isSet());
        EXPECT_FALSE(k.pruefzeichen());
    }
}

TEST(Coupling, KeyIsDerivedOnceAndCached)
{
    Coupling k(std::make_shared<PasswordInMemory>(std::string("geheim1")));
    // Constructing derives nothing, and loaded() only looks at the cache.
    EXPECT_FALSE(k.loaded());
    const auto a = k.couplingKey();
    const auto b = k.couplingKey();
    EXPECT_EQ(a, b);
    // The second call took the cached key; deriving twice would give equal keys too, so only the
    // counter shows it.
    EXPECT_EQ(k.derivations(), 1);
    ASSERT_TRUE(k.loaded());
    EXPECT_EQ(*k.loaded(), a);
}

TEST(Coupling, LoadingRunsOffTheCallersThreadAndReturnsToIt)
{
    auto k = std::make_shared<Coupling>(std::make_shared<PasswordInMemory>(std::string("geheim1")));
    const auto caller = std::this_thread::get_id();
    // Passed as parameters, which the coroutine keeps in its own frame; captures would live in the
    // lambda object and depend on its lifetime.
    auto task = [](std::shared_ptr<Coupling> k, std::thread::id caller) -> boost::asio::awaitable<bool> {
        auto key = co_await k->laden();
        co_return key.has_value() && std::this_thread::get_id() == caller;
    };
    EXPECT_TRUE(test::runAwaitable(task(k, caller)));
    EXPECT_EQ(k->derivations(), 1);
}

// A store whose read waits until the test lets it go, so the owner can let go of the coupling
// while the pool thread is inside it.
class WaitingStore final : public CouplingPasswordStore {
public:
    // Reports that the read has begun, then blocks. Waiting gives up the mutex, so release() can
    // take it and set the flag.
    ReadResult read() override
    {
        std::unique_lock lock(mutex_);
        inside_ = true;
        switch_.notify_all();
        switch_.wait(lock, [&] { return next_; });
        return {std::string("geheim1"), false};
    }
    bool write(const std::optional<std::string>&) override { return true; }
    // Returns at once if the read has already begun, because the flag is kept and no signal can be
    // missed.
    void await()
    {
        std::unique_lock lock(mutex_);
        switch_.wait(lock, [&] { return inside_; });
    }
    // The flag is never taken back, so later reads pass without waiting.
    void release()
    {
        std::lock_guard lock(mutex_);
        next_ = true;
        switch_.notify_all();
    }

private:
    // Guards both flags. One condition variable serves both directions, so each change wakes all
    // waiters and each checks its own flag.
    std::mutex mutex_;
    std::condition_variable switch_;
    bool inside_ = false;
    bool next_ = false;
};

TEST(Coupling, LoadingKeepsTheCouplingAliveWhenItsOwnerLetsGoMeanwhile)
{
    auto store = std::make_shared<WaitingStore>();
    auto k = std::make_shared<Coupling>(store);
    boost::asio::io_context io;
    std::promise<bool> done;
    boost::asio::co_spawn(io, k->laden(), [&](std::exception_ptr e, std::optional<KelvaneCoupling::Key> key) {
        done.set_value(!e && key.has_value());
    });
    // Started after co_spawn, since run() returns at once when it has no work. The test's own
    // thread must stay free to steer the store.
    std::thread runner([&] { io.run(); });
    // The order is the point of the test: only when the read is under way is the owner's reference
    // dropped, and only then may the read go on. Releasing earlier could let the load finish while
    // k still held the coupling.
    store->await();
    k.reset();
    store->release();
    runner.join();
    EXPECT_TRUE(done.get_future().get());
    // The coupling is gone once its derivation has ended: only the test holds the store. The pool
    // thread lets go of its step, and so of the coupling, just after it has handed the key back.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store.use_count() > 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(store.use_count(), 1);
}

TEST(Coupling, SettingOffTheStrandRethrowsTheLengthError)
{
    auto k = std::make_shared<Coupling>(std::make_shared<PasswordInMemory>());
    // 1 means the expected error, 2 another kind and 0 no exception at all, so a failure tells
    // which case occurred.
    auto task = [](std::shared_ptr<Coupling> k) -> boost::asio::awaitable<int> {
        try {
            co_await k->setAside(std::string("kurz"));
        } catch (const Coupling::SetError& e) {
            co_return e.art() == Kind::length ? 1 : 2;
        }
        co_return 0;
    };
    EXPECT_EQ(test::runAwaitable(task(k)), 1);
}

TEST(Coupling, NoKeychainStartsEmptyWithoutTestPassword)
{
    // No keychain is consulted here, so a null store is enough and setting a password still works.
    Environment env(std::string(""), std::nullopt);
    auto k = Coupling::standard(nullptr);
    EXPECT_FALSE(k->isSet());
    EXPECT_EQ(setError(*k, std::string("geheim1")), std::nullopt);
    EXPECT_TRUE(k->isSet());
}

TEST(Coupling, NoKeychainWithTestPasswordNeverAsksTheKeychain)
{
    Environment env(std::string("1"), std::string("testpasswort"));
    auto keychain = std::make_shared<FakeSecretStore>();
    auto k = Coupling::standard(keychain);
    // This call comes before the count is checked, as it is what would make the coupling look for
    // a password.
    EXPECT_TRUE(k->isSet());
    EXPECT_EQ(keychain->finds.load(), 0);
}

TEST(Coupling, KeychainItemHasTheCouplingServiceAndAccount)
{
    Environment env(std::nullopt, std::nullopt);
    auto keychain = std::make_shared<FakeSecretStore>();
    auto k = Coupling::standard(keychain);
    EXPECT_EQ(setError(*k, std::string("geheim1")), std::nullopt);
    // Looks into the store directly, past Coupling. With another service or account, passwords
    // already saved would no longer be found.
    const auto found = keychain->items().find(KeychainRule::couplingService(), std::string("gemeinsames-passwort"));
    ASSERT_EQ(found.status, SecretStatus::found);
    EXPECT_EQ(found.data, "geheim1");
}

TEST(Coupling, KeychainRefusalIsAnErrorAndKeepsTheCache)
{
    Environment env(std::nullopt, std::nullopt);
    auto keychain = std::make_shared<FakeSecretStore>();
    auto k = Coupling::standard(keychain);
    EXPECT_EQ(setError(*k, std::string("geheim1")), std::nullopt);
    // From here each write fails, and the coupling must go on with the password it already has.
    keychain->refuseWrites = true;
    EXPECT_EQ(setError(*k, std::string("anderes1")), Kind::save);
    // A failed deletion reports the error, never success.
    EXPECT_EQ(setError(*k, std::nullopt), Kind::save);
    EXPECT_TRUE(k->isSet());
    EXPECT_EQ(Coupling::SetError::text(Kind::save), "Passwort konnte nicht im Schlüsselbund gespeichert werden");
}

TEST(Coupling, AnUnreadableKeychainIsAskedAgainUntilItAnswers)
{
    Environment env(std::nullopt, std::nullopt);
    auto keychain = std::make_shared<FakeSecretStore>();
    ASSERT_TRUE(keychain->items().replace(KeychainRule::couplingService(), "gemeinsames-passwort", "x", "geheim1"));
    keychain->refuseReads = true;
    auto k = Coupling::standard(keychain);
    EXPECT_FALSE(k->isSet());
    EXPECT_FALSE(k->loaded());
    EXPECT_FALSE(k->isSet());
    // Two lookups for three calls: each isSet() asks again after the refusal, while loaded() never
    // asks.
    EXPECT_EQ(keychain->finds.load(), 2);
    // The keychain is unlocked: the next use couples, without a restart.
    keychain->refuseReads = false;
    EXPECT_TRUE(k->isSet());
    EXPECT_TRUE(k->isSet());
    // The first successful read is the third lookup; the isSet() after it is answered from the
    // cache.
    EXPECT_EQ(keychain->finds.load(), 3);
    EXPECT_EQ(k->derivations(), 1);
}

TEST(Coupling, AKeychainWithoutTheItemIsCachedAsNoPassword)
{
    Environment env(std::nullopt, std::nullopt);
    auto keychain = std::make_shared<FakeSecretStore>();
    auto k = Coupling::standard(keychain);
    EXPECT_FALSE(k->isSet());
    EXPECT_FALSE(k->isSet());
    // "Not there" is a valid answer and is cached, unlike a refused read, which is tried again.
    EXPECT_EQ(keychain->finds.load(), 1);
}

TEST(Coupling, KeychainSwitchedOffWhileInUseRefusesToStore)
{
    Environment env(std::nullopt, std::nullopt);
    auto k = std::make_shared<Coupling>(std::make_shared<KeychainPassword>(std::make_shared<FakeSecretStore>()));
    // Set only after the store was built, so the switch has to be looked up when writing, not just
    // on construction. The write must then fail openly instead of seeming to have saved the
    // password.
    Environment off(std::string(""), std::nullopt);
    EXPECT_EQ(setError(*k, std::string("geheim1")), Kind::save);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
