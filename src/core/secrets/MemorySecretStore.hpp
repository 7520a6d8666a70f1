#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "core/secrets/SecretStore.hpp"

namespace kelvane {

// Secrets that live as long as the process (KELVANELIVE_NO_KEYCHAIN, tests).
// Thread safety: one mutex guards the table.
class MemorySecretStore final : public SecretStore {
public:
    SecretLookup find(const std::string& service, const std::optional<std::string>& account) override;
    bool replace(const std::string& service, const std::string& account, const std::string& label,
                 const std::string& secret) override;
    bool removeAll(const std::string& service) override;

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_; // (service, account) -> secret
};

} // namespace kelvane
