#pragma once

// This program's copy of the password shared with the sibling applications, and what comes of
// it: the coupling key, whether one is set, the check code and the one request verifier of the
// process. The password lives in a store behind CouplingPasswordStore: the keychain (the
// Secret Service through SecretStore) or, under KELVANELIVE_NO_KEYCHAIN, memory.
//
// One object per process: the program makes it at start and hands it to the engine, which
// hands it to every server it starts, so hub and engine read the same password.
//
// The key costs 210000 PBKDF2 iterations. `couplingKey()` and `setPassword()` may derive it and ask
// the keychain, so they block: callers on a strand use `laden()` and `setAside()`, which
// do that work on the coupling's own pool thread and return on the caller's executor.
// `loaded()` never blocks and never derives.
//
// Thread safety: `state_` is guarded by `mutex_`, which is never held while the store is read
// or the key derived; two threads that find the cache empty may both derive the same key.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/coupling/KelvaneCoupling.hpp"

namespace kelvane {

class SecretStore;

class CouplingPasswordStore {
public:
    struct ReadResult {
        // None when none is stored (or what is stored is no password text).
        std::optional<std::string> password;
        // The store could not be asked (keychain locked or not running): nothing is known yet.
        bool failed = false;
        bool operator==(const ReadResult&) const = default;
    };
    virtual ~CouplingPasswordStore() = default;
    virtual ReadResult read() = 0;
    // None or empty removes the stored password. True on success.
    virtual bool write(const std::optional<std::string>& text) = 0;
};

class PasswordInMemory final : public CouplingPasswordStore {
public:
    explicit PasswordInMemory(std::optional<std::string> start = std::nullopt) : value_(std::move(start)) {}
    ReadResult read() override;
    bool write(const std::optional<std::string>& text) override;

private:
    std::mutex mutex_;
    std::optional<std::string> value_; // guarded by mutex_
};

// One generic-password item: service `KeychainRule::couplingService()` (read at every
// call), account "gemeinsames-passwort".
class KeychainPassword final : public CouplingPasswordStore {
public:
    static constexpr std::string_view account = "gemeinsames-passwort";
    explicit KeychainPassword(std::shared_ptr<SecretStore> keychain) : keychain_(std::move(keychain)) {}
    ReadResult read() override;
    bool write(const std::optional<std::string>& text) override;

private:
    std::shared_ptr<SecretStore> keychain_;
};

// Held by a shared_ptr wherever `laden()` or `setAside()` run: the pool thread keeps it
// alive while a derivation runs, when its owner lets go meanwhile (the program's end).
class Coupling : public std::enable_shared_from_this<Coupling> {
public:
    static constexpr std::string_view ownApp = "translation";

    class SetError : public std::runtime_error {
    public:
        enum class Kind { length, save };
        explicit SetError(Kind art);
        Kind art() const noexcept { return art_; }
        // "Passwort muss 6–200 Zeichen haben", "Passwort konnte nicht im Schlüsselbund gespeichert werden".
        static std::string text(Kind art);

    private:
        Kind art_;
    };

    // Without KELVANELIVE_NO_KEYCHAIN: the keychain item in `keychain`; with it: memory,
    // starting with KELVANELIVE_KOPPLUNG_TESTPASSWORT when that is set.
    static std::shared_ptr<Coupling> standard(std::shared_ptr<SecretStore> keychain);

    explicit Coupling(std::shared_ptr<CouplingPasswordStore> store);
    // In memory with this key already in the cache, no derivation: tests and benchmarks.
    static std::shared_ptr<Coupling> withKey(KelvaneCoupling::Key couplingKey);

    // Blocking: may read the store and derive the key. A store that could not be read gives
    // none and is asked again at the next call: a keychain unlocked later couples then.
    std::optional<KelvaneCoupling::Key> couplingKey();
    bool isSet() { return couplingKey().has_value(); }
    std::optional<std::string> pruefzeichen();
    // Trims; none, empty or blank clears. Throws SetError. Blocking.
    void setPassword(const std::optional<std::string>& password);

    // The cached key when the cache is filled for the current keychain service; never blocks.
    // The outer optional is empty while nothing is loaded.
    std::optional<std::optional<KelvaneCoupling::Key>> loaded() const;
    // `couplingKey()` on the coupling's pool thread (at once when cached).
    boost::asio::awaitable<std::optional<KelvaneCoupling::Key>> laden();
    // `setPassword()` on the pool thread; rethrows its SetError.
    boost::asio::awaitable<void> setAside(std::optional<std::string> password);

    KelvaneCoupling::Checker& checker() { return checker_; }
    // How many derivations this object ran (tests check that the cache holds).
    int derivations() const { return derivations_.load(); }

private:
    struct State {
        bool loaded = false;
        std::optional<KelvaneCoupling::Key> couplingKey;
        std::optional<std::string> service;
    };

    std::optional<KelvaneCoupling::Key> derive(std::string_view password);

    std::shared_ptr<CouplingPasswordStore> store_;
    mutable std::mutex mutex_;
    State state_; // guarded by mutex_
    KelvaneCoupling::Checker checker_;
    std::atomic<int> derivations_{0};
    // One warning per run of failed reads, not one per request.
    std::atomic<bool> lesefehlerReported_{false};
};

using CouplingPtr = std::shared_ptr<Coupling>;

} // namespace kelvane
