#pragma once

#include <filesystem>
#include <mutex>

#include "core/secrets/SecretStore.hpp"

namespace kelvane {

// Secrets in one JSON file readable by the owner only (mode 0600, folder 0700), for
// machines without a desktop keyring (KELVANELIVE_NO_KEYCHAIN=file). Every write replaces
// the whole file atomically; a file that does not parse is kept aside and counts as empty.
// Thread safety: one mutex serialises all calls of this object.
class FileSecretStore final : public SecretStore {
public:
    static constexpr const char* fileName = "secrets.json";

    explicit FileSecretStore(std::filesystem::path path);

    SecretLookup find(const std::string& service, const std::optional<std::string>& account) override;
    bool replace(const std::string& service, const std::string& account, const std::string& label,
                 const std::string& secret) override;
    bool removeAll(const std::string& service) override;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::mutex mutex_;
};

} // namespace kelvane
