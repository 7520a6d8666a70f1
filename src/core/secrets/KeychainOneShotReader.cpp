/*
 * Wraps a keychain query with a latch: the first status other than found or not found sets it, and
 * read() then returns nothing without querying until unlock() is called.
 */
#include "core/secrets/KeychainOneShotReader.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

// Maps the store's outcome to the status codes read() evaluates. The closure shares ownership of
// the store, so the store lives as long as the reader.
KeychainOneShotReader::KeychainOneShotReader(std::shared_ptr<SecretStore> store, std::string service,
                                             std::optional<std::string> account)
    : query_([store = std::move(store), service = std::move(service), account = std::move(account)]() {
          SecretLookup result = store->find(service, account);
          switch (result.status) {
          case SecretStatus::found: return std::pair{statusOk, std::move(result.data)};
          case SecretStatus::notFound: return std::pair{statusNotFound, std::optional<std::string>()};
          case SecretStatus::failed: break;
          }
          return std::pair{statusError, std::optional<std::string>()};
      })
{
}

KeychainOneShotReader::KeychainOneShotReader(Query query) : query_(std::move(query)) {}

std::optional<std::string> KeychainOneShotReader::read()
{
    if (isLocked()) return std::nullopt;
    auto [status, data] = query_();
    if (status == statusNotFound) return std::nullopt;
    if (status == statusOk) {
        // An unusable value does not set the latch, so the next read() queries again.
        if (!data || data->empty() || !text::isValidUTF8(*data)) return std::nullopt;
        return data;
    }
    std::lock_guard lock(mutex_);
    locked_ = true;
    return std::nullopt;
}

bool KeychainOneShotReader::isLocked() const
{
    std::lock_guard lock(mutex_);
    return locked_;
}

void KeychainOneShotReader::unlock()
{
    std::lock_guard lock(mutex_);
    locked_ = false;
}

} // namespace kelvane
