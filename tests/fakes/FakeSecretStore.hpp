#pragma once

#include <atomic>

#include "core/secrets/MemorySecretStore.hpp"

namespace kelvane::test {

// A keychain that can be told to refuse reads or writes, and counts every call.
class FakeSecretStore final : public SecretStore {
public:
    std::atomic<bool> refuseReads{false};
    std::atomic<bool> refuseWrites{false};
    std::atomic<int> finds{0};
    std::atomic<int> writes{0};

    SecretLookup find(const std::string& service, const std::optional<std::string>& account) override
    {
        ++finds;
        if (refuseReads) return {SecretStatus::failed, std::nullopt};
        return items_.find(service, account);
    }
    bool replace(const std::string& service, const std::string& account, const std::string& label,
                 const std::string& secret) override
    {
        ++writes;
        if (refuseWrites) return false;
        return items_.replace(service, account, label, secret);
    }
    bool removeAll(const std::string& service) override
    {
        ++writes;
        if (refuseWrites) return false;
        return items_.removeAll(service);
    }

    // Direct access for arranging and checking, not counted.
    MemorySecretStore& items() { return items_; }

private:
    MemorySecretStore items_;
};

} // namespace kelvane::test
