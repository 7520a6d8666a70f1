#pragma once

#include <memory>

#include "core/secrets/SecretStore.hpp"

namespace kelvane {

// The desktop keyring through the Secret Service API (GNOME Keyring, KWallet, KeePassXC)
// with libsecret. Items carry the attributes "service" and "account" under the schema
// "org.kelvane.Live.Password". Calls block on D-Bus and may show an unlock prompt: keep
// them on the blocking pool. Without a Secret Service on the session bus every call fails
// (SecretStatus::failed), which the readers treat as a refusal.
class LibsecretStore final : public SecretStore {
public:
    SecretLookup find(const std::string& service, const std::optional<std::string>& account) override;
    bool replace(const std::string& service, const std::string& account, const std::string& label,
                 const std::string& secret) override;
    bool removeAll(const std::string& service) override;

    // Whether a Secret Service answers on the session bus (for tests and diagnostics).
    static bool available();
};

// The keychain of the program.
std::shared_ptr<SecretStore> makeKeychainStore();

} // namespace kelvane
