#pragma once

#include <optional>
#include <string>

namespace kelvane {

// Outcome of a search in a secret store. `failed` covers everything that is not a clear
// "no such item": access denied, store locked, no store service on the bus.
enum class SecretStatus { found, notFound, failed };

struct SecretLookup {
    SecretStatus status = SecretStatus::notFound;
    // The item's bytes when found.
    std::optional<std::string> data{};
};

// The keychain seam: generic-password items named by service and account.
//
// Every call may block (a desktop keyring answers over D-Bus and may ask the user), so
// callers keep these calls off the engine strand: run them on the blocking pool and keep
// what they read in a cache (KeyCache). Implementations are safe to call from any thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The first item of `service` (and `account`, when given).
    virtual SecretLookup find(const std::string& service, const std::optional<std::string>& account) = 0;
    // Makes (service, account) hold `secret` in one step: there is no moment without the
    // old or the new value. Afterwards `service` holds no item under another account.
    virtual bool replace(const std::string& service, const std::string& account, const std::string& label,
                         const std::string& secret) = 0;
    // Deletes every item of `service`; true when none is left.
    virtual bool removeAll(const std::string& service) = 0;
};

} // namespace kelvane
