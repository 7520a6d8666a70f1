#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/secrets/SecretStore.hpp"

namespace kelvane {

// Reads one keychain item and stops asking after the keychain refused once, so a user
// who denied access is not asked again on every sentence. A missing item does not block.
// Blocking (the query goes to the keychain); callable from any thread. The query runs
// outside the lock, the refusal flag is guarded by it.
class KeychainOneShotReader {
public:
    static constexpr std::int32_t statusOk = 0;
    static constexpr std::int32_t statusNotFound = -25300;
    // Any refusal or failure other than "not found".
    static constexpr std::int32_t statusError = -25293;

    // Status and the item's bytes.
    using Query = std::function<std::pair<std::int32_t, std::optional<std::string>>()>;

    KeychainOneShotReader(std::shared_ptr<SecretStore> store, std::string service, std::optional<std::string> account);
    explicit KeychainOneShotReader(Query query);

    // The item as UTF-8 text; nullopt when missing, empty, not UTF-8, or after a refusal.
    std::optional<std::string> read();
    bool isLocked() const;
    void unlock();

private:
    Query query_;
    mutable std::mutex mutex_;
    bool locked_ = false; // guarded by mutex_
};

} // namespace kelvane
